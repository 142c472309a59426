#include "app/gridlayout.h"

#include "app/designscale.h"
#include "evaluation/grid.h"

#include <QHeaderView>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QTableWidget>

#include <algorithm>

namespace {

constexpr int kDesignColumnWidths[kGridColumns] = {103, 328, 137, 122, 196, 67};
constexpr int kDesignHeaderHeight = 25;

constexpr int DesignRowHeight(int hostRow) { return hostRow <= 4 ? 25 : 27; }

// The cell a text needs, measured as the grid paints it: the style's item margins around
// the text, and the grid line that each cell gives up on its right and bottom.
QSize CellSizeFor(const QTableWidget& table, const QString& text) {
  QStyleOptionViewItem option;
  option.initFrom(&table);
  option.font = table.font();
  option.fontMetrics = QFontMetrics(option.font);
  option.features = QStyleOptionViewItem::HasDisplay;
  option.text = text;
  option.displayAlignment = Qt::AlignLeft | Qt::AlignVCenter;
  const QSize size =
      table.style()->sizeFromContents(QStyle::CT_ItemViewItem, &option, QSize(), &table);
  const int gridLine = table.showGrid() ? 1 : 0;
  return size + QSize(gridLine, gridLine);
}

QString Widest(const QStringList& candidates, const QFontMetrics& metrics) {
  return *std::max_element(candidates.begin(), candidates.end(),
                           [&](const QString& a, const QString& b) {
                             return metrics.horizontalAdvance(a) < metrics.horizontalAdvance(b);
                           });
}

// MAC addresses as arp prints them: six pairs of lower-case hexadecimal digits.
QString WidestMacAddress(const QFontMetrics& metrics) {
  QStringList candidates;
  for (const QChar digit : QStringLiteral("0123456789abcdef")) {
    const QString pair(2, digit);
    candidates << QStringList(6, pair).join('-');
  }
  return Widest(candidates, metrics);
}

QString WidestIPAddress(const QFontMetrics& metrics) {
  QStringList octets;
  for (int octet = 0; octet <= 255; ++octet) octets << QString::number(octet);
  return QStringList(4, Widest(octets, metrics)).join('.');
}

// The texts a column can hold that must never be cut; names, descriptions and DNS names
// are free text and show whole in their tooltips instead.
QStringList FixedContents(int column, const QFontMetrics& metrics) {
  switch (column) {
  case ColMACAddress: return {WidestMacAddress(metrics)};
  case ColIPAddress: return {WidestIPAddress(metrics)};
  case ColDNSName: return {QStringLiteral("-unknown-")};
  case ColState:
    return {QStringLiteral("alive"), QStringLiteral("dead"), QStringLiteral("unknown")};
  default: return {};
  }
}

}  // namespace

QSize LayOutHostGrid(QTableWidget& table) {
  // One line per cell, so that a text is cut exactly when it is wider than its column.
  table.setWordWrap(false);
  const QFontMetrics metrics(table.font());
  QHeaderView& header = *table.horizontalHeader();
  for (int column = 0; column < kGridColumns; ++column) {
    int width = std::max(Scaled(kDesignColumnWidths[column]), header.sectionSizeHint(column));
    for (const QString& text : FixedContents(column, metrics))
      width = std::max(width, CellSizeFor(table, text).width());
    table.setColumnWidth(column, width);
  }
  header.setFixedHeight(std::max(Scaled(kDesignHeaderHeight), header.sizeHint().height()));
  // Rows never get lower than a line of the font: the row header's minimum section size.
  for (int row = 1; row <= kGridHostRows; ++row)
    table.setRowHeight(row - 1, Scaled(DesignRowHeight(row)));

  // Rounding the design sizes to whole pixels must not cost the grid its last pixels and
  // bring up scroll bars.
  int width = 2 * table.frameWidth();
  for (int column = 0; column < kGridColumns; ++column) width += table.columnWidth(column);
  int height = 2 * table.frameWidth() + header.height();
  for (int row = 0; row < kGridHostRows; ++row) height += table.rowHeight(row);
  const QSize before = table.size();
  table.resize(std::max(width, before.width()), std::max(height, before.height()));
  return table.size() - before;
}

bool FitsInColumn(const QTableWidget& table, int column, const QString& text) {
  return CellSizeFor(table, text).width() <= table.columnWidth(column);
}
