#pragma once

#include <QDialog>

#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

class ISender;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

/// Options > Notifications...: the user's notifications file as text, one channel a line,
/// the quiet hours in a field of their own, and Test, which sends a test message to every
/// channel written there and shows each result. OK saves the file, readable by its owner
/// only; a text with a fault is not saved, and the fault is shown.
class NotificationsDialog final : public QDialog {
  Q_OBJECT

public:
  /// Shows a desktop notice (title, text); false where the desktop has no tray.
  using DesktopNotice = std::function<bool(const QString&, const QString&)>;

  NotificationsDialog(std::string path, std::shared_ptr<ISender> sender, DesktopNotice desktop,
                      QWidget* parent = nullptr);
  /// Stops the tests that still run and waits for their threads.
  ~NotificationsDialog() override;

  void accept() override;
  /// Sends the test message to every channel of the text as it stands.
  void Test();

private:
  /// The file's text from the fields: the channels' text and the quiet-hours line.
  std::string FileText() const;
  void ShowProblem(const QString& problem);
  void ShowResult(std::size_t index, const QString& line);

  std::string path_;
  std::shared_ptr<ISender> sender_;
  DesktopNotice desktop_;
  QPlainTextEdit* channels_;
  QLineEdit* quietHours_;
  QPushButton* test_;
  QPlainTextEdit* results_;
  QLabel* problem_;
  std::vector<QString> resultLines_;
  std::vector<std::thread> tests_;
};
