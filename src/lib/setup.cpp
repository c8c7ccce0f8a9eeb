#include "lib/setup.h"

#include <memory>
#include <system_error>
#include <variant>

#include "backup/backup_commands.h"
#include "lib/panic_log.h"
#include "platform/app_dirs.h"
#include "platform/fatal.h"
#include "platform/os_error.h"
#include "store/database.h"

namespace quillpad {

namespace {

void fail_setup(const std::string& error) {
  platform::fatal("Failed to setup app: error encountered during setup hook: " + error);
}

}  // namespace

std::optional<std::string> setup_app(AppServices& out) {
  auto dir = platform::app_data_dir();
  if (auto* error = std::get_if<std::string>(&dir)) return *error;
  return setup_app_in(std::get<std::filesystem::path>(dir), out);
}

std::optional<std::string> setup_app_in(const std::filesystem::path& data_dir, AppServices& out) {
  std::error_code ec;
  std::filesystem::create_directories(data_dir, ec);
  if (ec) return platform::os_error_text(ec);

  // A "logs" folder that cannot be made is no reason not to start; a later
  // panic log is then lost.
  std::filesystem::path logs = data_dir / "logs";
  std::filesystem::create_directories(logs, ec);
  install_panic_log(logs);
  platform::install_terminate_handler();
  platform::ignore_file_size_signal();

  auto db = std::make_unique<store::DbState>();
  db->path = (data_dir / store::kDatabaseFileName).string();
  try {
    db->connection = store::open_database(db->path);
  } catch (const sqlite::DbError& error) {
    return std::string(error.what());
  }
  // A backup or a restore's safety copy that was killed half-way leaves its
  // partial file; no copy of this process runs yet.
  backup::clear_partial_copies(backup::system_files(), backup::backup_dir(db->path));
  out.db = std::move(db);
  out.services.database = out.db.get();

  // The worker thread is detached. A worker that cannot start still leaves
  // its handle here; the speech commands then say the service is not running.
  out.speech = std::make_unique<SpeechHandle>(spawn_speech_worker());
  out.services.speech = out.speech.get();

  out.ai_cancel = std::make_unique<AiCancelSet>();
  out.services.ai_cancel = out.ai_cancel.get();
  return std::nullopt;
}

const Services& run_setup_hook(platform::SaveDialog& save_dialog) {
  auto* kept = new AppServices();  // kept for the process's life
  if (auto error = setup_app(*kept)) fail_setup(*error);
  kept->services.save_dialog = &save_dialog;
  return kept->services;
}

const Services& run_setup_hook_in(const std::filesystem::path& data_dir,
                                  platform::SaveDialog& save_dialog) {
  auto* kept = new AppServices();  // kept for the process's life
  if (auto error = setup_app_in(data_dir, *kept)) fail_setup(*error);
  kept->services.save_dialog = &save_dialog;
  return kept->services;
}

}  // namespace quillpad
