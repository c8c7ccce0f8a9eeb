/*
 * Finds a page call's row in the command table and runs it the way the row's Runs says. A sync row
 * runs inside the dispatch and answers through resolve before returning. A started row calls its
 * start handler on this thread and passes resolve on. An async row spawns a host task that does
 * one or the other. Every run goes through guarded(), so an exception escaping a handler ends in
 * platform::fatal naming the command.
 */
#include "lib/dispatch.h"

#include <exception>
#include <string>

#include "contract/args.h"
#include "contract/command.h"
#include "lib/command_table.h"
#include "platform/fatal.h"

namespace quillpad {

namespace {

// The boundary: a command answers a result or a message; anything thrown
// past it is a fault and ends the process through the fatal-error path.
template <class Body>
auto guarded(const CommandRow& row, Body&& body) noexcept {
  try {
    return body();
  } catch (const std::exception& error) {
    platform::fatal("command " + std::string(row.name) + " failed: " + error.what());
  } catch (...) {
    platform::fatal("command " + std::string(row.name) + " failed with a non-standard exception");
  }
}

Answer run_guarded(const CommandRow& row, const Services& services, Host& host,
                   std::string_view arguments) noexcept {
  return guarded(row, [&] {
    // Args is built inside the guard, so an exception thrown while reading the arguments also
    // takes the fatal path.
    Args args(row.name, arguments);
    CommandCall call{row.name, args, host, services};
    return row.handler(call);
  });
}

void start_guarded(const CommandRow& row, const Services& services, Host& host,
                   std::string_view arguments, Resolver resolve) noexcept {
  guarded(row, [&] {
    Args args(row.name, arguments);
    CommandCall call{row.name, args, host, services};
    row.start(call, std::move(resolve));
  });
}

}  // namespace

bool dispatch_command(const Services& services, Host& host, std::string_view name,
                      std::string_view args_json, Resolver resolve) {
  const CommandRow* row = find_command(name);
  if (row == nullptr) return false;
  if (row->runs == Runs::sync) {
    resolve(run_guarded(*row, services, host, args_json));
  } else if (row->runs == Runs::started) {
    start_guarded(*row, services, host, args_json, std::move(resolve));
  } else {
    // The task owns a string copy of the arguments because args_json is only a view into the
    // caller's data; services is captured by reference, since it is kept for the program's life.
    host.spawn([row, &services, &host, arguments = std::string(args_json),
                resolve = std::move(resolve)]() mutable {
      // An async row that has a start handler hands its wait on through resolve instead of
      // answering when the task ends.
      if (row->start != nullptr) {
        start_guarded(*row, services, host, arguments, std::move(resolve));
      } else {
        resolve(run_guarded(*row, services, host, arguments));
      }
    });
  }
  return true;
}

}  // namespace quillpad
