#include "tools/transcript.h"
