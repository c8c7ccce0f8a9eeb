/*
 * Implements the voice interface on libespeak-ng. Every engine object shares the one process-wide
 * synthesiser, which create_voice sets up on first use. enumerate_tokens turns the library's voice
 * list into tokens that hold an identifier, a name and a first language, and set_voice accepts
 * only those tokens. speak cancels what is playing, keeps its own copy of the text and starts it;
 * status and purge release that copy once speech has ended. The free functions map a language code
 * to a language number and a rate step to words per minute.
 */
#include "platform/voice_engine_espeak.h"

#include <espeak-ng/speak_lib.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <mutex>
#include <utility>

namespace quillpad {
namespace {

// Strict UTF-8 check. It refuses C0, C1 and F5..FF as lead bytes, truncated sequences, bad
// continuation bytes, overlong forms, surrogates and points above 0x10FFFF. Example: E0 80 80
// decodes to 0, below 0x800, so it is overlong; ED A0 80 decodes to 0xD800, a surrogate.
bool is_valid_utf8(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size()) {
    const auto lead = static_cast<unsigned char>(text[i]);
    std::size_t length = 0;
    std::uint32_t point = 0;
    if (lead < 0x80) {
      ++i;
      continue;
    } else if (lead >= 0xC2 && lead <= 0xDF) {
      length = 2;
      point = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      length = 3;
      point = lead & 0x0F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      length = 4;
      point = lead & 0x07;
    } else {
      return false;
    }
    if (i + length > text.size()) return false;
    for (std::size_t k = 1; k < length; ++k) {
      const auto next = static_cast<unsigned char>(text[i + k]);
      if ((next & 0xC0) != 0x80) return false;
      point = (point << 6) | (next & 0x3F);
    }
    // Two-byte overlongs are already excluded by refusing the leads C0 and C1, so only three and
    // four bytes need this check.
    const bool overlong = (length == 3 && point < 0x800) || (length == 4 && point < 0x10000);
    if (overlong || point > 0x10FFFF || (point >= 0xD800 && point <= 0xDFFF)) return false;
    i += length;
  }
  return true;
}

// Token strings are answered as stored, or none when they are not valid UTF-8, as the interface
// requires.
std::optional<std::string> valid_text(const std::string& text) {
  if (!is_valid_utf8(text)) return std::nullopt;
  return text;
}

// Lowers only A..Z, independent of the locale, so language codes compare the same everywhere.
std::string ascii_lower(std::string_view text) {
  std::string lower(text);
  std::transform(lower.begin(), lower.end(), lower.begin(), [](char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
  });
  return lower;
}

// espeak-ng keeps one synthesiser per process, so it is set up once and then
// shared by every engine object (the program makes one; tests may make more).
int espeak_sample_rate() {
  static std::once_flag once;
  static int sample_rate = -1;
  // With espeakINITIALIZE_DONT_EXIT a failure returns instead of ending the process. The result is
  // stored once and never retried, so a failed set-up keeps create_voice false.
  std::call_once(once, [] {
    sample_rate = espeak_Initialize(AUDIO_OUTPUT_PLAYBACK, 0, nullptr, espeakINITIALIZE_DONT_EXIT);
  });
  return sample_rate;
}

class EspeakVoiceToken final : public VoiceToken {
 public:
  EspeakVoiceToken(std::string identifier, std::string name, std::string language)
      : identifier_(std::move(identifier)), name_(std::move(name)), language_(std::move(language)) {}

  std::optional<std::string> id() const override { return valid_text(identifier_); }

  std::optional<std::string> string_value(std::optional<std::string_view> value_name) const override {
    // The default value and "Name" both give the voice name, and "Language" gives a number only
    // for English voices. "Locale" and any other name give none.
    if (!value_name || *value_name == "Name") return valid_text(name_);
    if (*value_name == "Language") return espeak_language_number(language_);
    return std::nullopt;
  }

  const std::string& identifier() const { return identifier_; }

 private:
  std::string identifier_;
  std::string name_;
  std::string language_;  // the voice's first (preferred) language code
};

// The first language of an espeak-ng voice: its list is a series of
// (priority byte, NUL-terminated code), ended by an empty code.
std::string first_language(const char* languages) {
  // Skips the leading priority byte. A null list, an empty list or a zero priority byte gives an
  // empty code.
  if (languages == nullptr || languages[0] == '\0') return {};
  return std::string(languages + 1);
}

class EspeakVoiceEngine final : public VoiceEngine {
 public:
  ~EspeakVoiceEngine() override {
    if (voice_ready_) espeak_Cancel();
  }

  // espeak-ng needs no per-thread set-up.
  bool initialize() override { return true; }

  bool create_voice() override {
    voice_ready_ = espeak_sample_rate() > 0;
    return voice_ready_;
  }

