#include "contract/command.h"
