// The word and group commands. Each body runs with the database lock held by
// its caller and answers its result or one message; database errors pass
// through map_db_error.
#pragma once

#include <string>
#include <vector>

#include "contract/command.h"
#include "store/records.h"
#include "store/sqlite.h"

namespace quillpad::store {

// The switch columns that update_words_bool_column may set.
enum class WordSwitch { enabled, study_enabled, dictation_enabled };

inline constexpr const char* kUnknownMarkMessage = "未知的标记类型";
inline constexpr size_t kDeleteChunkSize = 500;

// n placeholders "?" joined with ", ".
std::string sql_placeholders(size_t n);
// Sets one switch column of the listed words in one statement; an empty
// list runs nothing. Throws sqlite::DbError.
void update_words_bool_column(sqlite::Connection& connection, const std::vector<std::string>& ids,
                              WordSwitch column, bool value);
// The body of set_word_mark without the error mapping. Throws
// sqlite::DbError; answers false for a mark outside the four.
bool update_word_mark(sqlite::Connection& connection, const std::string& id,
                      const std::string& mark, int64_t now);

Answer list_words(sqlite::Connection& connection);
Answer insert_word(sqlite::Connection& connection, const Word& word);
Answer update_word(sqlite::Connection& connection, const Word& word);
Answer delete_word(sqlite::Connection& connection, const std::string& id);
Answer delete_words(sqlite::Connection& connection, const std::vector<std::string>& ids);
Answer set_words_switch(sqlite::Connection& connection, const std::vector<std::string>& ids,
                        WordSwitch column, bool enabled);
Answer set_study_selection(sqlite::Connection& connection,
                           const std::vector<std::string>& enable_ids,
                           const std::vector<std::string>& disable_ids);
Answer set_words_group(sqlite::Connection& connection, const std::vector<std::string>& ids,
                       const std::optional<std::string>& group_id, int64_t now);
Answer set_word_mark(sqlite::Connection& connection, const std::string& id,
                     const std::string& mark, int64_t now);
Answer list_groups(sqlite::Connection& connection);
Answer insert_group(sqlite::Connection& connection, const WordGroup& group);
Answer update_group(sqlite::Connection& connection, const WordGroup& group);
Answer delete_group(sqlite::Connection& connection, const std::string& id);

}  // namespace quillpad::store
