// A voice engine for tests: installed voices and failures are set up by the
// test, and every call the worker makes is recorded. The state is shared with
// the engine and guarded, so a test can watch a worker on its own thread.
#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/voice_engine.h"

namespace quillpad::testing {

struct FakeToken {
  std::optional<std::string> id;             // none: the id cannot be read
  std::optional<std::string> default_value;  // none: cannot be read
  std::map<std::string, std::string> values;  // "Name", "Language", "Locale"
};

// An English voice as a voice with a language number would list it.
inline FakeToken english_token(std::string id, std::string name, std::string language = "409") {
  return FakeToken{std::move(id), name, {{"Name", name}, {"Language", std::move(language)}}};
}

struct FakeVoiceSystem {
  std::mutex mutex;

  // Set up by the test.
  bool initialize_ok = true;
  bool create_ok = true;
  bool enumerate_ok = true;
  bool set_voice_ok = true;
  bool set_rate_ok = true;
  bool set_volume_ok = true;
  bool speak_ok = true;
  bool status_ok = true;
  std::vector<std::optional<FakeToken>> tokens;  // none: the token cannot be fetched

  // Recorded.
  int create_calls = 0;
  int enumerations = 0;
  std::vector<std::string> voices_set;  // token ids, one per set_voice
  std::vector<long> rates;
  std::vector<unsigned short> volumes;
  std::vector<std::string> spoken;
  int purges = 0;

  // The voice: speaking until the test finishes the utterance or it is purged.
  bool speaking = false;
  std::uint32_t stream = 0;        // the last stream number given out
  std::uint32_t reached = 0;       // the stream number the voice reports

  void finish() {
    std::lock_guard lock(mutex);
    speaking = false;
    reached = stream;
  }
};

class FakeVoiceToken final : public VoiceToken {
 public:
  explicit FakeVoiceToken(FakeToken token) : token_(std::move(token)) {}
  std::optional<std::string> id() const override { return token_.id; }
  std::optional<std::string> string_value(std::optional<std::string_view> name) const override {
    if (!name) return token_.default_value;
    const auto found = token_.values.find(std::string(*name));
    if (found == token_.values.end()) return std::nullopt;
    return found->second;
  }

 private:
  FakeToken token_;
};

class FakeVoiceEngine final : public VoiceEngine {
 public:
  explicit FakeVoiceEngine(std::shared_ptr<FakeVoiceSystem> system) : system_(std::move(system)) {}

  bool initialize() override {
    std::lock_guard lock(system_->mutex);
    return system_->initialize_ok;
  }
  bool create_voice() override {
    std::lock_guard lock(system_->mutex);
    ++system_->create_calls;
    return system_->create_ok;
  }
  std::optional<std::vector<std::unique_ptr<VoiceToken>>> enumerate_tokens() override {
    std::lock_guard lock(system_->mutex);
    ++system_->enumerations;
    if (!system_->enumerate_ok) return std::nullopt;
    std::vector<std::unique_ptr<VoiceToken>> tokens;
    for (const auto& token : system_->tokens) {
      tokens.push_back(token ? std::make_unique<FakeVoiceToken>(*token) : nullptr);
    }
    return tokens;
  }
  bool set_voice(const VoiceToken& token) override {
    std::lock_guard lock(system_->mutex);
    system_->voices_set.push_back(token.id().value_or(""));
    return system_->set_voice_ok;
  }
  bool set_rate(long rate) override {
    std::lock_guard lock(system_->mutex);
    system_->rates.push_back(rate);
    return system_->set_rate_ok;
  }
  bool set_volume(unsigned short volume) override {
    std::lock_guard lock(system_->mutex);
    system_->volumes.push_back(volume);
    return system_->set_volume_ok;
  }
  std::optional<std::uint32_t> speak(std::string_view text) override {
    std::lock_guard lock(system_->mutex);
    if (!system_->speak_ok) return std::nullopt;
    system_->spoken.emplace_back(text);
    system_->speaking = true;
    return ++system_->stream;
  }
  bool purge() override {
    std::lock_guard lock(system_->mutex);
    ++system_->purges;
    system_->speaking = false;
    system_->reached = system_->stream;
    return true;
  }
  std::optional<VoiceStatus> status() override {
    std::lock_guard lock(system_->mutex);
    if (!system_->status_ok) return std::nullopt;
    return VoiceStatus{!system_->speaking, system_->reached};
  }

 private:
  std::shared_ptr<FakeVoiceSystem> system_;
};

inline VoiceEngineFactory fake_engine_factory(std::shared_ptr<FakeVoiceSystem> system) {
  return [system] { return std::make_unique<FakeVoiceEngine>(system); };
}

}  // namespace quillpad::testing
