// What a command handler receives: its call context. The services are the
// long-lived objects the setup hook makes (the database, the speech worker's
// handle, the set of cancelled assistant requests); each belongs to the
// module that defines it, so only its name is known here. A handler takes
// the one it needs from its call:
//
//   auto& db = call.services.db();
#pragma once

#include <stdexcept>
#include <string_view>

#include "contract/args.h"
#include "contract/command.h"

namespace quillpad {

namespace store {
struct DbState;  // store/db_state.h
}
class SpeechHandle;  // tts/speech_worker.h
struct AiCancelSet;  // ai/ai_cancel_set.h
namespace platform {
class SaveDialog;  // platform/save_dialog.h
}

// Lent to every call; the objects outlive every call. A program keeps one
// filled by the setup hook; a test fills only what its commands use.
struct Services {
  store::DbState* database = nullptr;
  const SpeechHandle* speech = nullptr;
  AiCancelSet* ai_cancel = nullptr;
  platform::SaveDialog* save_dialog = nullptr;  // the program's own: a window's, or a stand-in

  // A service the setup hook has not made is a fault: the throw reaches the
  // dispatch's boundary, which ends the process through the fatal path.
  store::DbState& db() const { return *require(database, "DbState"); }
  const SpeechHandle& speech_handle() const { return *require(speech, "SpeechHandle"); }
  AiCancelSet& ai_cancel_set() const { return *require(ai_cancel, "AiCancelSet"); }
  platform::SaveDialog& save_file_dialog() const { return *require(save_dialog, "SaveDialog"); }

 private:
  template <class T>
  static T* require(T* service, const char* what) {
    if (service == nullptr)
      throw std::logic_error(std::string(what) + " used before the setup hook ran");
    return service;
  }
};

// One call: its name, its arguments (unread), the bridge's pools and
// channels, and the services.
struct CommandCall {
  std::string_view name;
  Args& args;
  Host& host;
  const Services& services;
};

// A handler reads its arguments (answering args.rejection() on the first
// failure), takes the service it needs and runs the command's body.
using CommandHandler = Answer (*)(CommandCall& call);
// The handler of a started command: answers through `resolve`, exactly once,
// now or later from another thread. It must copy what it keeps of `call`:
// the call ends when the handler returns.
using StartHandler = void (*)(CommandCall& call, Resolver resolve);

}  // namespace quillpad
