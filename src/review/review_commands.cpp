/*
 * Runs the review command bodies against one SQLite connection. update_learning_state binds a
 * word's learning fields to a cached UPDATE keyed by id. submit_review and undo_review pair that
 * update with a log insert (and, for undo, a log delete) inside store::write_transaction, so a
 * throw from any step leaves neither table changed. list_review_logs counts the matching rows,
 * then streams them through store::list_answer. reset_progress rewrites every word and empties
 * review_logs in one transaction.
 */
#include "review/review_commands.h"

#include "review/review_log_rows.h"
#include "store/database.h"
#include "store/list_answer.h"

namespace quillpad::review {

namespace {

// ?1 is the id and ?2 to ?16 follow the bind order in update_learning_state, so adding a column
// means renumbering both places. Only the learning columns, dictation_state and updated_at are
// set, so texts, group, mark and switches keep the stored values.
constexpr const char* kUpdateLearningState = R"sql(UPDATE words SET
            weight = ?2,
            stability_days = ?3,
            interval_days = ?4,
            ease_factor = ?5,
            repetitions = ?6,
            consecutive_correct = ?7,
            attempt_count = ?8,
            correct_count = ?9,
            wrong_count = ?10,
            hint_count = ?11,
            last_result = ?12,
            last_reviewed_at = ?13,
            next_review_at = ?14,
            dictation_state = ?15,
            updated_at = ?16
        WHERE id = ?1)sql";

// There is no WHERE clause, so every row of words is rewritten. ?1 appears twice, so
// next_review_at and updated_at both receive `now`. The tests expect the same literal numbers
// (weight 3.0, stability 0.25, ease 2.5) in the JSON of WordState::fresh that is bound to ?2.
constexpr const char* kResetProgress = R"sql(UPDATE words SET
            weight = 3.0,
            stability_days = 0.25,
            interval_days = 0,
            ease_factor = 2.5,
            repetitions = 0,
            consecutive_correct = 0,
            attempt_count = 0,
            correct_count = 0,
            wrong_count = 0,
            hint_count = 0,
            last_result = NULL,
            last_reviewed_at = NULL,
            next_review_at = ?1,
            dictation_state = ?2,
            updated_at = ?1)sql";

// Room reserved per log in the list_review_logs answer: keys and punctuation
// take about 170 bytes, the two ids about 80, the four reals up to 24 each.
constexpr size_t kAnswerBytesPerLog = 448;

}  // namespace

void update_learning_state(sqlite::Connection& connection, const store::Word& word) {
  // Kept prepared: it runs on every answer.
  auto lent = connection.cached(kUpdateLearningState);
  // The reference points into the lent statement, so `lent` must outlive every bind and the run
  // below.
  sqlite::Statement& statement = *lent;
  statement.bind_text(1, word.id);
  statement.bind_real(2, word.weight);
  statement.bind_real(3, word.stability_days);
  statement.bind_real(4, word.interval_days);
  statement.bind_real(5, word.ease_factor);
  statement.bind_int(6, word.repetitions);
  statement.bind_int(7, word.consecutive_correct);
  statement.bind_int(8, word.attempt_count);
  statement.bind_int(9, word.correct_count);
  statement.bind_int(10, word.wrong_count);
  statement.bind_int(11, word.hint_count);
  statement.bind_opt_text(12, word.last_result);
  statement.bind_opt_int(13, word.last_reviewed_at);
  statement.bind_int(14, word.next_review_at);
  statement.bind_text(15, store::word_state_to_json(word.dictation_state));
  statement.bind_int(16, word.updated_at);
  // run() reports zero changed rows when no word has this id. The no-row error then aborts the
  // caller's transaction, so nothing else in it is kept.
  if (statement.run() == 0) throw sqlite::DbError::no_row();
}

Answer submit_review(sqlite::Connection& connection, const store::Word& word,
                     const store::ReviewLog& log) {
  // The word is updated before the log is inserted. A duplicate log id or a log whose word_id
  // names no word therefore fails after the update, and write_transaction rolls the update back.
  return store::write_transaction(connection, [&] {
    update_learning_state(connection, word);
    insert_review_log_row(connection, log);
    return Answer::null();
  });
}

Answer undo_review(sqlite::Connection& connection, const std::string& log_id,
                   const store::Word& restored_word, const store::ReviewLog& skip_log) {
  return store::write_transaction(connection, [&] {
    sqlite::Statement remove = connection.prepare("DELETE FROM review_logs WHERE id = ?1");
    remove.bind_text(1, log_id);
    // The delete comes first. If the log was already withdrawn, as on a second undo, the body
    // throws before the word is touched, so an undo takes effect only once.
    if (remove.run() == 0) throw sqlite::DbError::no_row();
    update_learning_state(connection, restored_word);
    insert_review_log_row(connection, skip_log);
    return Answer::null();
  });
}

Answer list_review_logs(sqlite::Connection& connection, std::optional<int64_t> since) {
  return store::guard_db([&] {
    const std::string from =
        "\n        FROM review_logs\n"
        "        WHERE (?1 IS NULL OR reviewed_at >= ?1)";
    sqlite::Statement count = connection.prepare("SELECT count(*)" + from);
    count.bind_opt_int(1, since);
    // count(*) always yields one row, so the 0 fallback only covers a step that returns no row.
    // The count is handed to list_answer together with the per-log byte reserve.
    int64_t logs = count.step() ? count.column_int(0) : 0;
    sqlite::Statement statement = connection.prepare("SELECT " + review_log_select_list() + from +
                                                     "\n        ORDER BY reviewed_at ASC, id ASC");
    statement.bind_opt_int(1, since);
    // Each row is written by append_review_log_row. One unreadable row fails the whole listing
    // instead of dropping that row.
    return store::list_answer(statement, logs, kAnswerBytesPerLog, append_review_log_row);
  });
}

Answer reset_progress(sqlite::Connection& connection, int64_t now) {
  return store::write_transaction(connection, [&] {
    sqlite::Statement reset = connection.prepare(kResetProgress);
    reset.bind_int(1, now);
    reset.bind_text(2, store::word_state_to_json(store::WordState::fresh(now)));
    // The changed-row count is not checked, so a table with no words still resets successfully.
    reset.run();
    // Every log is deleted in the same transaction as the word reset, so the history is never left
    // pointing at learning states that are gone.
    connection.exec("DELETE FROM review_logs");
    return Answer::null();
  });
}

}  // namespace quillpad::review
