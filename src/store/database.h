// The database file: opening, schema, in-place upgrades, and the rule that
// turns a database error into the text the page shows.
#pragma once

#include <string>
#include <string_view>

#include "contract/command.h"
#include "store/sqlite.h"

namespace quillpad::store {

// The 32 columns of `words` in table order. Every statement that reads or
// copies whole word rows names its columns with it.
inline constexpr std::string_view WORD_COLUMNS =
    "id, word, normalized_word, meanings, accepted_answers, phonetic, example_sentence, notes, "
    "category, tags, difficulty, weight, stability_days, interval_days, ease_factor, "
    "repetitions, consecutive_correct, attempt_count, correct_count, wrong_count, hint_count, "
    "last_result, last_reviewed_at, next_review_at, created_at, updated_at, enabled, group_id, "
    "study_enabled, mark, dictation_enabled, dictation_state";

inline constexpr const char* kDatabaseFileName = "quillpad.sqlite3";

// Opens (creating if missing) and brings the schema up to date. Safe to run
// on every start. Throws sqlite::DbError.
sqlite::Connection open_database(const std::string& path);

bool has_column(sqlite::Connection& connection, std::string_view column);

std::string map_db_error(const sqlite::DbError& error);

// The fixed messages of the storage commands.
inline constexpr const char* kDuplicateWordMessage = "词库中已存在同名单词";
inline constexpr const char* kDuplicateGroupMessage = "已存在同名分组";
inline constexpr const char* kMissingRecordMessage = "记录不存在或已被删除";

// Runs a command body and turns a database error into its message.
template <class Body>
Answer guard_db(Body&& body) {
  try {
    return body();
  } catch (const sqlite::DbError& error) {
    return Answer::error(map_db_error(error));
  }
}

// Runs a writing command body in one transaction. It begins IMMEDIATE: the
// write lock is taken first, so SQLite's busy wait applies while another
// process holds the file (a transaction that reads first and writes later
// gets no wait). Commits when the body answers a result; an error answer or
// a database error leaves nothing written, and the error becomes its message.
template <class Body>
Answer write_transaction(sqlite::Connection& connection, Body&& body) {
  return guard_db([&] {
    sqlite::Transaction transaction(connection);
    Answer answer = body();
    if (answer.ok) transaction.commit();
    return answer;
  });
}

}  // namespace quillpad::store
