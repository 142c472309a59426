#pragma once

#include <QObject>

class QAction;
class QMenu;
class QSettings;
class QWidget;

/// The option Options -> "Unsteady at 50 % loss...": the loss at or above which a host
/// that answers is shown as "alive, unsteady", remembered in the settings (whole percent,
/// 1 to 100; 50 until the user sets another).
class UnsteadyOption : public QObject {
  Q_OBJECT
public:
  UnsteadyOption(QMenu& options, QWidget& parent);

  /// Reads the remembered threshold; none (nullptr) keeps the default.
  void SetSettings(QSettings* settings);
  /// The threshold as a share (0.01 to 1).
  double Threshold() const { return percent_ / 100.0; }
  /// Sets the threshold in whole percent (clamped to 1 to 100) and remembers it.
  void SetPercent(int percent);

signals:
  void changed();

private:
  void Ask();
  void ShowPercent();

  QAction* action_;
  QWidget& parent_;
  QSettings* settings_ = nullptr;
  int percent_;
};
