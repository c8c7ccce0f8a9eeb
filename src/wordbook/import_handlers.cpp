#include "wordbook/import_handlers.h"

#include "lib/shared.h"
#include "wordbook/import_rows.h"

namespace quillpad::handlers {

std::optional<std::string> read_word_list(const Json& value, std::vector<store::Word>& out) {
  if (!value.is_array()) {
    return "invalid type: " + store::describe_json(value) + ", expected a sequence of Word records";
  }
  out.clear();
  out.resize(value.size());
  for (size_t i = 0; i < value.size(); ++i) {
    if (auto reason = store::deserialize_word(value[i], out[i])) return reason;
  }
  return std::nullopt;
}

Answer import_words(CommandCall& call) {
  auto words = call.args.record<std::vector<store::Word>>("words", read_word_list);
  auto replace_state = call.args.boolean("replaceState");
  if (!call.args.ok()) return call.args.rejection();
  return with_db([&](auto& c) { return wordbook::import_words(c, words, replace_state); });
}

Answer seed_import(CommandCall& call) {
  auto words = call.args.record<std::vector<store::Word>>("words", read_word_list);
  auto now = call.args.integer("now");
  if (!call.args.ok()) return call.args.rejection();
  return with_db([&](auto& c) { return wordbook::seed_import(c, words, now); });
}

Answer restore_seed(CommandCall& call) {
  auto words = call.args.record<std::vector<store::Word>>("words", read_word_list);
  auto now = call.args.integer("now");
  if (!call.args.ok()) return call.args.rejection();
  return with_db([&](auto& c) { return wordbook::restore_seed(c, words, now); });
}

}  // namespace quillpad::handlers
