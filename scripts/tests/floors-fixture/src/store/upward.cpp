#include "contract/command.h"
#include "store/records.h"
#include "lib/command_table.h"
