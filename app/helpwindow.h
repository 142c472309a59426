#pragma once

#include <QWidget>

#include <memory>

namespace Ui {
class TfHelp;
}

/// The help window: the help document in a read-only view, closed with its button.
class TfHelp final : public QWidget {
  Q_OBJECT

public:
  explicit TfHelp(QWidget* parent = nullptr);
  ~TfHelp() override;

  /// The help document, from the program's resources.
  static QString HelpText();

  void btCloseClick();

private:
  std::unique_ptr<Ui::TfHelp> ui;
};
