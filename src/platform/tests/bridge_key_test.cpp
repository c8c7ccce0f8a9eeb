/*
 * Tests z85_encode against known vectors and checks that it refuses a length that is not a
 * multiple of four. Also checks that make_bridge_key gives twenty characters of the Z85 alphabet
 * that differ between two calls.
 */
#include "platform/bridge_key.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quillpad {
namespace {

TEST(Z85, EncodesTheReferenceVectors) {
  // The example of the Z85 definition.
  const std::uint8_t hello[] = {0x86, 0x4F, 0xD2, 0x6F, 0xB5, 0x59, 0xF7, 0x5B};
  EXPECT_EQ(z85_encode(hello), "HelloWorld");
  const std::uint8_t zeros[] = {0, 0, 0, 0};
  EXPECT_EQ(z85_encode(zeros), "00000");
  const std::uint8_t ones[] = {0xFF, 0xFF, 0xFF, 0xFF};
  EXPECT_EQ(z85_encode(ones), "%nSc0");  // 2^32 - 1 in base 85, most significant first
  EXPECT_EQ(z85_encode({}), "");
  const std::uint8_t odd[] = {1, 2, 3};
  // Three bytes are not a whole number of four-byte groups, so the encoder throws.
  EXPECT_THROW(z85_encode(odd), std::invalid_argument);
}

TEST(BridgeKey, IsTwentyZ85CharactersAndFreshEachTime) {
  const std::string alphabet =
      "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ.-:+=^!/*?&<>()[]{}@%$#";
  std::string a = make_bridge_key();
  std::string b = make_bridge_key();
  EXPECT_EQ(a.size(), 20u);
  EXPECT_EQ(a.find_first_not_of(alphabet), std::string::npos);
  EXPECT_NE(a, b);
}

}  // namespace
}  // namespace quillpad