  std::optional<std::vector<std::unique_ptr<VoiceToken>>> enumerate_tokens() override {
    const espeak_VOICE** voices = espeak_ListVoices(nullptr);
    if (voices == nullptr) return std::nullopt;
    std::vector<std::unique_ptr<VoiceToken>> tokens;
    // The list ends at a null pointer. A voice without an identifier keeps its place as a null
    // token, which follows the interface's rule for tokens that cannot be fetched.
    for (const espeak_VOICE** voice = voices; *voice != nullptr; ++voice) {
      const espeak_VOICE& v = **voice;
      if (v.identifier == nullptr) {
        tokens.push_back(nullptr);
        continue;
      }
      tokens.push_back(std::make_unique<EspeakVoiceToken>(v.identifier, v.name ? v.name : "",
                                                          first_language(v.languages)));
    }
    return tokens;
  }

  bool set_voice(const VoiceToken& token) override {
    // Only tokens made by enumerate_tokens carry an espeak identifier; any other token is refused.
    const auto* espeak_token = dynamic_cast<const EspeakVoiceToken*>(&token);
    if (espeak_token == nullptr) return false;
    return espeak_SetVoiceByName(espeak_token->identifier().c_str()) == EE_OK;
  }

  bool set_rate(long rate) override {
    return espeak_SetParameter(espeakRATE, espeak_words_per_minute(rate), 0) == EE_OK;
  }

  bool set_volume(unsigned short volume) override {
    // espeak-ng's normal loudness is 100, the top of the voice volume scale.
    return espeak_SetParameter(espeakVOLUME, std::min<int>(volume, 100), 0) == EE_OK;
  }

  std::optional<std::uint32_t> speak(std::string_view text) override {
    // speak replaces whatever is being spoken, so playback is cancelled before the kept text is
    // overwritten.
    espeak_Cancel();
    text_.assign(text);
    unsigned int stream = 0;
    // UTF-8 plain text: neither markup nor phoneme codes are interpreted.
    const espeak_ERROR result = espeak_Synth(text_.c_str(), text_.size() + 1, 0, POS_CHARACTER, 0,
                                             espeakCHARS_UTF8, &stream, nullptr);
    // On failure the copy is dropped and last_stream_ keeps the previous utterance's number.
    if (result != EE_OK) {
      text_.clear();
      return std::nullopt;
    }
    last_stream_ = stream;
    return stream;
  }

  bool purge() override {
    const bool ok = espeak_Cancel() == EE_OK;
    text_.clear();
    return ok;
  }

  std::optional<VoiceStatus> status() override {
    // Status can always be read here. Once playback has stopped the kept text is released, and
    // stream is the number of the last successful speak.
    const bool done = espeak_IsPlaying() == 0;
    if (done) text_.clear();
    return VoiceStatus{done, last_stream_};
  }

 private:
  bool voice_ready_ = false;
  std::string text_;  // what is being spoken, kept until it ends or is purged
  std::uint32_t last_stream_ = 0;
};

}  // namespace

std::unique_ptr<VoiceEngine> make_espeak_voice_engine() { return std::make_unique<EspeakVoiceEngine>(); }

// Lowers the code, then matches it against each region prefix, either exactly or followed by '-'.
// Example: "en-GB-x-rp" becomes "en-gb-x-rp"; it starts with "en-gb" and the next character is
// '-', so "809" is answered. "en-gbx" fails every region and falls back to plain English.
std::optional<std::string> espeak_language_number(std::string_view language) {
  static constexpr std::array<std::pair<std::string_view, std::string_view>, 16> regions{{
      {"en-us", "409"},  {"en-gb", "809"},  {"en-au", "C09"},  {"en-ca", "1009"},
      {"en-nz", "1409"}, {"en-ie", "1809"}, {"en-za", "1C09"}, {"en-jm", "2009"},
      {"en-029", "2409"}, {"en-bz", "2809"}, {"en-tt", "2C09"}, {"en-zw", "3009"},
      {"en-ph", "3409"}, {"en-in", "4009"}, {"en-my", "4409"}, {"en-sg", "4809"},
  }};
  const std::string code = ascii_lower(language);
  const auto names = [&code](std::string_view prefix) {
    return code == prefix || (code.size() > prefix.size() && code.starts_with(prefix) &&
                              code[prefix.size()] == '-');
  };
  for (const auto& [prefix, number] : regions) {
    if (names(prefix)) return std::string(number);
  }
  // English without a known region: the language number of English alone.
  if (names("en")) return "9";
  return std::nullopt;
}

// Clamps the rate to -10..10 and scales espeak's normal rate by 3 to the power rate/10, rounded
// and then kept within espeak's limits. Example: rate 10 gives three times normal, -10 a third of
// it, 5 about 1.73 times, and 0 exactly normal.
int espeak_words_per_minute(long rate) {
  const double clamped = static_cast<double>(std::clamp(rate, -10L, 10L));
  const long wpm = std::lround(espeakRATE_NORMAL * std::pow(3.0, clamped / 10.0));
  return static_cast<int>(std::clamp<long>(wpm, espeakRATE_MINIMUM, espeakRATE_MAXIMUM));
}

}  // namespace quillpad
