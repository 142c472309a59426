#include "tools/sequencer.h"
