// The command table: one row per command the back end answers. A command
// whose handler has not landed is simply absent and answers
// "Command <name> not found".
#pragma once

#include <span>
#include <string_view>

#include "contract/command_call.h"

namespace quillpad {

// sync: runs inside the dispatch on the calling (main) thread.
// async: runs as a task on the host's runtime, which answers when it ends;
//   with a start handler, the task reads the arguments and hands its wait to
//   the blocking pool, which answers through the resolver, so no runtime
//   worker waits on a dialog.
// started: starts inside the dispatch on the main thread (reads its
//   arguments, sends its request) and answers later through the resolver,
//   from the blocking pool; the speech commands, whose requests must reach
//   the speech worker in the order the calls arrive.
enum class Runs { sync, async, started };

struct CommandRow {
  std::string_view name;
  Runs runs;
  CommandHandler handler;
  StartHandler start = nullptr;  // Runs::started, or Runs::async without a handler
};

std::span<const CommandRow> command_table();
const CommandRow* find_command(std::string_view name);

}  // namespace quillpad
