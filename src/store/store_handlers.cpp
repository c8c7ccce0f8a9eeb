/*
 * Turns each word, group and settings command into a store call. The handler reads every argument
 * it needs from call.args and returns the rejection if any read failed. Only then does it run the
 * store function through store::with_db on the connection passed to the lambda. Commands without
 * arguments skip the check. The three per-word switch commands share one path and differ only in
 * the WordSwitch column they pass.
 */
#include "store/store_handlers.h"

#include "store/db_state.h"
#include "store/records.h"
#include "store/settings.h"
#include "store/word_args.h"
#include "store/word_commands.h"

namespace quillpad::handlers {

namespace {

// Shared by the enabled, study and dictation switch commands: the same ids and flag are written to
// whichever column the caller names.
Answer set_switch(CommandCall& call, store::WordSwitch column) {
  auto ids = call.args.texts("ids");
  bool enabled = call.args.boolean("enabled");
  // All reads come before the single ok() check, so one bad argument stops the call before the
  // database is touched.
  if (!call.args.ok()) return call.args.rejection();
  return store::with_db(call,
                        [&](auto& c) { return store::set_words_switch(c, ids, column, enabled); });
}

}  // namespace

Answer list_words(CommandCall& call) {
  return store::with_db(call, [](auto& c) { return store::list_words(c); });
}

Answer insert_word(CommandCall& call) {
  // insert_word and update_word read the same "word" argument in the same way; only the store
  // function they call differs.
  auto word = read_word_arg(call.args, "word");
  if (!call.args.ok()) return call.args.rejection();
  return store::with_db(call, [&](auto& c) { return store::insert_word(c, word); });
}

Answer update_word(CommandCall& call) {
  auto word = read_word_arg(call.args, "word");
  if (!call.args.ok()) return call.args.rejection();
  return store::with_db(call, [&](auto& c) { return store::update_word(c, word); });
}

Answer delete_word(CommandCall& call) {
  auto id = call.args.text("id");
  if (!call.args.ok()) return call.args.rejection();
  return store::with_db(call, [&](auto& c) { return store::delete_word(c, id); });
}

Answer delete_words(CommandCall& call) {
  auto ids = call.args.texts("ids");
  if (!call.args.ok()) return call.args.rejection();
  return store::with_db(call, [&](auto& c) { return store::delete_words(c, ids); });
}

Answer set_words_enabled(CommandCall& call) { return set_switch(call, store::WordSwitch::enabled); }
Answer set_words_study_enabled(CommandCall& call) {
  return set_switch(call, store::WordSwitch::study_enabled);
}
Answer set_words_dictation_enabled(CommandCall& call) {
  return set_switch(call, store::WordSwitch::dictation_enabled);
}

Answer set_study_selection(CommandCall& call) {
  auto enable_ids = call.args.texts("enableIds");
  auto disable_ids = call.args.texts("disableIds");
  if (!call.args.ok()) return call.args.rejection();
  // Both id lists go to the store in one call, so the enabling and the disabling run in a single
  // store operation.
  return store::with_db(
      call, [&](auto& c) { return store::set_study_selection(c, enable_ids, disable_ids); });
}

Answer set_words_group(CommandCall& call) {
  auto ids = call.args.texts("ids");
  auto group_id = call.args.opt_text("groupId");
  // The change time comes from the caller, not from a clock here, and is passed to the store
  // unchanged.
  auto now = call.args.integer("now");
  if (!call.args.ok()) return call.args.rejection();
  return store::with_db(call,
                        [&](auto& c) { return store::set_words_group(c, ids, group_id, now); });
}

Answer set_word_mark(CommandCall& call) {
  auto id = call.args.text("id");
  auto mark = call.args.text("mark");
  auto now = call.args.integer("now");
  if (!call.args.ok()) return call.args.rejection();
  return store::with_db(call, [&](auto& c) { return store::set_word_mark(c, id, mark, now); });
}

Answer list_groups(CommandCall& call) {
  return store::with_db(call, [](auto& c) { return store::list_groups(c); });
}

Answer insert_group(CommandCall& call) {
  // The group is parsed by deserialize_word_group, which accepts an object or an array in record
  // order and reports the first failure it meets.
  auto group = call.args.record<store::WordGroup>("group", store::deserialize_word_group);
  if (!call.args.ok()) return call.args.rejection();
  return store::with_db(call, [&](auto& c) { return store::insert_group(c, group); });
}

Answer update_group(CommandCall& call) {
  auto group = call.args.record<store::WordGroup>("group", store::deserialize_word_group);
  if (!call.args.ok()) return call.args.rejection();
  return store::with_db(call, [&](auto& c) { return store::update_group(c, group); });
}

Answer delete_group(CommandCall& call) {
  auto id = call.args.text("id");
  if (!call.args.ok()) return call.args.rejection();
  return store::with_db(call, [&](auto& c) { return store::delete_group(c, id); });
}

Answer get_settings(CommandCall& call) {
  // The store:: qualification matters: unqualified, get_settings here would name this handler
  // rather than the store function that takes a connection.
  return store::with_db(call, [](auto& c) { return store::get_settings(c); });
}

Answer set_setting(CommandCall& call) {
  auto key = call.args.text("key");
  auto value = call.args.text("value");
  auto now = call.args.integer("now");
  if (!call.args.ok()) return call.args.rejection();
  return store::with_db(call, [&](auto& c) { return store::save_setting(c, key, value, now); });
}

}  // namespace quillpad::handlers
