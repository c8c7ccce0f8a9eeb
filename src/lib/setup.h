// The setup hook: prepares the application data folder, installs the panic
// log, opens the database and makes the services the commands use. Runs
// once, on the main thread, before any page command is served.
#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "ai/ai_cancel_set.h"
#include "contract/command_call.h"
#include "platform/save_dialog.h"
#include "store/db_state.h"
#include "tts/speech_worker.h"

namespace quillpad {

// The services, made in this order and owned here. A program keeps its one
// AppServices for its whole life (never dropped: asynchronous tasks and the
// detached speech worker may outlive any scope); a test keeps its own.
struct AppServices {
  std::unique_ptr<store::DbState> db;
  std::unique_ptr<SpeechHandle> speech;
  std::unique_ptr<AiCancelSet> ai_cancel;
  Services services;  // what every call is lent; points at the three above
};

// Answers nothing on success, or the error's text; fills `out` as it goes.
std::optional<std::string> setup_app(AppServices& out);
// The same against a given application data folder (the headless runner's
// --data-dir).
std::optional<std::string> setup_app_in(const std::filesystem::path& data_dir, AppServices& out);

// What the programs do with the hook: a failure is fatal, reported as
// "Failed to setup app: error encountered during setup hook: <text>". The
// answer is the process's services, kept until the process ends. The save
// dialog is the program's own (the window's, or the runner's stand-in) and
// must live as long.
const Services& run_setup_hook(platform::SaveDialog& save_dialog);
const Services& run_setup_hook_in(const std::filesystem::path& data_dir,
                                  platform::SaveDialog& save_dialog);

}  // namespace quillpad
