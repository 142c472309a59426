#include "app/wakecontroller.h"

#include "app/checkstatusarea.h"
#include "app/hostmenu.h"
#include "evaluation/grid.h"
#include "model/ipaddress.h"
#include "wake/wakeroute.h"

#include <QAction>
#include <QMenu>
#include <QTableWidget>

namespace {

/// A name as menu text: an ampersand of the name is no mnemonic.
QString MenuText(QString name) { return name.replace('&', QStringLiteral("&&")); }

QString Text(const std::string& text) { return QString::fromStdString(text); }

// How long a wake's result stays in the status line at least, before a check's line may
// take its place (sooner when the user acts).
constexpr std::chrono::seconds kResultHeld{10};

}  // namespace

WakeController::WakeController(const TComputers& hosts, const ToolPaths& tools,
                               QTableWidget& grid, QAction& menuAction, HostMenu& hostMenu,
                               CheckStatusArea& status, QWidget& window)
    : QObject(&window),
      hosts_(hosts),
      tools_(tools),
      grid_(grid),
      menuAction_(menuAction),
      status_(status),
      escape_(new QAction(&window)) {
  setObjectName(QStringLiteral("wakeController"));
  menuAction_.setShortcut(QKeySequence(Qt::CTRL | Qt::Key_W));
  escape_->setShortcut(QKeySequence(Qt::Key_Escape));
  window.addAction(escape_);
  hostMenu.AddFiller([this](QMenu& menu, int row) { AddToHostMenu(menu, row); });
  connect(&menuAction_, &QAction::triggered, this, [this] { WakeOrCancel(grid_.currentRow()); });
  connect(escape_, &QAction::triggered, &waker_, &HostWaker::Cancel);
  // The MAC column fills when a check ends and empties when a file is loaded: the chosen
  // row's cells matter, not the hundreds of others a check writes.
  connect(&grid_, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* item) {
    if (item->row() == grid_.currentRow()) UpdateActions();
  });
  connect(&grid_, &QTableWidget::currentCellChanged, this, &WakeController::UpdateActions);
  connect(&waker_, &HostWaker::sent, this, &WakeController::Sent);
  connect(&waker_, &HostWaker::ended, this, &WakeController::Ended);
  UpdateActions();
}

void WakeController::SetMemory(WakeMemory memory) {
  memory_ = std::move(memory);
  UpdateActions();
}

bool WakeController::HasHost(int row) const {
  return row >= 0 && row < grid_.rowCount() && static_cast<std::size_t>(row) < hosts_.size();
}

std::optional<std::string> WakeController::MacAddressOf(int row) const {
  if (!HasHost(row)) return std::nullopt;
  // This check's first, being the latest.
  const QTableWidgetItem* cell = grid_.item(row, ColMACAddress);
  if (cell && !cell->text().isEmpty()) return cell->text().toStdString();
  if (memory_.macAddress)
    return memory_.macAddress(hosts_[static_cast<std::size_t>(row)].IPAddress);
  return std::nullopt;
}

QString WakeController::NameOf(int row) const {
  const TComputer& host = hosts_[static_cast<std::size_t>(row)];
  return Text(host.Name.empty() ? host.IPAddress : host.Name);
}

void WakeController::UpdateActions() {
  const bool waking = waker_.IsRunning();
  escape_->setEnabled(waking);
  if (waking) {
    menuAction_.setText("Cancel &waking " + MenuText(wakingName_));
    menuAction_.setEnabled(true);
  } else {
    menuAction_.setText(QStringLiteral("&Wake selected host"));
    menuAction_.setEnabled(MacAddressOf(grid_.currentRow()).has_value());
  }
}

void WakeController::AddToHostMenu(QMenu& menu, int row) {
  if (!HasHost(row)) return;
  QAction* action = nullptr;
  if (waker_.IsRunning()) {
    action = menu.addAction("Cancel waking " + MenuText(wakingName_));
  } else {
    action = menu.addAction("Wake " + MenuText(NameOf(row)));
    action->setEnabled(MacAddressOf(row).has_value());
    const QString why = WhyNoWake(row);
    action->setToolTip(why);
    action->setStatusTip(why);
    menu.setToolTipsVisible(true);
  }
  connect(action, &QAction::triggered, this, [this, row] { WakeOrCancel(row); });
}

QString WakeController::WhyNoWake(int row) const {
  if (MacAddressOf(row)) return {};
  const std::optional<std::uint32_t> address =
      IPAddressNumber(hosts_[static_cast<std::size_t>(row)].IPAddress);
  if (address && ChooseWakeRoutes(*address, interfaces_()).fallback)
    return "No wake can reach " + NameOf(row) + ": " + Text(BehindRouterText(*address)) + ".";
  return "No MAC address is known for " + NameOf(row) +
         ": check while it is awake (with Keep a history on, it is remembered).";
}

void WakeController::WakeOrCancel(int row) {
  if (waker_.IsRunning()) {
    waker_.Cancel();
    return;
  }
  const std::optional<std::string> mac = MacAddressOf(row);
  if (!mac) return;
  Start(hosts_[static_cast<std::size_t>(row)], *mac, NameOf(row));
}

void WakeController::WakeOrCancel(const TComputer& host, const std::string& mac,
                                  const QString& name) {
  if (waker_.IsRunning()) {
    waker_.Cancel();
    return;
  }
  Start(host, mac, name);
}

void WakeController::Start(const TComputer& host, const std::string& mac, const QString& name) {
  WakeRequest request;
  request.host = host;
  request.macAddress = mac;
  if (memory_.password) request.password = memory_.password(mac).value_or("");
  request.wait = wait_;
  wakingName_ = name;
  if (!waker_.Start(request, tools_)) {
    status_.ShowHeld(Text(WakeEndText(wakingName_.toStdString(), waker_.End(), wait_)),
                     kResultHeld);
    return;
  }
  // While the wake runs, its line stands; the checks' lines wait.
  status_.ShowHeld("Waking " + wakingName_ + "...");
  UpdateActions();
}

void WakeController::Sent() {
  const WakeResult& sending = waker_.Sending();
  const std::uint32_t address = IPAddressNumber(waker_.Request().host.IPAddress).value_or(0);
  QString text = "Waking " + wakingName_ + ": " +
                 Text(SendingText(address, sending, waker_.Request().port));
  for (const std::string& problem : sending.problems) text += "; " + Text(problem);
  status_.ShowHeld(text + "; waiting for an answer.");
}

void WakeController::Ended() {
  status_.ShowHeld(Text(WakeEndText(wakingName_.toStdString(), waker_.End(), wait_)),
                   kResultHeld);
  UpdateActions();
}
