// Words coming into the word book in bulk: the merge rule shared by the
// import commands, and the three commands themselves. Each command is one
// transaction: every record of its list (and the seed flag) is stored, or
// nothing is.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "contract/command.h"
#include "store/records.h"
#include "store/sqlite.h"

namespace quillpad::wordbook {

// The settings key that says the seed words were imported once ("true").
inline constexpr const char* kSeedImportedKey = "seed_imported";

// The answer of every import command; the counts add up to the number of
// records given.
struct ImportResult {
  int64_t inserted = 0;
  int64_t updated = 0;
  int64_t skipped = 0;

  bool operator==(const ImportResult&) const = default;
};

std::string import_result_json(const ImportResult& result);

// The merge rule, record by record in list order, inside the caller's open
// transaction. A record whose normalised form is not stored is inserted
// whole; a present one is skipped, or with `replace_state` rewritten from the
// record while keeping the stored id, creation time, three switches, group,
// mark and dictation state. Records are matched by the normalised form they
// carry, exactly; a repeat later in the same list finds the word the earlier
// record stored. The first database error is thrown unchanged.
ImportResult import_rows(sqlite::Connection& connection, const std::vector<store::Word>& words,
                         bool replace_state);

Answer import_words(sqlite::Connection& connection, const std::vector<store::Word>& words,
                    bool replace_state);
// Imports the seed words unless the seed flag is exactly "true" (then all
// records count as skipped and nothing is written); sets the flag.
Answer seed_import(sqlite::Connection& connection, const std::vector<store::Word>& words,
                   int64_t now);
// Imports the seed words whatever the flag says, never overwriting a present
// word; sets the flag.
Answer restore_seed(sqlite::Connection& connection, const std::vector<store::Word>& words,
                    int64_t now);

}  // namespace quillpad::wordbook
