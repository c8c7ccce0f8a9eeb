// Handlers of the assistant's commands: argument reading, the shared
// cancelled-request set, and the hand-over of network waits to the blocking
// pool.
#pragma once

#include "lib/command_table.h"

namespace quillpad::handlers {

// The network commands start on the calling thread (they read their
// arguments there) and wait for the service on the blocking pool, so a
// reply that takes minutes never holds one of the runtime's workers.
void ai_chat_stream(CommandCall& call, Resolver resolve);
void ai_list_models(CommandCall& call, Resolver resolve);
Answer ai_chat_cancel(CommandCall& call);
Answer ai_key_save(CommandCall& call);
Answer ai_key_load(CommandCall& call);
Answer ai_key_clear(CommandCall& call);

}  // namespace quillpad::handlers
