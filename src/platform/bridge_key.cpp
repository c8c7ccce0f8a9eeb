/*
 * Makes the per-start bridge key: 16 bytes from getrandom, written in Z85. Each four-byte group
 * becomes five characters, so 16 bytes give 20 characters.
 */
#include "platform/bridge_key.h"

#include <sys/random.h>

#include <cerrno>
#include <cstdlib>
#include <stdexcept>

namespace quillpad {

namespace {
constexpr char kZ85Alphabet[] =
    "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ.-:+=^!/*?&<>()[]{}@%$#";
}

std::string z85_encode(std::span<const std::uint8_t> bytes) {
  if (bytes.size() % 4 != 0) throw std::invalid_argument("z85: length is not a multiple of 4");
  std::string out;
  out.reserve(bytes.size() / 4 * 5);
  for (std::size_t i = 0; i < bytes.size(); i += 4) {
    // The bytes are read big-endian, so the first byte becomes the top eight bits.
    std::uint32_t value = (std::uint32_t{bytes[i]} << 24) | (std::uint32_t{bytes[i + 1]} << 16) |
                          (std::uint32_t{bytes[i + 2]} << 8) | std::uint32_t{bytes[i + 3]};
    char group[5];
    // The digits come out least significant first, so they fill the group from its last character
    // back.
    for (int k = 4; k >= 0; --k) {
      group[k] = kZ85Alphabet[value % 85];
      value /= 85;
    }
    out.append(group, 5);
  }
  return out;
}

std::string make_bridge_key() {
  std::array<std::uint8_t, 16> raw{};
  std::size_t filled = 0;
  while (filled < raw.size()) {
    // getrandom may return fewer bytes than asked for, so the loop continues from where it stopped
    // until all 16 are filled.
    ssize_t n = getrandom(raw.data() + filled, raw.size() - filled, 0);
    if (n < 0) {
      // A signal interrupting the call is not a failure; it just tries again.
      if (errno == EINTR) continue;
      // Without a random source the bridge cannot be protected.
      std::abort();
    }
    filled += static_cast<std::size_t>(n);
  }
  return z85_encode(raw);
}

}  // namespace quillpad
