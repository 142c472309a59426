#pragma once

#include <QWidget>

class QLabel;
class QProgressBar;

/// The space left of Run: while a check runs, a progress bar (commands done of planned,
/// the command running in its tooltip); otherwise one line on the last check.
class CheckStatusArea final : public QWidget {
  Q_OBJECT

public:
  explicit CheckStatusArea(QWidget* parent = nullptr);

  /// A check runs: done of planned commands, current the command now running.
  void ShowProgress(int done, int planned, const QString& current);
  /// No check runs: text on the last one (the whole of it in the tooltip when cut).
  void ShowStatus(const QString& text);

  QProgressBar& ProgressBar() { return *progress_; }
  QLabel& StatusLine() { return *status_; }

protected:
  void resizeEvent(QResizeEvent* event) override;

private:
  void Elide();

  QProgressBar* progress_;
  QLabel* status_;
  QString statusText_;
};
