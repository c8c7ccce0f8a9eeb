/*
 * Turns each speech command into a SpeechCommand on the worker's channel and, for listing and
 * speaking, blocks on that request's one reply until a deadline taken from the given clock. A
 * failed send becomes kSpeechNotRunning. A listing with no reply by the deadline, or whose request
 * the worker dropped, becomes kSpeechTimedOut. A speak in that case sends Stop and answers null.
 * send_speak only enqueues and returns a SpeakCall whose wait does the blocking, so the two halves
 * can run on different threads.
 */
#include "tts/speech_commands.h"

#include <utility>

namespace quillpad {

std::chrono::steady_clock::time_point steady_now() { return std::chrono::steady_clock::now(); }

std::string voice_list_json(const std::vector<VoiceInfo>& voices) {
  Json list = Json::array();
  for (const VoiceInfo& voice : voices) {
    list.push_back(Json{{"id", voice.id}, {"name", voice.name}, {"lang", voice.lang}});
  }
  // Compact output (-1 indent) with non-ASCII left unescaped; invalid UTF-8 in an id, name or tag
  // is replaced rather than throwing during the dump.
  return list.dump(-1, ' ', false, Json::error_handler_t::replace);
}

Answer tts_list_voices(const SpeechHandle& speech, const SpeechClock& clock) {
  auto [sender, receiver] = make_reply<VoiceListReply>();
  if (!speech.send(SpeechCommand{SpeechCommand::ListVoices{std::move(sender)}})) {
    return Answer::error(kSpeechNotRunning);
  }
  // The deadline is taken after the send; an empty result means either no reply by then or a reply
  // sender dropped unanswered, and both become a time-out.
  std::optional<VoiceListReply> reply = receiver.wait_until(clock() + kVoiceListWait);
  if (!reply) return Answer::error(kSpeechTimedOut);
  // The string alternative is the worker's own message, passed on unchanged.
  if (const auto* message = std::get_if<std::string>(&*reply)) return Answer::error(*message);
  return Answer::json(voice_list_json(std::get<std::vector<VoiceInfo>>(*reply)));
}

Answer SpeakCall::wait(const SpeechClock& clock) {
  std::optional<SpeakReply> reply = reply_.wait_until(clock() + kSpeakWait);
  if (!reply) {
    // Too long, or the worker dropped the request: silence the voice; for
    // the page this is no error.
    speech_.send(SpeechCommand{SpeechCommand::Stop{}});
    return Answer::null();
  }
  // An engaged SpeakReply carries a failure message; an empty one means the utterance ended or was
  // stopped.
  if (*reply) return Answer::error(std::move(**reply));
  return Answer::null();
}

std::variant<Answer, SpeakCall> send_speak(const SpeechHandle& speech, SpeakArgs args) {
  auto [sender, receiver] = make_reply<SpeakReply>();
  SpeechCommand command{SpeechCommand::Speak{std::move(args.text), std::move(args.voice_id), args.rate,
                                             args.volume, std::move(sender)}};
  if (!speech.send(std::move(command))) return Answer::error(kSpeechNotRunning);
  // The receiver moves into SpeakCall with a copy of the handle, which wait needs to send Stop.
  return SpeakCall(speech, std::move(receiver));
}

Answer tts_speak(const SpeechHandle& speech, SpeakArgs args, const SpeechClock& clock) {
  auto sent = send_speak(speech, std::move(args));
  if (auto* rejected = std::get_if<Answer>(&sent)) return std::move(*rejected);
  return std::get<SpeakCall>(sent).wait(clock);
}

Answer tts_stop(const SpeechHandle& speech) {
  if (!speech.send(SpeechCommand{SpeechCommand::Stop{}})) return Answer::error(kSpeechNotRunning);
  return Answer::null();
}

}  // namespace quillpad
