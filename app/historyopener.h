#pragma once

#include "model/computer.h"

#include <QObject>
#include <QString>

#include <string>

class HistoryWindow;
class HostMenu;
class QAction;
class QMenu;
class QWidget;

/// Opens the history window from the main window: Network > History (Ctrl+H), and a grid
/// row's context menu "History of NAME", which chooses that host. The window follows the
/// file loaded and reads the history again when a check ends while it is open.
class HistoryOpener final : public QObject {
  Q_OBJECT

public:
  /// hosts, menuAction and hostMenu belong to window and outlive this.
  HistoryOpener(const TComputers& hosts, QAction& menuAction, HostMenu& hostMenu,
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

private:
  void AddToHostMenu(QMenu& menu, int row);
  void ShowFile();

  const TComputers& hosts_;
  QWidget& owner_;
  HistoryWindow* window_ = nullptr;
  std::string historyPath_;
  std::string network_;
  QString title_;
};
