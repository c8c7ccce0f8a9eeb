// Handlers of the backup commands. create_backup holds the database lock for
// its whole body; the others read only the database's fixed path.
#pragma once

#include "contract/command_call.h"

namespace quillpad::handlers {

Answer create_backup(CommandCall& call);
Answer list_backups(CommandCall& call);
Answer get_backup_dir(CommandCall& call);
Answer get_database_path(CommandCall& call);

}  // namespace quillpad::handlers
