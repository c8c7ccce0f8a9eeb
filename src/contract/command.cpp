/*
 * Builds the bridge's message for a name no command handles, with the name copied exactly as sent.
 */
#include "contract/command.h"

namespace quillpad {

std::string command_not_found(std::string_view name) {
  return "Command " + std::string(name) + " not found";
}

}  // namespace quillpad
