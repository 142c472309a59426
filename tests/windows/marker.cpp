// Stands in for a tool under the Windows interpreter: prints how it was started, so a
// test sees which arguments reached it. LANTERIX_MARKER_PAUSE_MS pauses before every
// line after the first, so that the output arrives in several pieces;
// LANTERIX_MARKER_PID_FILE names a file that gets the marker's process id first.
#include "model/win32text.h"

#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

void PrintLine(const std::string& line, DWORD pauseMs) {
  if (pauseMs > 0) Sleep(pauseMs);
  const std::string bytes = line + "\r\n";
  std::fwrite(bytes.data(), 1, bytes.size(), stdout);
  std::fflush(stdout);
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  _setmode(_fileno(stdout), _O_BINARY);  // the lines end in CR LF already
  const char* pause = std::getenv("LANTERIX_MARKER_PAUSE_MS");
  const DWORD pauseMs = pause != nullptr ? static_cast<DWORD>(std::atoi(pause)) : 0;
  if (const char* pidFile = std::getenv("LANTERIX_MARKER_PID_FILE")) {
    if (FILE* out = std::fopen(pidFile, "w")) {
      std::fprintf(out, "%lu\n", static_cast<unsigned long>(GetCurrentProcessId()));
      std::fclose(out);
    }
  }
  PrintLine("Marker started: " + Utf8FromWide(GetCommandLineW()), 0);
  PrintLine("Marker arguments: " + std::to_string(argc - 1), pauseMs);
  for (int k = 1; k < argc; ++k) PrintLine("[" + Utf8FromWide(argv[k]) + "]", pauseMs);
  PrintLine("Marker done", pauseMs);
  return 0;
}
