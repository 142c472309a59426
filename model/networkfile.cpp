#include "model/networkfile.h"
