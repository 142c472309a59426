#include "model/ipaddress.h"
