// Row forms of the records: the statements that write whole word rows, the
// mappers that read word and group rows back, and the writer that turns a
// row straight into a record's JSON text.
#pragma once

#include <span>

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

// Writes a row whose columns are a record's fields in record order (`form`;
// `columns` holds one name per field for the error texts) as the record's
// JSON text, straight from the columns: each is read as a row mapper reads
// it, with the same checks and errors, and written as the record writer
// writes its field.
void append_row_as_record(std::string& out, const sqlite::Statement& row,
                          std::span<const FieldForm> form, std::span<const char* const> columns);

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
