// The address of the assistant's service, read by the URL rules (the WHATWG
// URL standard, for http and https) and written back out by them. The text
// that is sent is that written form, so every address the check accepts is
// the one that goes out: blanks around it and tabs or line breaks inside it
// dropped, a backslash read as a slash, a blank in the path as %20, the host
// in lower case (an international one in its xn-- form, a number as a dotted
// IPv4 address), the scheme's default port left out, and so on.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace quillpad::ai {

struct CheckedAddress {
  std::optional<std::string> refusal;  // the message refusing the address
  std::string url;                     // otherwise the address as it is sent
};

// Accepts an absolute URL with the scheme http or https (in any letter
// case); refuses anything else with "接口地址格式不正确" or, for another
// scheme, "接口地址必须以 http:// 或 https:// 开头".
CheckedAddress check_address(std::string_view text);

}  // namespace quillpad::ai
