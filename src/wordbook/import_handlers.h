// Handlers of the import commands: argument reading and the database lock
// around the import bodies.
#pragma once

#include "contract/command_call.h"

namespace quillpad::handlers {

Answer import_words(CommandCall& call);
Answer seed_import(CommandCall& call);
Answer restore_seed(CommandCall& call);

}  // namespace quillpad::handlers
