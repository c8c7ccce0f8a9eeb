// The program's start-up on the main thread.
#pragma once

#include <string>
#include <vector>

namespace quillpad {

// Creates the shell, makes sure one instance runs per user, builds the
// application context and runs the window's event loop. Never returns: the
// process ends with _Exit and the loop's exit code.
[[noreturn]] void run();

// Called on the main thread when a second start hands over; brings the
// window "main" back. Both arguments are dropped unread.
void focus_main_window(const std::vector<std::string>& args, const std::string& cwd);

}  // namespace quillpad
