// The injected bridge script, with the per-start key written into it.
#pragma once

#include <string>
#include <string_view>

namespace quillpad {

std::string bridge_script(std::string_view key);

}  // namespace quillpad
