/*
 * Each import handler reads its arguments, answers the first rejection before any database work,
 * and then runs the matching wordbook body inside store::with_db. The answer comes back
 * synchronously as the function's return value.
 */
#include "wordbook/import_handlers.h"

#include "store/db_state.h"
#include "store/word_args.h"
#include "wordbook/import_rows.h"

namespace quillpad::handlers {

Answer import_words(CommandCall& call) {
  auto words = read_words_arg(call.args);
  auto replace_state = call.args.boolean("replaceState");
  // Every argument is read before ok() is checked once, so a missing or mistyped argument never
  // reaches the database.
  if (!call.args.ok()) return call.args.rejection();
  // Capturing words by reference is sound here because with_db returns its Answer before this
  // function returns.
  return store::with_db(call,
                        [&](auto& c) { return wordbook::import_words(c, words, replace_state); });
}

Answer seed_import(CommandCall& call) {
  auto words = read_words_arg(call.args);
  auto now = call.args.integer("now");
  if (!call.args.ok()) return call.args.rejection();
  return store::with_db(call, [&](auto& c) { return wordbook::seed_import(c, words, now); });
}

Answer restore_seed(CommandCall& call) {
  auto words = read_words_arg(call.args);
  auto now = call.args.integer("now");
  if (!call.args.ok()) return call.args.rejection();
  return store::with_db(call, [&](auto& c) { return wordbook::restore_seed(c, words, now); });
}

}  // namespace quillpad::handlers
