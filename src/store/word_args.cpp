/*
 * Reads the Word record arguments of the word commands through Args::record. It passes
 * deserialize_word for a single record, or a local reader that fills a vector from a JSON array
 * and stops at the first element that fails.
 */
#include "store/word_args.h"

#include "contract/json_value.h"

namespace quillpad {

namespace {

// Answers a reason text on failure and none on success. A non-array is refused before the vector
// is touched; otherwise the vector is sized first so each element is deserialized in place at its
// array index.
std::optional<std::string> read_word_list(const Json& value, std::vector<store::Word>& out) {
  if (!value.is_array()) {
    return "invalid type: " + describe_json(value) + ", expected a sequence of Word records";
  }
  out.clear();
  out.resize(value.size());
  for (size_t i = 0; i < value.size(); ++i) {
    if (auto reason = store::deserialize_word(value[i], out[i])) return reason;
  }
  return std::nullopt;
}

}  // namespace

store::Word read_word_arg(Args& args, std::string_view key) {
  return args.record<store::Word>(key, store::deserialize_word);
}

std::vector<store::Word> read_words_arg(Args& args) {
  return args.record<std::vector<store::Word>>("words", read_word_list);
}

}  // namespace quillpad
