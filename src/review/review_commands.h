// The review commands: store one graded answer, withdraw one, read the
// history, and return every word to the fresh learning state. Each body runs
// with the database lock held by its caller, changes several rows only inside
// one transaction, and answers its result or one message (database errors
// through map_db_error).
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "contract/command.h"
#include "store/records.h"
#include "store/sqlite.h"

namespace quillpad::review {

// Writes the learning state of `word` into its row: the practice state
// columns, dictation_state and updated_at, keyed by id. The word's other
// columns (texts, switches, group, mark) keep what is stored, so an edit made
// while a card was showing is not undone by its answer. A missing id throws
// the no-row error.
void update_learning_state(sqlite::Connection& connection, const store::Word& word);

Answer submit_review(sqlite::Connection& connection, const store::Word& word,
                     const store::ReviewLog& log);
Answer undo_review(sqlite::Connection& connection, const std::string& log_id,
                   const store::Word& restored_word, const store::ReviewLog& skip_log);
// Oldest first, logs of the same millisecond by id; `since` includes logs at
// exactly that time.
Answer list_review_logs(sqlite::Connection& connection, std::optional<int64_t> since);
Answer reset_progress(sqlite::Connection& connection, int64_t now);

}  // namespace quillpad::review
