#include "tools/common/runner.h"
