// Row forms of the records: the statements that write whole word rows and
// the mappers that read word and group rows back.
#pragma once

#include "store/records.h"
#include "store/sqlite.h"

namespace quillpad::store {

// All 32 columns as given. Throws sqlite::DbError unchanged.
void insert_word_row(sqlite::Connection& connection, const Word& word);
// Every column but created_at, keyed by id; a missing id throws the no-row
// error.
void update_word_row(sqlite::Connection& connection, const Word& word);

// A row selected with WORD_COLUMNS, columns by position. Throws a DbError
// naming the column for a wrong storage class, a list column that is not a
// JSON array of texts, or text that is not UTF-8. The dictation state is
// repaired, never failing.
void map_word_row(const sqlite::Statement& row, Word& out);
// A row of id, name, enabled, created_at, updated_at.
void map_word_group_row(const sqlite::Statement& row, WordGroup& out);

// Typed, checked reads of one column; `name` only serves the error text.
class ColumnReader {
 public:
  explicit ColumnReader(const sqlite::Statement& row) : row_(row) {}
  std::string_view text(int column, const char* name) const;
  // Text whose encoding the caller checks itself (the JSON columns, whose
  // reader checks every string it decodes).
  std::string_view unchecked_text(int column, const char* name) const;
  std::optional<std::string_view> opt_text(int column, const char* name) const;
  int64_t integer(int column, const char* name) const;
  std::optional<int64_t> opt_integer(int column, const char* name) const;
  double real(int column, const char* name) const;

 private:
  [[noreturn]] void type_error(int column, const char* name, const char* wanted) const;
  const sqlite::Statement& row_;
};

}  // namespace quillpad::store
