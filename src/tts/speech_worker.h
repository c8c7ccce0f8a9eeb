// The speech worker: one thread, "quillpad-sapi", that owns every system
// voice object, takes requests from its channel in arrival order and speaks
// one text at a time, keeping at most one utterance pending.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "platform/platform_texts.h"
#include "platform/voice_engine.h"
#include "tts/message_queue.h"

namespace quillpad {

// One installed English voice.
struct VoiceInfo {
  std::string id;    // the voice token's identifier; a speak request names the voice by it
  std::string name;  // the display name
  std::string lang;  // a language tag that starts with "en"

  bool operator==(const VoiceInfo&) const = default;
};

// The worker's answer to a listing: the voices, or one message.
using VoiceListReply = std::variant<std::vector<VoiceInfo>, std::string>;
// The worker's answer to a speak request: none on success, else one message.
using SpeakReply = std::optional<std::string>;

// One request on the worker's channel.
struct SpeechCommand {
  struct ListVoices {
    ReplySender<VoiceListReply> reply;
  };
  struct Speak {
    std::string text;
    std::optional<std::string> voice_id;
    float rate = 1.0f;
    float volume = 1.0f;
    ReplySender<SpeakReply> reply;
  };
  struct Stop {};

  std::variant<ListVoices, Speak, Stop> request;
};

// The sending end of the worker's channel. Copies share the channel; a send
// fails when the worker never started or has ended.
class SpeechHandle {
 public:
  SpeechHandle() = default;  // a handle without a worker: every send fails
  explicit SpeechHandle(QueueSender<SpeechCommand> sender) : sender_(std::move(sender)) {}

  bool send(SpeechCommand command) const { return sender_.send(std::move(command)); }

 private:
  QueueSender<SpeechCommand> sender_;
};

using SpeechClock = std::function<std::chrono::steady_clock::time_point()>;

// The worker's fixed messages.
inline constexpr const char* kVoiceInitFailed = "无法初始化系统语音组件";
inline constexpr const char* kVoiceCreateFailed = "无法创建系统语音引擎";
inline constexpr const char* kVoiceEnumerationFailed = platform_texts::kVoicesUnreadable;
inline constexpr const char* kNoEnglishVoice = "系统没有可用的英文语音";
inline constexpr const char* kSetVoiceFailed = "无法使用所选系统语音";
inline constexpr const char* kSetRateFailed = "无法设置系统语音语速";
inline constexpr const char* kSetVolumeFailed = "无法设置系统语音音量";
inline constexpr const char* kSpeakFailed = "系统语音朗读失败";

// How often a pending utterance is checked, and how long after its start it
// is first asked about.
inline constexpr std::chrono::milliseconds kSpeechPollInterval{30};
inline constexpr std::chrono::milliseconds kSpeechMinimumAge{60};

// The worker's state and its handling of one request; the thread body below
// drives it. Used on one thread only.
class SpeechWorker {
 public:
  SpeechWorker(std::unique_ptr<VoiceEngine> engine, SpeechClock clock);
  ~SpeechWorker();
  SpeechWorker(const SpeechWorker&) = delete;
  SpeechWorker& operator=(const SpeechWorker&) = delete;

  void handle(SpeechCommand command);
  // Answers the pending utterance once the voice has finished it.
  void check_completion();
  // How long the loop may wait for the next request: without a limit while
  // nothing is pending, else one poll interval.
  std::optional<std::chrono::milliseconds> wait_limit() const;
  bool has_pending() const { return pending_.has_value(); }

 private:
  struct CachedVoice {
    VoiceInfo info;
    std::unique_ptr<VoiceToken> token;
  };
  struct PendingSpeech {
    ReplySender<SpeakReply> reply;
    std::chrono::steady_clock::time_point start;
    std::uint32_t stream = 0;
  };

  void list_voices(SpeechCommand::ListVoices& request);
  void speak(SpeechCommand::Speak& request);
  SpeakReply start_speaking(SpeechCommand::Speak& request);
  void stop_current_speech();
  // Fills the cache when it is empty; a message on failure.
  std::optional<std::string> enumerate_voices();

  std::unique_ptr<VoiceEngine> engine_;
  SpeechClock clock_;
  bool has_voice_ = false;
  std::string startup_error_;  // set exactly when there is no voice
  std::vector<CachedVoice> cache_;
  std::optional<PendingSpeech> pending_;
};

// The thread body: serves the channel until every sender is gone.
void speech_worker_main(QueueReceiver<SpeechCommand> requests, const VoiceEngineFactory& make_engine,
                        SpeechClock clock);

// Starts the detached worker thread over the system voices. Never fails: when
// the thread cannot be started the handle's sends fail.
SpeechHandle spawn_speech_worker();
// The same over another engine (made on the worker thread) and clock.
SpeechHandle spawn_speech_worker(VoiceEngineFactory make_engine, SpeechClock clock);

}  // namespace quillpad
