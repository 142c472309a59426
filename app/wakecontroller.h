#pragma once

#include "engine/commandplan.h"
#include "engine/hostwaker.h"
#include "model/computer.h"
#include "wake/networkinterface.h"
#include "wake/wakememory.h"

#include <QObject>
#include <QString>

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

class CheckStatusArea;
class HostMenu;
class QAction;
class QMenu;
class QTableWidget;
class QWidget;

/// Waking a host from the main window: a grid row's context menu offers "Wake NAME", the
/// Network menu "Wake selected host" (Ctrl+W), where a MAC address of the host is known
/// from the grid (this check) or the memory (the history). While a wake runs both offer
/// "Cancel waking NAME", as Escape does; the status line tells how it goes and ends.
class WakeController final : public QObject {
  Q_OBJECT

public:
  /// hosts, tools, grid, menuAction, hostMenu and status belong to window and outlive this.
  WakeController(const TComputers& hosts, const ToolPaths& tools, QTableWidget& grid,
                 QAction& menuAction, HostMenu& hostMenu, CheckStatusArea& status,
                 QWidget& window);

  void SetMemory(WakeMemory memory);
  /// How long to wait for an answer: 120 s, unless a test gives another.
  void SetWait(std::chrono::seconds wait) { wait_ = wait; }
  HostWaker& Waker() { return waker_; }
  /// This machine's interfaces, for telling a host behind a router (ListInterfaces).
  void SetInterfaces(std::function<std::vector<NetworkInterface>()> list) {
    interfaces_ = std::move(list);
  }
  /// Offers waking the selected host where its MAC address is known; called again when
  /// what the memory knows may have changed.
  void UpdateActions();
  /// Wakes a card the grid does not list (a stranger's), named name in the status line,
  /// as a grid row's Wake does; cancels the wake in progress instead, if any.
  void WakeOrCancel(const TComputer& host, const std::string& mac, const QString& name);

private:
  void AddToHostMenu(QMenu& menu, int row);
  /// Wakes the host of grid row (from 0), or cancels the wake in progress.
  void WakeOrCancel(int row);
  bool HasHost(int row) const;
  std::optional<std::string> MacAddressOf(int row) const;
  QString NameOf(int row) const;
  /// Why the host of row cannot be woken (no MAC address known, or behind a router), for
  /// the disabled Wake entry's tooltip and status tip; empty when it can.
  QString WhyNoWake(int row) const;
  void Start(const TComputer& host, const std::string& mac, const QString& name);
  void Sent();
  void Ended();

  const TComputers& hosts_;
  const ToolPaths& tools_;
  QTableWidget& grid_;
  QAction& menuAction_;
  CheckStatusArea& status_;
  QAction* escape_;
  HostWaker waker_;
  WakeMemory memory_;
  std::chrono::seconds wait_{120};
  std::function<std::vector<NetworkInterface>()> interfaces_ = ListInterfaces;
  /// The name of the host being woken, for the status line and the menus.
  QString wakingName_;
};
