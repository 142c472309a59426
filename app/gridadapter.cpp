#include "app/gridadapter.h"

#include "app/gridlayout.h"

#include <QTableWidget>

namespace {

bool InGrid(int column, int row) {
  return column >= 0 && column < kGridColumns && row >= 0 && row <= kGridHostRows;
}

}  // namespace

std::string GridAdapter::Cell(int column, int row) const {
  if (!InGrid(column, row)) return {};
  const QTableWidgetItem* item =
      row == 0 ? table_.horizontalHeaderItem(column) : table_.item(row - 1, column);
  return item ? item->text().toStdString() : std::string();
}

void GridAdapter::SetCell(int column, int row, const std::string& text) {
  if (!InGrid(column, row)) return;
  const QString value = QString::fromStdString(text);
  QTableWidgetItem* item =
      row == 0 ? table_.horizontalHeaderItem(column) : table_.item(row - 1, column);
  if (row == 0) {
    if (item)
      item->setText(value);
    else
      table_.setHorizontalHeaderItem(column, new QTableWidgetItem(value));
    return;
  }
  if (!item) {
    item = new QTableWidgetItem;
    table_.setItem(row - 1, column, item);
  }
  item->setText(value);
  // A cell too narrow for its text shows the whole text as its tooltip.
  item->setToolTip(FitsInColumn(table_, column, value) ? QString() : value);
}
