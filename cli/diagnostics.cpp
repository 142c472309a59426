#include "cli/diagnostics.h"

#include <cstdio>

void Complain(const std::string& message) {
  std::fprintf(stderr, "lanterix-check: %s\n", message.c_str());
}
