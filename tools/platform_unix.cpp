#include "tools/toollocator.h"
