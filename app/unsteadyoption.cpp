#include "app/unsteadyoption.h"

#include "evaluation/pingreplies.h"

#include <QAction>
#include <QInputDialog>
#include <QMenu>
#include <QSettings>

#include <algorithm>
#include <cmath>

namespace {

const QString kUnsteadyLossKey = QStringLiteral("check/unsteadyLossPercent");
const int kDefaultPercent = static_cast<int>(std::lround(kDefaultUnsteadyLoss * 100));

}  // namespace

UnsteadyOption::UnsteadyOption(QMenu& options, QWidget& parent)
    : QObject(&parent), action_(options.addAction(QString())), parent_(parent),
      percent_(kDefaultPercent) {
  action_->setObjectName(QStringLiteral("mOptionsUnsteadyLoss"));
  connect(action_, &QAction::triggered, this, &UnsteadyOption::Ask);
  ShowPercent();
}

void UnsteadyOption::SetSettings(QSettings* settings) {
  settings_ = settings;
  const int stored = settings_ ? settings_->value(kUnsteadyLossKey, kDefaultPercent).toInt()
                               : kDefaultPercent;
  percent_ = std::clamp(stored, 1, 100);
  ShowPercent();
}

void UnsteadyOption::SetPercent(int percent) {
  percent_ = std::clamp(percent, 1, 100);
  if (settings_) settings_->setValue(kUnsteadyLossKey, percent_);
  ShowPercent();
  emit changed();
}

void UnsteadyOption::Ask() {
  bool ok = false;
  const int percent = QInputDialog::getInt(
      &parent_, QStringLiteral("Unsteady hosts"),
      QStringLiteral("A host that answers ping but loses this share of its requests or more "
                     "is shown as \"alive, unsteady\" (%):"),
      percent_, 1, 100, 1, &ok);
  if (ok) SetPercent(percent);
}

void UnsteadyOption::ShowPercent() {
  action_->setText(QStringLiteral("&Unsteady at %1 % loss...").arg(percent_));
}
