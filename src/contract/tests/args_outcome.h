// The outcome of reading one command's arguments, for the argument readers' tests.
#pragma once

#include <string>
#include <string_view>

#include "contract/args.h"

namespace quillpad {

// Reads the given keys of one command's arguments with the given reader and
// answers the rejection text, or "ok".
template <class Read>
std::string outcome(std::string_view command, std::string_view arguments, Read read) {
  Args args(command, arguments);
  read(args);
  return args.ok() ? "ok" : args.rejection().text;
}

}  // namespace quillpad
