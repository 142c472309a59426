#pragma once

#include <QTimer>
#include <QWidget>

#include <chrono>

class QLabel;
class QProgressBar;

/// The space left of Run: while a check runs, a progress bar (commands done of planned,
/// the command running in its tooltip); otherwise one line on the last check.
///
/// A line the user must get to read (a wake's progress and result) is held: the check's
/// lines wait behind it, and a check's progress shows beside it, until the hold ends (its
/// time is over or the user acts: Release()).
class CheckStatusArea final : public QWidget {
  Q_OBJECT

public:
  explicit CheckStatusArea(QWidget* parent = nullptr);

  /// A check runs: done of planned commands, current the command now running.
  void ShowProgress(int done, int planned, const QString& current);
  /// No check runs: text on the last one (the whole of it in the tooltip when cut). While a
  /// line is held, text waits and shows when the hold ends.
  void ShowStatus(const QString& text);
  /// Shows text and holds it until Release(), or, given a time, at least that long.
  void ShowHeld(const QString& text);
  void ShowHeld(const QString& text, std::chrono::milliseconds atLeast);
  /// Ends the hold: the last line given to ShowStatus shows (or the progress, while a
  /// check runs).
  void Release();
  bool IsHolding() const { return holding_; }

  QProgressBar& ProgressBar() { return *progress_; }
  QLabel& StatusLine() { return *status_; }

protected:
  void resizeEvent(QResizeEvent* event) override;

private:
  void ShowLine(const QString& text);
  void Elide();

  QProgressBar* progress_;
  QLabel* status_;
  QString statusText_;
  /// The line that waits while another is held.
  QString waiting_;
  bool holding_ = false;
  bool checking_ = false;
  QTimer holdTimer_;
};
