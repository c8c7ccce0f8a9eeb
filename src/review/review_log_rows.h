// The row form of ReviewLog: the insert statement and the writer that turns
// a selected row straight into the log's JSON text.
#pragma once

#include <string>

#include "store/records.h"
#include "store/sqlite.h"

namespace quillpad::review {

// The 11 columns of a log row, in record order.
inline constexpr const char* kReviewLogColumns[] = {
    "id", "word_id", "result", "hint_used", "answer_text", "expected_answer",
    "weight_before", "weight_after", "interval_before", "interval_after", "reviewed_at"};

// The columns as a statement's select list: "id, word_id, ...".
std::string review_log_select_list();

// Writes one log as given. Throws sqlite::DbError unchanged.
void insert_review_log_row(sqlite::Connection& connection, const store::ReviewLog& log);

// Writes a row selected with review_log_select_list() as the log's JSON text
// (as store::append_review_log writes it). A column of another storage class
// throws the wrapper's type error, text that is not UTF-8 its text error.
void append_review_log_row(const sqlite::Statement& row, std::string& out);

}  // namespace quillpad::review
