#pragma once

#include <QPoint>
#include <QRect>
#include <QWidget>

#include <memory>

class Transcript;
namespace Ui {
class TfCmd;
}

/// The console window: shows the console transcript as it grows.
class TfCmd final : public QWidget {
  Q_OBJECT

public:
  explicit TfCmd(QWidget* parent = nullptr);
  ~TfCmd() override;

  /// Brings the view up to date with the transcript: appends what was added since the
  /// last call, or starts over when the transcript was cleared.
  void ShowTranscript(const Transcript& transcript);
  /// Empties the view (the transcript was cleared).
  void ClearView();
  /// The text the view shows.
  QString ViewText() const;
  /// Shows the window in front, beside mainWindow (ConsolePosition) when it was hidden.
  void OpenBeside(const QWidget& mainWindow);

  void btCloseClick();

private:
  std::unique_ptr<Ui::TfCmd> ui;
  std::size_t shownBytes_ = 0;  // how much of the transcript the view holds
};

/// Where the console window opens (top left of its frame; all rectangles are frames in
/// screen coordinates): where it is, at first its design position, unless it would cover
/// the main window or leave the screen; else right of the main window, else below it,
/// else left of it. Where none has room: below it at its left edge, moved up onto the
/// screen (over the grid's lower rows, clear of the State column, Run and the heading),
/// its bottom with the Close button on the screen.
QPoint ConsolePosition(const QRect& console, const QRect& mainWindow, const QRect& screen);
