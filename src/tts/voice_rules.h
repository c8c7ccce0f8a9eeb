// The speech worker's rules that need no voice: the language and name of a
// voice token, the voice lookup, and the rate and volume arithmetic.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace quillpad {

// A Windows locale identifier written in hexadecimal ("409", "0x809",
// "+C09"), trimmed of white space; none when the text is not such a number.
std::optional<std::uint32_t> parse_locale_id(std::string_view text);

// The language tag of a locale identifier: the English regions by name, any
// other number "en".
std::string locale_tag(std::uint32_t locale_id);

// The language tag of a voice token from its "Language" (or else "Locale")
// value and its id; none when the token has no recognisable language.
std::optional<std::string> voice_language(const std::optional<std::string>& value, std::string_view id);

// Whether a language tag names English (its first two letters are "en" in
// any letter case).
bool is_english_tag(std::string_view tag);

// The display name of a voice token: its default value unless that is
// missing or blank, then its "Name" value, then its id.
std::string voice_name(const std::optional<std::string>& default_value,
                       const std::optional<std::string>& name_value, std::string_view id);

// Voice ids are compared ignoring the case of ASCII letters.
bool same_voice_id(std::string_view a, std::string_view b);

// A speaking rate (1 = normal, kept within 0.5..1.5) on the voice's scale
// of -10..10; a rate that is not finite counts as 1.
long voice_rate(float rate);

// A loudness (kept within 0..1) on the voice's scale of 0..100; a loudness
// that is not finite counts as 1.
unsigned short voice_volume(float volume);

// Removes white space (as Unicode defines it) from both ends of UTF-8 text.
std::string_view trim_white_space(std::string_view text);

}  // namespace quillpad
