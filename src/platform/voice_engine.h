// The system voices, as the speech worker sees them: one voice object that
// speaks, and a category of voice tokens that describe the installed voices.
// Every call is made on the speech worker's thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quillpad {

// One installed voice. The cache of the speech worker owns its tokens.
class VoiceToken {
 public:
  virtual ~VoiceToken() = default;
  // The token's identifier; none when it cannot be read or is not valid text.
  virtual std::optional<std::string> id() const = 0;
  // One string value of the token (UTF-8): the default value when `name` is
  // none, otherwise the named value ("Name", "Language", "Locale"). None when
  // the value cannot be read or is not valid text.
  virtual std::optional<std::string> string_value(std::optional<std::string_view> name) const = 0;
};

// What the voice reports about its speaking.
struct VoiceStatus {
  bool done = true;          // nothing is being spoken any more
  std::uint32_t stream = 0;  // the stream number the voice has reached
};

class VoiceEngine {
 public:
  virtual ~VoiceEngine() = default;

  // Prepares the calling thread for the voice objects. False on failure.
  virtual bool initialize() = 0;
  // Creates the voice object. False when no voice could be made.
  virtual bool create_voice() = 0;

  // Opens the category of installed voices and answers its tokens in order;
  // a null entry stands for a token that could not be fetched. None when
  // the category cannot be opened, enumerated or counted.
  virtual std::optional<std::vector<std::unique_ptr<VoiceToken>>> enumerate_tokens() = 0;

  // The voice, speaking rate (-10..10, 0 = normal) and volume (0..100) of
  // what is spoken next. False on failure.
  virtual bool set_voice(const VoiceToken& token) = 0;
  virtual bool set_rate(long rate) = 0;
  virtual bool set_volume(unsigned short volume) = 0;

  // Purges whatever is being spoken and starts speaking `text` as plain text
  // (no markup, no phoneme codes), returning at once. The engine keeps its own
  // copy of the text until the utterance is finished or purged. Answers the
  // utterance's stream number, or none on failure.
  virtual std::optional<std::uint32_t> speak(std::string_view text) = 0;
  // Ends and discards whatever is being spoken. False on failure.
  virtual bool purge() = 0;
  // None when the status cannot be read.
  virtual std::optional<VoiceStatus> status() = 0;
};

// Makes the engine on the thread that will use it.
using VoiceEngineFactory = std::function<std::unique_ptr<VoiceEngine>()>;

}  // namespace quillpad
