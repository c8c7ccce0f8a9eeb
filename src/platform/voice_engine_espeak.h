// The system voices on Linux: the voices of libespeak-ng, played through the
// sound server. Voice languages are reported as Windows language numbers in
// hexadecimal (the token value "Language"), so the speech worker's language
// rules read them unchanged.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/voice_engine.h"

namespace quillpad {

std::unique_ptr<VoiceEngine> make_espeak_voice_engine();

// The "Language" value of a voice whose first language is `language` (an
// espeak-ng code such as "en-gb-x-rp"): the Windows language number in
// hexadecimal for an English language, none for any other language.
std::optional<std::string> espeak_language_number(std::string_view language);

// espeak-ng's speed in words per minute for a voice rate of -10..10, where
// every step of 10 triples or thirds the normal speed.
int espeak_words_per_minute(long rate);

}  // namespace quillpad
