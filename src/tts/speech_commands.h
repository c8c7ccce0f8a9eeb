// The speech commands: list the English system voices, speak one text, stop
// speaking. Each turns the call into a request for the speech worker and,
// where an answer is expected, waits for the worker's one reply.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "contract/command.h"
#include "tts/speech_worker.h"

namespace quillpad {

inline constexpr const char* kSpeechNotRunning = "系统语音服务未启动";
inline constexpr const char* kSpeechTimedOut = "系统语音响应超时";

// How long a command waits for the worker's answer.
inline constexpr std::chrono::seconds kVoiceListWait{5};
inline constexpr std::chrono::seconds kSpeakWait{30};

std::chrono::steady_clock::time_point steady_now();

// The arguments of tts_speak.
struct SpeakArgs {
  std::string text;
  std::optional<std::string> voice_id;
  float rate = 1.0f;
  float volume = 1.0f;
};

// The voices as the JSON array the page receives.
std::string voice_list_json(const std::vector<VoiceInfo>& voices);

// tts_list_voices. Blocks for up to 5 s: run it on the blocking pool.
Answer tts_list_voices(const SpeechHandle& speech, const SpeechClock& clock = steady_now);

// A speak request that reached the worker, waiting for its end.
class SpeakCall {
 public:
  SpeakCall(SpeechHandle speech, ReplyReceiver<SpeakReply> reply)
      : speech_(std::move(speech)), reply_(std::move(reply)) {}

  // Blocks for up to 30 s: run it on the blocking pool. An utterance that
  // outlasts the wait is stopped, and the call still succeeds.
  Answer wait(const SpeechClock& clock = steady_now);

 private:
  SpeechHandle speech_;
  ReplyReceiver<SpeakReply> reply_;
};

// The first half of tts_speak, run inside the dispatch on the main thread, so
// that a tts_stop sent after it always reaches the worker after it. Answers
// the rejection when the worker is not running, else the call to wait on.
std::variant<Answer, SpeakCall> send_speak(const SpeechHandle& speech, SpeakArgs args);

// tts_speak in one go (both halves on the calling thread).
Answer tts_speak(const SpeechHandle& speech, SpeakArgs args, const SpeechClock& clock = steady_now);

// tts_stop: only enqueues; it does not wait for the voice to fall silent.
Answer tts_stop(const SpeechHandle& speech);

}  // namespace quillpad
