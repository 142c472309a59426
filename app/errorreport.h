#pragma once

#include "app/messageboxes.h"

#include <exception>
#include <string>

/// Shows an error that left a handler in the general error report; Abort ends the
/// program at once.
void ReportError(MessageBoxes& boxes, const std::string& message);

/// Runs a handler's body and reports whatever it throws, so no exception ever reaches
/// Qt's event loop.
template <class Body>
void Guarded(MessageBoxes& boxes, Body&& body) {
  std::string message;
  try {
    body();
    return;
  } catch (const std::exception& error) {
    message = error.what();
  } catch (...) {
    message = "Unknown error.";
  }
  ReportError(boxes, message);
}
