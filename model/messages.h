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
  /// A box that also offers details, for the user who wants them (a box that cannot show
  /// them shows its text alone).
  virtual void ShowWithDetails(MessageKind kind, const std::string& caption,
                               const std::string& text, const std::string& /*details*/) {
    Show(kind, caption, text);
  }
};
