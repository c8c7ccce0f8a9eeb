// Handlers of the import commands: argument reading and the database lock
// around the import bodies.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "lib/command_table.h"
#include "store/records.h"

namespace quillpad::handlers {

// The argument "words": an array of Word records, each read by the record
// rules. Answers the reason of the first failure, or nothing.
std::optional<std::string> read_word_list(const Json& value, std::vector<store::Word>& out);

Answer import_words(CommandCall& call);
Answer seed_import(CommandCall& call);
Answer restore_seed(CommandCall& call);

}  // namespace quillpad::handlers
