// The per-start key that every page call across the host bridge carries.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>

namespace quillpad {

// Z85 (ZeroMQ base-85): each group of four bytes, read big-endian, becomes
// five characters, most significant first. The length must be a multiple
// of four.
std::string z85_encode(std::span<const std::uint8_t> bytes);

// 16 bytes from the system's cryptographic random source, in Z85 (20
// characters). Made fresh at every start and never stored.
std::string make_bridge_key();

}  // namespace quillpad
