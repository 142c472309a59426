#include "cli/diagnostics.h"

#include <cstdio>

void Complain(const std::string& message) {
  std::fprintf(stderr, "lanterix-check: %s\n", message.c_str());
}

void StderrMessages::Show(MessageKind kind, const std::string& caption, const std::string& text) {
  if (caption == "Data error") {
    Complain(file_ + ": " + text + tail_);
  } else {
    Complain((kind == MessageKind::Warning ? "warning: " : "") + text + tail_);
  }
}

void StderrMessages::ShowWithDetails(MessageKind kind, const std::string& caption,
                                     const std::string& text, const std::string& details) {
  if (details.empty()) {
    Show(kind, caption, text);
  } else {
    Complain(details + tail_);
  }
}
