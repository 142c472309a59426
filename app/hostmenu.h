#pragma once

#include <QObject>

#include <functional>
#include <vector>

class QMenu;
class QPoint;
class QTableWidget;

/// The context menu of the grid's host rows, one menu that several parts of the window
/// fill: each adds its entries for the row asked for, in the order they were added.
class HostMenu final : public QObject {
  Q_OBJECT

public:
  /// hostCount tells how many rows hold a host; grid outlives this.
  HostMenu(QTableWidget& grid, std::function<std::size_t()> hostCount);

  /// Adds entries for a grid row (from 0) to the menu.
  using Filler = std::function<void(QMenu& menu, int row)>;
  void AddFiller(Filler filler) { fillers_.push_back(std::move(filler)); }

  /// The menu of the last row asked for.
  QMenu& Menu() { return *menu_; }

private:
  void Show(const QPoint& position);

  QTableWidget& grid_;
  std::function<std::size_t()> hostCount_;
  QMenu* menu_;
  std::vector<Filler> fillers_;
};
