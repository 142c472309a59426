#include "app/resultlook.h"

#include "app/statelook.h"
#include "evaluation/grid.h"
#include "vendors/vendors.h"

#include <QTableWidget>

namespace {

constexpr int kResultColumns[] = {ColMACAddress, ColDNSName, ColState};

QString MakerText(const std::string& maker) {
  if (maker == kLocallyAdministeredText)
    return QStringLiteral("Locally administered address: often a random one that a phone or "
                          "laptop made up");
  return QString::fromStdString(maker);
}

}  // namespace

void DimResults(QTableWidget& grid, bool dimmed) {
  const QBrush brush = dimmed ? QBrush(DimmedText(grid.palette())) : QBrush();
  for (int row = 0; row < grid.rowCount(); ++row) {
    for (const int column : kResultColumns) {
      if (QTableWidgetItem* item = grid.item(row, column)) item->setForeground(brush);
    }
  }
}

void StyleStates(QTableWidget& grid, const std::vector<QString>& changes,
                 const std::vector<bool>& presentWithoutPing, const std::vector<PingLook>& pings) {
  for (int row = 0; row < grid.rowCount(); ++row) {
    QTableWidgetItem* item = grid.item(row, ColState);
    if (!item) continue;
    const auto at = static_cast<std::size_t>(row);
    const bool onLinkOnly = at < presentWithoutPing.size() && presentWithoutPing[at];
    const PingLook ping = at < pings.size() ? pings[at] : PingLook();
    const QColor tint = onLinkOnly     ? PresentWithoutPingBackground(grid.palette())
                        : ping.unsteady ? UnsteadyBackground(grid.palette())
                                        : StateBackground(item->text(), grid.palette());
    item->setBackground(tint.isValid() ? QBrush(tint) : QBrush());
    const QString change = at < changes.size() ? changes[at] : QString();
    QFont font = grid.font();
    font.setBold(!change.isEmpty());
    item->setFont(font);
    QStringList tips;
    if (onLinkOnly) tips << QString::fromLatin1(kPresentWithoutPingTip);
    if (ping.unsteady) tips << QStringLiteral("alive, unsteady: ") + ping.replies;
    else if (!ping.replies.isEmpty()) tips << ping.replies;
    if (!change.isEmpty()) tips << change;
    item->setToolTip(tips.join(QLatin1Char('\n')));
  }
}

void ShowRememberedMacs(QTableWidget& grid, const std::vector<QDateTime>& readAt,
                        const QDateTime& now) {
  for (int row = 0; row < grid.rowCount(); ++row) {
    QTableWidgetItem* item = grid.item(row, ColMACAddress);
    if (!item) continue;
    const auto at = static_cast<std::size_t>(row);
    const QDateTime read = at < readAt.size() ? readAt[at] : QDateTime();
    const bool remembered = !item->text().isEmpty() && read.isValid() && read != now;
    item->setForeground(remembered ? QBrush(DimmedText(grid.palette())) : QBrush());
    // A check on another day says which.
    const QString when = read.toString(read.date() == now.date() ? QStringLiteral("HH:mm")
                                                                  : QStringLiteral("yyyy-MM-dd HH:mm"));
    item->setToolTip(remembered ? "from the check at " + when : QString());
  }
}

void ShowMakers(QTableWidget& grid,
                const std::function<std::optional<std::string>(const std::string&)>& makerOf) {
  for (int row = 0; row < grid.rowCount(); ++row) {
    QTableWidgetItem* item = grid.item(row, ColMACAddress);
    if (!item || item->text().isEmpty()) continue;
    if (const auto maker = makerOf(item->text().toStdString())) {
      const QString tip = item->toolTip();
      item->setToolTip(tip.isEmpty() ? MakerText(*maker) : tip + "\n" + MakerText(*maker));
    }
  }
}
