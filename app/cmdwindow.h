#pragma once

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
  /// Shows the window in front, beside mainWindow (PlaceBeside) when it was hidden.
  void OpenBeside(const QWidget& mainWindow);

  void btCloseClick();

private:
  std::unique_ptr<Ui::TfCmd> ui;
  std::size_t shownBytes_ = 0;  // how much of the transcript the view holds
};
