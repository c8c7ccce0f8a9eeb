// The injected bridge scripts: the bridge object for the page's own world,
// and the relay for the bridge's script world with the per-start key written
// into it.
#pragma once

#include <string>
#include <string_view>

namespace quillpad {

std::string bridge_script();
std::string bridge_relay_script(std::string_view key);

}  // namespace quillpad
