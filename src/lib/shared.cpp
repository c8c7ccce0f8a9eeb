/*
 * Holds one process-wide pointer for each shared object in an atomic slot. The keep functions swap
 * a new object into its slot and free whatever was there before. The accessors load the slot and
 * end the program if setup has not yet filled it. No lock is needed, because every hand-over is a
 * single atomic exchange or load.
 */
#include "lib/shared.h"

#include <atomic>

#include "platform/fatal.h"

namespace quillpad {

namespace {

std::atomic<DbState*> g_db{nullptr};
std::atomic<SpeechHandle*> g_speech{nullptr};
std::atomic<AiCancelSet*> g_ai_cancel{nullptr};

template <class T>
void keep(std::atomic<T*>& slot, std::unique_ptr<T> object) {
  // exchange puts the new object in and answers the old one in the same atomic step; deleting it
  // frees a replaced object, and on the first keep it deletes nullptr, which does nothing.
  delete slot.exchange(object.release());
}

template <class T>
T& require(std::atomic<T*>& slot, const char* what) {
  T* object = slot.load();
  // For example, db_state() called before setup ends the program with "DbState used before the
  // setup hook ran".
  if (object == nullptr) platform::fatal(std::string(what) + " used before the setup hook ran");
  return *object;
}

}  // namespace

void keep_db_state(std::unique_ptr<DbState> state) { keep(g_db, std::move(state)); }
void keep_speech_handle(std::unique_ptr<SpeechHandle> handle) { keep(g_speech, std::move(handle)); }
void keep_ai_cancel_set(std::unique_ptr<AiCancelSet> set) { keep(g_ai_cancel, std::move(set)); }

DbState& db_state() { return require(g_db, "DbState"); }
const SpeechHandle& speech_handle() { return require(g_speech, "SpeechHandle"); }
AiCancelSet& ai_cancel_set() { return require(g_ai_cancel, "AiCancelSet"); }

}  // namespace quillpad
