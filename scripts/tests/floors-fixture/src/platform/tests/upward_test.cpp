#include "lib/dispatch.h"
#include "shell/run.h"
