#pragma once

#include "model/computer.h"

#include <QObject>
#include <QString>

#include <string>

class HistoryWindow;
class QAction;
class QMenu;
class QPoint;
class QTableWidget;
class QWidget;

/// Opens the history window from the main window: Network > History (Ctrl+H), and a grid
/// row's context menu "History of NAME", which chooses that host. The window follows the
/// file loaded and reads the history again when a check ends while it is open.
class HistoryOpener final : public QObject {
  Q_OBJECT

public:
  /// hosts, grid and menuAction belong to window and outlive this.
  HistoryOpener(const TComputers& hosts, QTableWidget& grid, QAction& menuAction,
                QWidget& window);

  /// The history file to read; the default one unless a test gives another.
  void SetHistoryPath(std::string path) { historyPath_ = std::move(path); }
  /// A description file was loaded (the hosts given at the start are now its hosts).
  void FileLoaded(const std::string& descriptionFile, const QString& title);
  /// A check ended: an open window shows it.
  void CheckEnded();
  /// Opens (or raises) the window; with a grid row, chooses that row's host.
  void Open(int row = -1);

  /// The window, once opened.
  HistoryWindow* Window() const { return window_; }
  /// The context menu of the last grid row asked for.
  QMenu& ContextMenu() { return *contextMenu_; }

private:
  void ShowContextMenu(const QPoint& position);
  void ShowFile();

  const TComputers& hosts_;
  QTableWidget& grid_;
  QWidget& owner_;
  QMenu* contextMenu_;
  HistoryWindow* window_ = nullptr;
  std::string historyPath_;
  std::string network_;
  QString title_;
};
