#include "app/hostmenu.h"

#include <QMenu>
#include <QTableWidget>

HostMenu::HostMenu(QTableWidget& grid, std::function<std::size_t()> hostCount)
    : QObject(&grid), grid_(grid), hostCount_(std::move(hostCount)), menu_(new QMenu(&grid)) {
  menu_->setObjectName(QStringLiteral("hostMenu"));
  grid_.setContextMenuPolicy(Qt::CustomContextMenu);
  connect(&grid_, &QTableWidget::customContextMenuRequested, this, &HostMenu::Show);
}

void HostMenu::Show(const QPoint& position) {
  const int row = grid_.rowAt(position.y());
  if (row < 0 || static_cast<std::size_t>(row) >= hostCount_()) return;
  menu_->clear();
  for (const Filler& fill : fillers_) fill(*menu_, row);
  if (!menu_->isEmpty()) menu_->popup(grid_.viewport()->mapToGlobal(position));
}
