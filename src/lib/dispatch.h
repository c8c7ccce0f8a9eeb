// The dispatch: one page call through the command table.
#pragma once

#include <string_view>

#include "contract/command_call.h"

namespace quillpad {

// Dispatches one page call: `args_json` is the call's argument object as JSON
// text, `services` what the setup hook made (kept by the program for its
// whole life). Answers false, without calling `resolve`, when no command has
// that name; the bridge then rejects the call with "Command <name> not
// found". Synchronous commands have answered through `resolve` when this
// returns.
bool dispatch_command(const Services& services, Host& host, std::string_view name,
                      std::string_view args_json, Resolver resolve);

}  // namespace quillpad
