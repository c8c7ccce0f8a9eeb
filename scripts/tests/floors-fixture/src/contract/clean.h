#include <vector>

#include "contract/args.h"
#include "beside.h"
