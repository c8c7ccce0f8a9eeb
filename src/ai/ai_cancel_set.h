// The ids of cancelled assistant requests, behind their own lock. The setup
// hook makes the set before any command is served; the assistant's commands
// reach it through their call's services. The database lock and this lock
// are never held together.
#pragma once

#include <mutex>
#include <set>
#include <string>

namespace quillpad {

struct AiCancelSet {
  std::mutex mutex;
  std::set<std::string> ids;
};

}  // namespace quillpad
