// Handlers of the speech commands: argument reading and the hand-over of
// each wait to the blocking pool.
#pragma once

#include "contract/command_call.h"

namespace quillpad::handlers {

void tts_list_voices(CommandCall& call, Resolver resolve);
void tts_speak(CommandCall& call, Resolver resolve);
Answer tts_stop(CommandCall& call);

}  // namespace quillpad::handlers
