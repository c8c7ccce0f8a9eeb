// The answer of a listing command: a JSON array of one text per row, written
// straight into one buffer sized before the first row.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "contract/command.h"
#include "store/sqlite.h"

namespace quillpad::store {

// An empty text with room for `bytes`, taken in one allocation: growing a
// text of megabytes would copy it again at every doubling. A large one is
// advised for huge pages, so that writing it faults once per 2 MiB.
std::string reserved_answer(size_t bytes);

// Steps through `rows`, writing each with write_row(row, out) as one element
// of the answer's array. `expected_rows` (a count taken just before) and
// `bytes_per_row` size the buffer; more rows only cost a regrowth. An error
// thrown by write_row ends the listing as a whole.
template <class WriteRow>
Answer list_answer(sqlite::Statement& rows, int64_t expected_rows, size_t bytes_per_row,
                   WriteRow&& write_row) {
  size_t rows_expected = expected_rows > 0 ? static_cast<size_t>(expected_rows) : 0;
  std::string out = reserved_answer(rows_expected * bytes_per_row + 2);
  out += '[';
  bool first = true;
  while (rows.step()) {
    if (!first) out += ',';
    first = false;
    write_row(rows, out);
  }
  out += ']';
  return Answer::json(std::move(out));
}

}  // namespace quillpad::store
