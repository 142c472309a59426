#include "app/networkinfo.h"

#include "evaluation/grid.h"

#include <QLabel>

#include <algorithm>

std::string HiddenHostsNotice(std::size_t hostCount) {
  const std::size_t rows = kGridHostRows;
  if (hostCount <= rows) return {};
  const std::size_t hidden = hostCount - rows;
  return std::to_string(hidden) + (hidden == 1 ? " more host is" : " more hosts are") +
         " checked but not shown; lanterix-check lists all";
}

void PlaceBeside(const QLabel& heading, QLabel& label, int rightEdge) {
  const int headingText =
      std::min(heading.fontMetrics().horizontalAdvance(heading.text()), heading.width());
  const int left = heading.x() + headingText + heading.fontMetrics().averageCharWidth();
  label.setGeometry(left, label.y(), std::max(rightEdge - left, 0), label.height());
}

void ShowElided(QLabel& label, const QString& text) {
  const int room = label.contentsRect().width() - 2 * label.margin();
  const QString shown = label.fontMetrics().elidedText(text, Qt::ElideRight, std::max(room, 0));
  label.setText(shown);
  label.setToolTip(shown == text ? QString() : text);
}
