#include <exception>
#include <string>

#include "lib/args.h"
#include "lib/command.h"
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

Answer run_guarded(const CommandRow& row, Host& host, std::string_view arguments) noexcept {
  return guarded(row, [&] {
    Args args(row.name, arguments);
    CommandCall call{row.name, args, host};
    return row.handler(call);
  });
}

void start_guarded(const CommandRow& row, Host& host, std::string_view arguments,
                   Resolver resolve) noexcept {
  guarded(row, [&] {
    Args args(row.name, arguments);
    CommandCall call{row.name, args, host};
    row.start(call, std::move(resolve));
  });
}

}  // namespace

std::string command_not_found(std::string_view name) {
  return "Command " + std::string(name) + " not found";
}

bool dispatch_command(Host& host, std::string_view name, std::string_view args_json,
                      Resolver resolve) {
  const CommandRow* row = find_command(name);
  if (row == nullptr) return false;
  if (row->runs == Runs::sync) {
    resolve(run_guarded(*row, host, args_json));
  } else if (row->runs == Runs::started) {
    start_guarded(*row, host, args_json, std::move(resolve));
  } else {
    host.spawn([row, &host, arguments = std::string(args_json), resolve = std::move(resolve)] {
      resolve(run_guarded(*row, host, arguments));
    });
  }
  return true;
}

}  // namespace quillpad
