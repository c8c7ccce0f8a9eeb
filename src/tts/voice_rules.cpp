/*
 * Pure helpers that turn voice token data into language tags, names and engine values, keeping no
 * state. Trimming feeds parse_locale_id and the blank check in voice_name. voice_language tries
 * the parsed number through locale_tag first, and only then searches the lower-cased id. ASCII
 * lowering also backs is_english_tag and same_voice_id.
 */
#include "tts/voice_rules.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

namespace quillpad {
namespace {

// Only A to Z change; the bytes of multibyte UTF-8 sequences lie outside that range and are left
// as they are.
char ascii_lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

std::string ascii_lower(std::string_view text) {
  std::string lower(text);
  std::transform(lower.begin(), lower.end(), lower.begin(), [](char c) { return ascii_lower(c); });
  return lower;
}

// Length of the white-space character at the start (`at_end` false) or end
// of `text`, or 0 when there is none there.
std::size_t white_space_length(std::string_view text, bool at_end) {
  // Unicode White_Space beyond ASCII, as UTF-8.
  static constexpr std::array<std::string_view, 18> wide{
      "\xC2\x85",     "\xC2\xA0",     "\xE1\x9A\x80", "\xE2\x80\x80", "\xE2\x80\x81", "\xE2\x80\x82",
      "\xE2\x80\x83", "\xE2\x80\x84", "\xE2\x80\x85", "\xE2\x80\x86", "\xE2\x80\x87", "\xE2\x80\x88",
      "\xE2\x80\x89", "\xE2\x80\x8A", "\xE2\x80\xA8", "\xE2\x80\xA9", "\xE2\x80\xAF", "\xE2\x81\x9F"};
  static constexpr std::string_view ideographic = "\xE3\x80\x80";
  if (text.empty()) return 0;
  const char edge = at_end ? text.back() : text.front();
  if (edge == ' ' || (edge >= '\t' && edge <= '\r')) return 1;
  const auto matches = [&](std::string_view space) {
    return at_end ? text.ends_with(space) : text.starts_with(space);
  };
  // Returns the byte length of whichever wide sequence matches, so trimming always removes whole
  // characters.
  for (const auto space : wide) {
    if (matches(space)) return space.size();
  }
  return matches(ideographic) ? ideographic.size() : 0;
}

}  // namespace

// Strips one character per pass until none is left at each end. The result views the caller's
// buffer, so it must not outlive it.
std::string_view trim_white_space(std::string_view text) {
  while (const std::size_t n = white_space_length(text, false)) text.remove_prefix(n);
  while (const std::size_t n = white_space_length(text, true)) text.remove_suffix(n);
  return text;
}

std::optional<std::uint32_t> parse_locale_id(std::string_view text) {
  text = trim_white_space(text);
  if (text.starts_with("0x") || text.starts_with("0X")) text.remove_prefix(2);
  if (text.starts_with('+')) text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  // A 64-bit sum checked after each digit cannot wrap. For "100000000" the ninth digit makes
  // 0x100000000, and the parse fails.
  std::uint64_t value = 0;
  for (const char c : text) {
    int digit = 0;
    if (c >= '0' && c <= '9') {
      digit = c - '0';
    } else if (c >= 'a' && c <= 'f') {
      digit = c - 'a' + 10;
    } else if (c >= 'A' && c <= 'F') {
      digit = c - 'A' + 10;
    } else {
      return std::nullopt;
    }
    value = value * 16 + static_cast<std::uint64_t>(digit);
    if (value > 0xFFFFFFFFu) return std::nullopt;
  }
  return static_cast<std::uint32_t>(value);
}

std::string locale_tag(std::uint32_t locale_id) {
  static constexpr std::array<std::pair<std::uint32_t, std::string_view>, 16> tags{{
      {0x0409, "en-US"}, {0x0809, "en-GB"}, {0x0C09, "en-AU"}, {0x1009, "en-CA"},
      {0x1409, "en-NZ"}, {0x1809, "en-IE"}, {0x1C09, "en-ZA"}, {0x2009, "en-JM"},
      {0x2409, "en-029"}, {0x2809, "en-BZ"}, {0x2C09, "en-TT"}, {0x3009, "en-ZW"},
      {0x3409, "en-PH"}, {0x4009, "en-IN"}, {0x4409, "en-MY"}, {0x4809, "en-SG"},
  }};
  for (const auto& [id, tag] : tags) {
    if (id == locale_id) return std::string(tag);
  }
  return "en";
}

std::optional<std::string> voice_language(const std::optional<std::string>& value, std::string_view id) {
  if (value) {
    // A parsed number decides even when the id says otherwise; a value that is no number falls
    // back to the id and is never searched itself.
    if (const auto locale_id = parse_locale_id(*value)) return locale_tag(*locale_id);
  }
  const std::string lower = ascii_lower(id);
  const auto contains = [&lower](std::string_view part) { return lower.find(part) != std::string::npos; };
  // The specific tags are checked before the generic en- and en_, so "en_IN" becomes "en".
  if (contains("en-us") || contains("en_us")) return "en-US";
  if (contains("en-gb") || contains("en_gb")) return "en-GB";
  if (contains("en-") || contains("en_")) return "en";
  return std::nullopt;
}

bool is_english_tag(std::string_view tag) {
  return tag.size() >= 2 && ascii_lower(tag[0]) == 'e' && ascii_lower(tag[1]) == 'n';
}

std::string voice_name(const std::optional<std::string>& default_value,
                       const std::optional<std::string>& name_value, std::string_view id) {
  // The blank check uses the trimmed view, but the untrimmed value is returned. A present Name
  // value is returned even when it is empty.
  if (default_value && !trim_white_space(*default_value).empty()) return *default_value;
  if (name_value) return *name_value;
  return std::string(id);
}

bool same_voice_id(std::string_view a, std::string_view b) {
  // The size check comes first, so std::equal never reads past the end of b.
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return ascii_lower(x) == ascii_lower(y); });
}

long voice_rate(float rate) {
  if (!std::isfinite(rate)) rate = 1.0f;
  rate = std::clamp(rate, 0.5f, 1.5f);
  // Example: 0.875 gives (0.875 - 1) × 20 = -2.5, which lround takes to -3.
  return std::clamp(std::lround((rate - 1.0f) * 20.0f), -10L, 10L);
}

unsigned short voice_volume(float volume) {
  if (!std::isfinite(volume)) volume = 1.0f;
  volume = std::clamp(volume, 0.0f, 1.0f);
  // Example: 0.125 × 100 = 12.5, which rounds to 13. A non-finite loudness counts as 1, giving
  // 100.
  return static_cast<unsigned short>(std::clamp(std::lround(volume * 100.0f), 0L, 100L));
}

}  // namespace quillpad
