// Test helper: prints each argument (argv[0] excluded) as "[arg]" on a line of its own.
#include <cstdio>

int main(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) std::printf("[%s]\r\n", argv[i]);
  return 0;
}
