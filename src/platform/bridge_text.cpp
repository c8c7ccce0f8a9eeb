#include "platform/bridge_text.h"

#include <cstdint>
#include <cstring>

#include "contract/json_parse.h"

namespace quillpad {

namespace {

constexpr char kHex[] = "0123456789abcdef";

void append_escape(std::string& out, std::uint32_t unit) {
  char escape[6] = {'\\', 'u', kHex[(unit >> 12) & 0xF], kHex[(unit >> 8) & 0xF], kHex[(unit >> 4) & 0xF],
                    kHex[unit & 0xF]};
  out.append(escape, sizeof escape);
}

// The code point of the well-formed UTF-8 sequence at `i`, advancing `i`
// past it; U+FFFD for an ill-formed byte, advancing by that one byte.
std::uint32_t decode(std::string_view text, std::size_t& i) {
  auto byte = [&](std::size_t at) { return static_cast<unsigned char>(text[at]); };
  auto continuation = [&](std::size_t at) { return at < text.size() && (byte(at) & 0xC0) == 0x80; };
  unsigned char lead = byte(i);
  std::size_t length = 0;
  std::uint32_t code = 0, minimum = 0;
  // Lead bytes outside these ranges (continuation bytes, C0, C1, F5 and above) leave length 0 and
  // fall through to U+FFFD.
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2, code = lead & 0x1F, minimum = 0x80;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3, code = lead & 0x0F, minimum = 0x800;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4, code = lead & 0x07, minimum = 0x10000;
  }
  for (std::size_t k = 1; k < length; ++k) {
    if (!continuation(i + k)) {
      length = 0;
      break;
    }
    code = (code << 6) | (byte(i + k) & 0x3F);
  }
  // This rejects overlong forms, values past U+10FFFF and surrogates; for example, E0 80 80
  // decodes to 0, which is below 0x800, so one byte is consumed and U+FFFD is returned.
  if (length == 0 || code < minimum || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) {
    i += 1;
    return 0xFFFD;
  }
  i += length;
  return code;
}

}  // namespace

void append_ascii_json(std::string& out, std::string_view json) {
  const std::size_t n = json.size();
  std::size_t i = 0;
  while (i < n) {
    // Copy the run of ASCII bytes up to the next byte with its high bit set,
    // testing eight bytes at a time.
    std::size_t run = i;
    while (run + 8 <= n) {
      std::uint64_t block;
      std::memcpy(&block, json.data() + run, 8);
      // A byte is non-ASCII exactly when its top bit is set, so one mask tests all eight bytes.
      if ((block & 0x8080808080808080ULL) != 0) break;
      run += 8;
    }
    while (run < n && static_cast<unsigned char>(json[run]) < 0x80) ++run;
    out.append(json.data() + i, run - i);
    i = run;
    while (i < n && static_cast<unsigned char>(json[i]) >= 0x80) {
      std::uint32_t code = decode(json, i);
      if (code > 0xFFFF) {
        code -= 0x10000;
        append_escape(out, 0xD800 + (code >> 10));
        append_escape(out, 0xDC00 + (code & 0x3FF));
      } else {
        append_escape(out, code);
      }
    }
  }
}

namespace {

// A length mismatch returns at once; otherwise every byte is XORed in, so the time taken does not
// depend on where the first difference is.
bool same_key(std::string_view given, std::string_view expected) {
  if (given.size() != expected.size()) return false;
  unsigned char diff = 0;
  for (std::size_t i = 0; i < given.size(); ++i) diff |= static_cast<unsigned char>(given[i] ^ expected[i]);
  return diff == 0;
}

}  // namespace

// The envelope is "<key>\n<name as a JSON string>\n<argument text>"; for example,
// "K\n\"list_words\"\n{}" gives list_words with arguments "{}".
std::optional<BridgeCall> read_bridge_envelope(std::string_view envelope, std::string_view key) {
  std::size_t first = envelope.find('\n');
  std::size_t second = first == std::string_view::npos ? first : envelope.find('\n', first + 1);
  // A missing second newline or a wrong key refuses the call.
  if (second == std::string_view::npos || !same_key(envelope.substr(0, first), key)) return std::nullopt;
  Json name = parse_outside_json(envelope.substr(first + 1, second - first - 1));
  // The name line must parse as a JSON string; any other value refuses the call.
  if (!name.is_string()) return std::nullopt;
  return BridgeCall{name.get<std::string>(), envelope.substr(second + 1)};
}

}  // namespace quillpad
