#include "app/checkstatusarea.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>

CheckStatusArea::CheckStatusArea(QWidget* parent)
    : QWidget(parent), progress_(new QProgressBar(this)), status_(new QLabel(this)) {
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(progress_);
  layout->addWidget(status_);
  progress_->setAccessibleName(QStringLiteral("Check progress"));
  progress_->setFormat(QStringLiteral("%v of %m commands"));
  progress_->hide();
  status_->setAccessibleName(QStringLiteral("Last check"));
  status_->setTextInteractionFlags(Qt::TextSelectableByMouse);
}

void CheckStatusArea::ShowProgress(int done, int planned, const QString& current) {
  status_->hide();
  progress_->setRange(0, std::max(planned, 1));
  progress_->setValue(std::min(done, planned));
  progress_->setToolTip(current);
  progress_->setAccessibleDescription(current);
  progress_->show();
}

void CheckStatusArea::ShowStatus(const QString& text) {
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
  const QString shown =
      status_->fontMetrics().elidedText(statusText_, Qt::ElideRight, std::max(width(), 1));
  status_->setText(shown);
  status_->setToolTip(shown == statusText_ ? QString() : statusText_);
}
