#pragma once

#include "model/messages.h"

#include <optional>
#include <string>

class QFileDialog;
class QWidget;

/// Every dialog the program shows: message boxes, the general error report and the
/// open-file dialog. Tests derive from it and answer without showing anything.
class MessageBoxes : public IMessages {
public:
  void Show(MessageKind kind, const std::string& caption, const std::string& text) override;
  /// The box with its details behind its "Show Details..." button.
  void ShowWithDetails(MessageKind kind, const std::string& caption, const std::string& text,
                       const std::string& details) override;
  /// The general error report: an error box with OK and Abort; true when Abort was chosen.
  virtual bool ShowErrorReport(const std::string& text);
  /// The open dialog; nullopt when the user cancels.
  virtual std::optional<std::string> OpenFileName(QWidget* parent, const std::string& title,
                                                  const std::string& folder,
                                                  const std::string& filter);
  /// Window the boxes are shown over.
  QWidget* parent = nullptr;
};

/// Sets dialog up as the open dialog: one existing file, from folder, matched by filter
/// ("Display text (*.pattern)"), whose display text alone is shown.
void SetUpOpenDialog(QFileDialog& dialog, const std::string& folder, const std::string& filter);

/// Dialogs for runs without a person: boxes and error reports go to standard error
/// (the error report answers OK), and the open dialog returns fileName.
class PrintedBoxes final : public MessageBoxes {
public:
  void Show(MessageKind kind, const std::string& caption, const std::string& text) override;
  void ShowWithDetails(MessageKind kind, const std::string& caption, const std::string& text,
                       const std::string& details) override;
  bool ShowErrorReport(const std::string& text) override;
  std::optional<std::string> OpenFileName(QWidget*, const std::string&, const std::string&,
                                          const std::string&) override;
  std::optional<std::string> fileName;
};

