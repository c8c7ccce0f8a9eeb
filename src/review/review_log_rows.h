// The row form of ReviewLog: the insert statement and the row mapper.
#pragma once

#include "store/records.h"
#include "store/sqlite.h"

namespace quillpad::review {

// The 11 columns selected by every statement that reads whole log rows, in
// the order map_review_log_row expects them.
inline constexpr const char* kReviewLogColumns =
    "id, word_id, result, hint_used, answer_text, expected_answer, weight_before,\n"
    "            weight_after, interval_before, interval_after, reviewed_at";

// Writes one log as given. Throws sqlite::DbError unchanged.
void insert_review_log_row(sqlite::Connection& connection, const store::ReviewLog& log);

// A row selected with kReviewLogColumns, columns by position. A column of
// another storage class throws the wrapper's type error.
void map_review_log_row(const sqlite::Statement& row, store::ReviewLog& out);

}  // namespace quillpad::review
