// The process-wide shared objects, created by the setup hook in this order
// and kept (never dropped) for the life of the process. Command handlers
// look them up here; the database lock and the lock of the cancelled-request
// set are never held together.
#pragma once

#include <memory>
#include <mutex>
#include <set>
#include <string>

#include "store/sqlite.h"
#include "tts/speech_worker.h"

namespace quillpad {

// The one database connection behind one lock, and the database file's
// full path (fixed after start, read without the lock).
struct DbState {
  std::mutex mutex;
  sqlite::Connection connection;
  std::string path;
};

// The second shared object is the SpeechHandle: the sending end of the
// speech worker's request channel (tts/speech_worker.h). Sending needs no lock.

// The ids of cancelled assistant requests, behind their own lock.
struct AiCancelSet {
  std::mutex mutex;
  std::set<std::string> ids;
};

// Kept objects. Production code keeps each once, during setup; tests may
// keep a fresh one, which replaces (and frees) the previous.
void keep_db_state(std::unique_ptr<DbState> state);
void keep_speech_handle(std::unique_ptr<SpeechHandle> handle);
void keep_ai_cancel_set(std::unique_ptr<AiCancelSet> set);

// The kept objects; a use before the setup hook has run is a fatal error.
DbState& db_state();
const SpeechHandle& speech_handle();
AiCancelSet& ai_cancel_set();

// Runs a storage command body with the database lock held from its first
// statement to its last. Call it only after every argument has been read.
template <class Body>
decltype(auto) with_db(Body&& body) {
  DbState& db = db_state();
  std::lock_guard lock(db.mutex);
  return body(db.connection);
}

}  // namespace quillpad
