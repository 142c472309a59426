#pragma once

#include <cstdio>
#include <cstdlib>

// Stops the fuzzer with a readable reason when a property of the code under test fails;
// libFuzzer then saves the input that caused it.
#define FUZZ_REQUIRE(condition)                                                       \
  do {                                                                                \
    if (!(condition)) {                                                               \
      std::fprintf(stderr, "%s:%d: property failed: %s\n", __FILE__, __LINE__,        \
                   #condition);                                                       \
      std::abort();                                                                   \
    }                                                                                 \
  } while (false)
