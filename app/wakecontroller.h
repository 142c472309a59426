#pragma once

#include "engine/commandplan.h"
#include "engine/hostwaker.h"
#include "model/computer.h"
#include "wake/wakememory.h"

#include <QObject>
#include <QString>

#include <chrono>
#include <optional>
#include <string>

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
  /// Offers waking the selected host where its MAC address is known; called again when
  /// what the memory knows may have changed.
  void UpdateActions();

private:
  void AddToHostMenu(QMenu& menu, int row);
  /// Wakes the host of grid row (from 0), or cancels the wake in progress.
  void WakeOrCancel(int row);
  bool HasHost(int row) const;
  std::optional<std::string> MacAddressOf(int row) const;
  QString NameOf(int row) const;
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
  /// The name of the host being woken, for the status line and the menus.
  QString wakingName_;
};
