// Handlers of the backup commands. create_backup and restore_backup hold the
// database lock for their whole body (restore_backup after its name check);
// the others read only the database's fixed path.
#pragma once

#include "contract/command_call.h"

namespace quillpad::handlers {

Answer create_backup(CommandCall& call);
Answer list_backups(CommandCall& call);
Answer get_backup_dir(CommandCall& call);
Answer get_database_path(CommandCall& call);
Answer restore_backup(CommandCall& call);

}  // namespace quillpad::handlers
