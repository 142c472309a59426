#pragma once

#include "model/messages.h"

#include <string>

/// The exit status for trouble: a usage or data error, a file that cannot be read or
/// written, a tool that is missing.
inline constexpr int kExitTrouble = 2;

/// One line on standard error, behind the program's name.
void Complain(const std::string& message);

/// The reader's and the locator's message boxes, as lines on standard error: a data
/// error's details (the file, line and column, the text found), else the text, with
/// "warning: " before a warning's. A tail, when given, ends every line.
class StderrMessages final : public IMessages {
public:
  explicit StderrMessages(std::string file, std::string tail = {})
      : file_(std::move(file)), tail_(std::move(tail)) {}
  void Show(MessageKind kind, const std::string& caption, const std::string& text) override;
  void ShowWithDetails(MessageKind kind, const std::string& caption, const std::string& text,
                       const std::string& details) override;

private:
  std::string file_;
  std::string tail_;
};
