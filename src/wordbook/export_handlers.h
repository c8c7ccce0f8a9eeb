// Handler of the export command. It is started on the runtime: it reads its
// arguments there and hands the dialog's wait and the write to the blocking
// pool, which answers.
#pragma once

#include "contract/command_call.h"

namespace quillpad::handlers {

void export_json_file(CommandCall& call, Resolver resolve);

}  // namespace quillpad::handlers
