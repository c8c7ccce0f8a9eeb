// The database service: the one connection behind one lock, and the
// database file's full path (fixed after start, read without the lock). The
// setup hook makes it; handlers reach it through their call's services.
#pragma once

#include <mutex>
#include <string>

#include "contract/command_call.h"
#include "store/sqlite.h"

namespace quillpad::store {

struct DbState {
  std::mutex mutex;
  sqlite::Connection connection;
  std::string path;
};

// Runs a storage command body with the database lock held from its first
// statement to its last. Call it only after every argument has been read.
template <class Body>
decltype(auto) with_db(const CommandCall& call, Body&& body) {
  DbState& db = call.services.db();
  std::lock_guard lock(db.mutex);
  return body(db.connection);
}

}  // namespace quillpad::store
