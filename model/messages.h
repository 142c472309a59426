#pragma once

#include <string>

/// Kind of a message box; it selects the box's icon.
enum class MessageKind { Error, Warning, Information };

/// Modal message boxes with a single OK button. The windows show real boxes;
/// tests record what would have been shown, so nothing ever blocks on a dialog.
class IMessages {
public:
  virtual ~IMessages() = default;
  virtual void Show(MessageKind kind, const std::string& caption, const std::string& text) = 0;
};
