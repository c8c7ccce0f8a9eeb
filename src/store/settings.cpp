/*
 * Keeps settings as text key/value pairs in one table: upsert_setting writes a pair inside the
 * caller's transaction, save_setting wraps it in its own write transaction, and get_settings reads
 * every pair back as one JSON object.
 */
#include "store/settings.h"

#include "contract/json_text.h"
#include "store/database.h"
#include "store/word_rows.h"

namespace quillpad::store {

void upsert_setting(sqlite::Connection& connection, const std::string& key,
                    const std::string& value, int64_t now) {
  // ON CONFLICT(key) needs a unique index on key, so each key holds one row; saving a key again
  // overwrites its value and updated_at in place.
  sqlite::Statement statement = connection.prepare(
      "INSERT INTO settings (key, value, updated_at) VALUES (?1, ?2, ?3)\n"
      "        ON CONFLICT(key) DO UPDATE SET value = excluded.value, updated_at = "
      "excluded.updated_at");
  statement.bind_text(1, key);
  statement.bind_text(2, value);
  statement.bind_int(3, now);
  statement.run();
}

Answer get_settings(sqlite::Connection& connection) {
  return guard_db([&] {
    sqlite::Statement statement = connection.prepare("SELECT key, value FROM settings");
    // Built by hand: an empty table gives "{}", and pairs come in whatever order SQLite returns
    // them, since there is no ORDER BY.
    std::string out = "{";
    bool first = true;
    while (statement.step()) {
      ColumnReader row(statement);
      if (!first) out += ',';
      first = false;
      json_text::append_string(out, row.text(0, "key"));
      out += ':';
      json_text::append_string(out, row.text(1, "value"));
    }
    out += '}';
    return Answer::json(std::move(out));
  });
}

Answer save_setting(sqlite::Connection& connection, const std::string& key,
                    const std::string& value, int64_t now) {
  return write_transaction(connection, [&] {
    upsert_setting(connection, key, value, now);
    return Answer::null();
  });
}

}  // namespace quillpad::store
