/*
 * Each handler reads all of its arguments first and returns the argument rejection if any read
 * failed. Only then does it take the database through store::with_db and run the matching review
 * body, so malformed input never reaches the tables.
 */
#include "review/review_handlers.h"

#include "review/review_commands.h"
#include "store/db_state.h"
#include "store/records.h"
#include "store/word_args.h"

namespace quillpad::handlers {

Answer submit_review(CommandCall& call) {
  auto word = read_word_arg(call.args, "word");
  auto log = call.args.record<store::ReviewLog>("log", store::deserialize_review_log);
  // ok() is checked once, after every read.
  if (!call.args.ok()) return call.args.rejection();
  return store::with_db(call, [&](auto& c) { return review::submit_review(c, word, log); });
}

Answer undo_review(CommandCall& call) {
  // When both logId and skipLog are missing, the tests expect the message to name logId, which is
  // read first. The order of these reads therefore decides which key a rejection names.
  auto log_id = call.args.text("logId");
  auto restored_word = read_word_arg(call.args, "restoredWord");
  auto skip_log = call.args.record<store::ReviewLog>("skipLog", store::deserialize_review_log);
  if (!call.args.ok()) return call.args.rejection();
  return store::with_db(
      call, [&](auto& c) { return review::undo_review(c, log_id, restored_word, skip_log); });
}

Answer list_review_logs(CommandCall& call) {
  auto since = call.args.opt_integer("since");
  if (!call.args.ok()) return call.args.rejection();
  // A missing `since` and an explicit null both reach the body as no bound; the tests list every
  // log for either.
  return store::with_db(call, [&](auto& c) { return review::list_review_logs(c, since); });
}

Answer reset_progress(CommandCall& call) {
  auto now = call.args.integer("now");
  if (!call.args.ok()) return call.args.rejection();
  return store::with_db(call, [&](auto& c) { return review::reset_progress(c, now); });
}

}  // namespace quillpad::handlers
