// Handlers of the review commands: argument reading and the database lock
// around the review command bodies.
#pragma once

#include "contract/command_call.h"

namespace quillpad::handlers {

Answer submit_review(CommandCall& call);
Answer undo_review(CommandCall& call);
Answer list_review_logs(CommandCall& call);
Answer reset_progress(CommandCall& call);

}  // namespace quillpad::handlers
