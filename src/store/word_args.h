// The record arguments of the word commands, read by the record rules.
#pragma once

#include <string_view>
#include <vector>

#include "contract/args.h"
#include "store/records.h"

namespace quillpad {

// A Word argument by the record rules: "word" (insert_word, update_word,
// submit_review) or "restoredWord" (undo_review).
store::Word read_word_arg(Args& args, std::string_view key);
// The argument "words" of the import commands: an array of Words, each read
// by the record rules.
std::vector<store::Word> read_words_arg(Args& args);

}  // namespace quillpad
