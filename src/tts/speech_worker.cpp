/*
 * Runs one worker thread that owns the voice engine, serves queued requests in order and keeps at
 * most one utterance pending. speech_worker_main waits for a request, with no limit when idle and
 * one poll interval while speaking. It hands any request to handle, then calls check_completion,
 * which answers the pending speak once the engine reports its stream done. A new speak or a stop
 * purges the engine and answers the pending utterance first. English voice tokens are enumerated
 * on first use and cached for later listings and speaks.
 */
#include "tts/speech_worker.h"

#include <pthread.h>

#include <system_error>
#include <thread>
#include <type_traits>
#include <utility>
#include <variant>

#include "platform/voice_engine_espeak.h"
#include "tts/voice_rules.h"

namespace quillpad {

SpeechWorker::SpeechWorker(std::unique_ptr<VoiceEngine> engine, SpeechClock clock)
    : engine_(std::move(engine)), clock_(std::move(clock)) {
  // initialize must succeed before create_voice is tried; on either failure has_voice_ stays false
  // and every later listing or speak answers startup_error_.
  if (!engine_ || !engine_->initialize()) {
    startup_error_ = kVoiceInitFailed;
  } else if (!engine_->create_voice()) {
    startup_error_ = kVoiceCreateFailed;
  } else {
    has_voice_ = true;
  }
}

// A pending request is dropped unanswered, so its waiting command sees the
// reply closed; the cached tokens go before the engine.
SpeechWorker::~SpeechWorker() {
  pending_.reset();
  cache_.clear();
}

void SpeechWorker::handle(SpeechCommand command) {
  std::visit(
      [this](auto& request) {
        using Request = std::decay_t<decltype(request)>;
        if constexpr (std::is_same_v<Request, SpeechCommand::ListVoices>) {
          list_voices(request);
        } else if constexpr (std::is_same_v<Request, SpeechCommand::Speak>) {
          speak(request);
        } else {
          // The only remaining alternative is Stop.
          stop_current_speech();
        }
      },
      command.request);
}

void SpeechWorker::check_completion() {
  // No status is read before kSpeechMinimumAge, so with 30 ms polls an utterance is answered at
  // the earliest on a wake 60 ms after its start.
  if (!pending_ || clock_() - pending_->start < kSpeechMinimumAge) return;
  const std::optional<VoiceStatus> status = engine_->status();
  // A status that cannot be read ends the utterance as if it had finished.
  const bool finished = !status || (status->done && status->stream >= pending_->stream);
  if (!finished) return;
  // pending_ is emptied before the reply goes out, so the worker never answers the same utterance
  // twice.
  PendingSpeech done = std::move(*pending_);
  pending_.reset();
  done.reply.send(std::nullopt);
}

std::optional<std::chrono::milliseconds> SpeechWorker::wait_limit() const {
  // While speaking, the loop must wake without a request so check_completion can poll the engine.
  if (pending_) return kSpeechPollInterval;
  return std::nullopt;
}

void SpeechWorker::list_voices(SpeechCommand::ListVoices& request) {
  if (!has_voice_) {
    request.reply.send(startup_error_);
    return;
  }
  // A failed enumeration leaves the cache empty, so the next request enumerates again.
  if (auto failure = enumerate_voices()) {
    request.reply.send(std::move(*failure));
    return;
  }
  std::vector<VoiceInfo> voices;
  voices.reserve(cache_.size());
  // Only the infos are copied, in cache order; the tokens stay owned by the cache.
  for (const CachedVoice& voice : cache_) voices.push_back(voice.info);
  request.reply.send(std::move(voices));
}

void SpeechWorker::speak(SpeechCommand::Speak& request) {
  // Stopping first answers the previous utterance with success and purges it before the new one is
  // configured.
  stop_current_speech();
  SpeakReply failure = start_speaking(request);
  // On success nothing is sent yet: the reply sender now lives in pending_ and is answered by
  // check_completion or stop_current_speech.
  if (failure) request.reply.send(std::move(failure));
}

SpeakReply SpeechWorker::start_speaking(SpeechCommand::Speak& request) {
  if (!has_voice_) return startup_error_;
  if (auto failure = enumerate_voices()) return failure;
  // A successful enumeration that kept no English voice leaves the cache empty, so every speak
  // enumerates again before failing here.
  if (cache_.empty()) return kNoEnglishVoice;

  // An absent voice_id, or one that matches no cached voice, falls back to the first cached voice.
  const CachedVoice* chosen = &cache_.front();
  if (request.voice_id) {
    for (const CachedVoice& voice : cache_) {
      if (same_voice_id(voice.info.id, *request.voice_id)) {
        chosen = &voice;
        break;
      }
    }
  }
  if (!engine_->set_voice(*chosen->token)) return kSetVoiceFailed;
  // voice_rate and voice_volume convert the page's factors to engine units: a rate of 0.9 becomes
  // -2 and a volume of 0.5 becomes 50.
  if (!engine_->set_rate(voice_rate(request.rate))) return kSetRateFailed;
  if (!engine_->set_volume(voice_volume(request.volume))) return kSetVolumeFailed;
  const std::optional<std::uint32_t> stream = engine_->speak(request.text);
  if (!stream) return kSpeakFailed;

  // The start time feeds the minimum-age check; the stream number is what the engine's status must
  // reach.
  pending_ = PendingSpeech{std::move(request.reply), clock_(), *stream};
  return std::nullopt;
}

void SpeechWorker::stop_current_speech() {
  if (!pending_) return;
  PendingSpeech stopped = std::move(*pending_);
  pending_.reset();
  if (has_voice_) engine_->purge();  // a failed purge changes nothing here
  stopped.reply.send(std::nullopt);
}

std::optional<std::string> SpeechWorker::enumerate_voices() {
  // A non-empty cache counts as already enumerated; the engine is asked again only while it is
  // empty.
  if (!cache_.empty()) return std::nullopt;
  auto tokens = engine_->enumerate_tokens();
  if (!tokens) return kVoiceEnumerationFailed;

  std::vector<CachedVoice> voices;
  for (std::unique_ptr<VoiceToken>& token : *tokens) {
    // Unfetchable tokens and tokens without a readable id are skipped, not treated as failures.
    if (!token) continue;
    const std::optional<std::string> id = token->id();
    if (!id) continue;
    std::optional<std::string> language_value = token->string_value("Language");
    // Locale is consulted only when Language cannot be read; both, with the id, go to
    // voice_language.
    if (!language_value) language_value = token->string_value("Locale");
    std::optional<std::string> lang = voice_language(language_value, *id);
    if (!lang || !is_english_tag(*lang)) continue;

    // The default value, the Name value and the id all go to voice_name.
    std::string name = voice_name(token->string_value(std::nullopt), token->string_value("Name"), *id);
    voices.push_back({VoiceInfo{*id, std::move(name), std::move(*lang)}, std::move(token)});
  }
  cache_ = std::move(voices);
  return std::nullopt;
}

void speech_worker_main(QueueReceiver<SpeechCommand> requests, const VoiceEngineFactory& make_engine,
                        SpeechClock clock) {
  // Without a factory the engine is null, and the constructor records kVoiceInitFailed.
  SpeechWorker worker(make_engine ? make_engine() : nullptr, std::move(clock));
  for (;;) {
    SpeechCommand command;
    // Any result other than closed still reaches check_completion, so an expired wait polls the
    // pending utterance.
    const auto result = requests.receive(command, worker.wait_limit());
    if (result == QueueReceiver<SpeechCommand>::Result::closed) break;
    if (result == QueueReceiver<SpeechCommand>::Result::item) worker.handle(std::move(command));
    worker.check_completion();
  }
}

SpeechHandle spawn_speech_worker(VoiceEngineFactory make_engine, SpeechClock clock) {
  auto [sender, receiver] = make_queue<SpeechCommand>();
  try {
    // The factory runs inside the thread, so the engine is created and used on the worker thread
    // only.
    std::thread worker([requests = std::move(receiver), make_engine = std::move(make_engine),
                        clock = std::move(clock)]() mutable {
      pthread_setname_np(pthread_self(), "quillpad-sapi");
      speech_worker_main(std::move(requests), make_engine, std::move(clock));
    });
    // Detached: the thread ends by itself when every sender is gone and receive reports closed.
    worker.detach();
  } catch (const std::system_error&) {
    // The receiving end went with the thread that never ran: every send
    // through the handle now fails, and the speech commands say so.
  }
  return SpeechHandle(std::move(sender));
}

SpeechHandle spawn_speech_worker() {
  return spawn_speech_worker(make_espeak_voice_engine, [] { return std::chrono::steady_clock::now(); });
}

}  // namespace quillpad
