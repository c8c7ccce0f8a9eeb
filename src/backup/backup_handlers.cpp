#include "backup/backup_handlers.h"

#include <iostream>

#include "backup/backup_commands.h"
#include "lib/shared.h"
#include "store/json_text.h"

namespace quillpad::handlers {

namespace {

Answer text_answer(const std::string& text) {
  std::string out;
  json_text::append_string(out, text);
  return Answer::json(std::move(out));
}

}  // namespace

Answer create_backup(CommandCall& call) {
  auto day_key = call.args.text("dayKey");
  auto now = call.args.integer("now");
  auto manual = call.args.boolean("manual");
  if (!call.args.ok()) return call.args.rejection();
  const std::string& path = db_state().path;
  return with_db([&](auto& c) {
    return backup::make_backup(c, path, day_key, now, manual, backup::system_files(), std::cerr);
  });
}

Answer list_backups(CommandCall&) {
  return backup::list_backups(db_state().path, backup::system_files());
}

Answer get_backup_dir(CommandCall&) {
  return text_answer(backup::path_text(backup::backup_dir(db_state().path)));
}

Answer get_database_path(CommandCall&) { return text_answer(backup::path_text(db_state().path)); }

}  // namespace quillpad::handlers
