#include "app/errorreport.h"

#include <cstdlib>

void ReportError(MessageBoxes& boxes, const std::string& message) {
  if (boxes.ShowErrorReport(message)) {
    // Abort: the program ends now, not when the event loop next runs.
    std::_Exit(EXIT_FAILURE);
  }
}
