#include "tts/speech_handlers.h"

#include <memory>
#include <utility>
#include <variant>

#include "tts/speech_commands.h"
#include "tts/speech_worker.h"

namespace quillpad::handlers {

void tts_list_voices(CommandCall& call, Resolver resolve) {
  call.host.spawn_blocking([speech = call.services.speech_handle(), resolve = std::move(resolve)] {
    resolve(quillpad::tts_list_voices(speech));
  });
}

// The request is sent here, on the main thread, so that a tts_stop that
// follows the call always reaches the worker after it; only the wait for the
// utterance's end goes to the blocking pool.
void tts_speak(CommandCall& call, Resolver resolve) {
  SpeakArgs args;
  args.text = call.args.text("text");
  args.voice_id = call.args.opt_text("voiceId");
  args.rate = call.args.f32("rate");
  args.volume = call.args.f32("volume");
  if (!call.args.ok()) return resolve(call.args.rejection());

  auto sent = send_speak(call.services.speech_handle(), std::move(args));
  if (auto* rejected = std::get_if<Answer>(&sent)) return resolve(std::move(*rejected));
  auto waiting = std::make_shared<SpeakCall>(std::get<SpeakCall>(std::move(sent)));
  call.host.spawn_blocking([waiting, resolve = std::move(resolve)] { resolve(waiting->wait()); });
}

Answer tts_stop(CommandCall& call) { return quillpad::tts_stop(call.services.speech_handle()); }

}  // namespace quillpad::handlers
