#include "app/checkstatusarea.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>

CheckStatusArea::CheckStatusArea(QWidget* parent)
    : QWidget(parent), progress_(new QProgressBar(this)), status_(new QLabel(this)) {
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  // Side by side, the progress and a held line share the room evenly.
  layout->addWidget(progress_, 1);
  layout->addWidget(status_, 1);
  status_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  progress_->setAccessibleName(QStringLiteral("Check progress"));
  progress_->setFormat(QStringLiteral("%v of %m commands"));
  progress_->hide();
  status_->setAccessibleName(QStringLiteral("Last check"));
  status_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  holdTimer_.setSingleShot(true);
  connect(&holdTimer_, &QTimer::timeout, this, &CheckStatusArea::Release);
}

void CheckStatusArea::ShowProgress(int done, int planned, const QString& current) {
  checking_ = true;
  // A held line stays beside the progress.
  if (!holding_) status_->hide();
  progress_->setRange(0, std::max(planned, 1));
  progress_->setValue(std::min(done, planned));
  progress_->setToolTip(current);
  progress_->setAccessibleDescription(current);
  progress_->show();
}

void CheckStatusArea::ShowStatus(const QString& text) {
  checking_ = false;
  waiting_ = text;
  if (holding_) {
    progress_->hide();
    return;
  }
  ShowLine(text);
}

void CheckStatusArea::ShowHeld(const QString& text) {
  holdTimer_.stop();
  if (!holding_) waiting_ = statusText_;
  holding_ = true;
  ShowLine(text);
  if (checking_) progress_->show();
}

void CheckStatusArea::ShowHeld(const QString& text, std::chrono::milliseconds atLeast) {
  ShowHeld(text);
  holdTimer_.start(atLeast);
}

void CheckStatusArea::Release() {
  holdTimer_.stop();
  if (!holding_) return;
  holding_ = false;
  if (checking_) {
    statusText_ = waiting_;
    status_->hide();
    return;
  }
  ShowLine(waiting_);
}

void CheckStatusArea::ShowLine(const QString& text) {
  progress_->hide();
  statusText_ = text;
  status_->show();
  Elide();
}

void CheckStatusArea::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  Elide();
}

void CheckStatusArea::Elide() {
  // Beside the progress, the line has the width the layout leaves it.
  const int room = progress_->isVisibleTo(this) ? width() / 2 : width();
  const QString shown =
      status_->fontMetrics().elidedText(statusText_, Qt::ElideRight, std::max(room, 1));
  status_->setText(shown);
  status_->setToolTip(shown == statusText_ ? QString() : statusText_);
}
