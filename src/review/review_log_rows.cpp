/*
 * Row helpers for ReviewLog: a cached insert whose parameters follow kReviewLogColumns, a
 * comma-joined select list built from that same array, and a row writer that passes the array to
 * store::append_row_as_record. Because the select list and the writer share one array, each column
 * that list_review_logs selects sits at the index the writer reads.
 */
#include "review/review_log_rows.h"

#include "store/word_rows.h"

namespace quillpad::review {

namespace {

// ?1 to ?11 follow kReviewLogColumns in order.
constexpr const char* kInsertReviewLog = R"sql(INSERT INTO review_logs (
            id, word_id, result, hint_used, answer_text, expected_answer, weight_before,
            weight_after, interval_before, interval_after, reviewed_at
        ) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11))sql";

}  // namespace

void insert_review_log_row(sqlite::Connection& connection, const store::ReviewLog& log) {
  // Kept prepared: it runs on every answer.
  auto lent = connection.cached(kInsertReviewLog);
  sqlite::Statement& statement = *lent;
  statement.bind_text(1, log.id);
  statement.bind_text(2, log.word_id);
  statement.bind_text(3, log.result);
  statement.bind_bool(4, log.hint_used);
  statement.bind_text(5, log.answer_text);
  statement.bind_text(6, log.expected_answer);
  statement.bind_real(7, log.weight_before);
  statement.bind_real(8, log.weight_after);
  statement.bind_real(9, log.interval_before);
  statement.bind_real(10, log.interval_after);
  statement.bind_int(11, log.reviewed_at);
  // The changed-row count is ignored. A duplicate id or an unknown word_id fails through the
  // table's constraints as a DbError.
  statement.run();
}

std::string review_log_select_list() {
  std::string list;
  // Produces "id, word_id, result, ..., reviewed_at": the separator is added only before the
  // second and later names.
  for (const char* column : kReviewLogColumns) {
    if (!list.empty()) list += ", ";
    list += column;
  }
  return list;
}

void append_review_log_row(const sqlite::Statement& row, std::string& out) {
  // The column array must be the one the select list was built from, or values would be read at
  // the wrong index.
  store::append_row_as_record(out, row, store::review_log_form(), kReviewLogColumns);
}

}  // namespace quillpad::review
