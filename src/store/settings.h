// Settings storage: a plain map of text keys to text values.
#pragma once

#include <string>

#include "contract/command.h"
#include "store/sqlite.h"

namespace quillpad::store {

// Inserts or replaces one entry inside whatever transaction the caller
// holds. Throws sqlite::DbError.
void upsert_setting(sqlite::Connection& connection, const std::string& key,
                    const std::string& value, int64_t now);

Answer get_settings(sqlite::Connection& connection);
Answer save_setting(sqlite::Connection& connection, const std::string& key,
                    const std::string& value, int64_t now);

}  // namespace quillpad::store
