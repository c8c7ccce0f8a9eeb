/*
 * Adapts the backup commands to CommandCall. Each handler reads its arguments, answers the
 * rejection when they fail, and hands off to the backup functions with the real file system. The
 * commands that touch the database run inside store::with_db, and plain texts are answered as JSON
 * strings.
 */
#include "backup/backup_handlers.h"

#include <iostream>

#include "backup/backup_commands.h"
#include "backup/backup_names.h"
#include "backup/restore.h"
#include "contract/json_text.h"
#include "store/db_state.h"

namespace quillpad::handlers {

namespace {

// Encodes the text as one JSON string value, with quotes and escapes.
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
  // All the arguments are read first and checked once, so a bad one answers the rejection before
  // the database lock is taken.
  if (!call.args.ok()) return call.args.rejection();
  const std::string& path = call.services.db().path;
  return store::with_db(call, [&](auto& c) {
    // std::cerr receives the lines that make_backup writes to its errors stream, such as a folder
    // that pruning cannot list.
    return backup::make_backup(c, path, day_key, now, manual, backup::system_files(), std::cerr);
  });
}

Answer list_backups(CommandCall& call) {
  return backup::list_backups(call.services.db().path, backup::system_files());
}

Answer get_backup_dir(CommandCall& call) {
  return text_answer(backup::path_text(backup::backup_dir(call.services.db().path)));
}

Answer get_database_path(CommandCall& call) {
  return text_answer(backup::path_text(call.services.db().path));
}

Answer restore_backup(CommandCall& call) {
  auto file_name = call.args.text("fileName");
  auto day_key = call.args.text("dayKey");
  auto now = call.args.integer("now");
  if (!call.args.ok()) return call.args.rejection();
  // The name is judged before anything is locked.
  if (!backup::is_backup_file_name(file_name)) {
    return Answer::error(backup::kInvalidBackupNameMessage);
  }
  const std::string& path = call.services.db().path;
  return store::with_db(call, [&](auto& c) {
    return backup::restore_backup_file(c, path, file_name, day_key, now, backup::system_files());
  });
}

}  // namespace quillpad::handlers
