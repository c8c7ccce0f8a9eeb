#include "store/database.h"
#include "wordbook/import_rows.h"
