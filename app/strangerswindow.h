#pragma once

#include "engine/strangerwatch.h"
#include "history/historyrecords.h"
#include "model/computer.h"

#include <QObject>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>
#include <string>
#include <vector>

class QAction;
class QLabel;
class QMenu;
class QPushButton;
class QTableWidget;

/// The devices the watch for strangers has seen on the local links of the loaded file's
/// network, one row each: its addresses (latest first), MAC address, maker, DNS name,
/// first and last seen, whether its MAC address is randomised, and whether it was
/// acknowledged (with the note). Every column sorts. A row's context menu acknowledges the
/// device, copies it as a line for the description file (which the window never writes)
/// and wakes it. Close and Escape close it. It reads the history when given a file and
/// when Refresh is called (after each check), never on its own.
class StrangersWindow final : public QWidget {
  Q_OBJECT

public:
  enum Column { kAddresses, kMacAddress, kMaker, kDnsName, kFirstSeen, kLastSeen, kRandomised,
                kAcknowledged, kColumns };

  explicit StrangersWindow(QWidget* parent = nullptr);

  /// Shows the strangers of network (as NetworkOfFile names a description file) from the
  /// history at historyPath.
  void SetNetwork(std::string historyPath, std::string network, const QString& title);
  /// Reads the history again.
  void Refresh();
  void SetMakerLookup(CardMaker makerOf) { makerOf_ = std::move(makerOf); }
  /// Asks for the note of an acknowledgement, offering the note given before (a dialog,
  /// unless a test answers); none: cancelled.
  using NoteAsker = std::function<std::optional<QString>(QWidget& parent, const QString& device,
                                                         const QString& before)>;
  void SetNoteAsker(NoteAsker ask) { askNote_ = std::move(ask); }
  /// Wakes a card at an address, named name in the status line (the main window's wake).
  using Waker = std::function<void(const TComputer& host, const std::string& mac, const QString& name)>;
  void SetWaker(Waker wake) { wake_ = std::move(wake); }

  QTableWidget& Table() { return *table_; }
  /// Adds the context menu's entries for a table row (from 0, as sorted now).
  void FillMenu(QMenu& menu, int row);

private:
  const StrangerMemory* DeviceOf(int row) const;
  void Acknowledge(const StrangerMemory& device);
  void CopyLine(const StrangerMemory& device) const;
  void ShowNote(const QString& text);

  std::string historyPath_;
  std::string network_;
  std::vector<StrangerMemory> devices_;
  CardMaker makerOf_;
  NoteAsker askNote_;
  Waker wake_;
  QLabel* note_;
  QTableWidget* table_;
  QPushButton* close_;
};

/// The address a stranger is offered at for the file and for a wake: its latest IPv4
/// address; empty when it was seen at IPv6 addresses only.
std::string StrangerIpv4Address(const StrangerMemory& device);

/// A stranger as a line for the description file: a name to change (the first label of its
/// DNS name, else "device-" and its MAC address's last three bytes), its latest IPv4
/// address, and as description its maker where known and its MAC address.
std::string StrangerFileLine(const StrangerMemory& device, const std::string& maker);

/// Opens the strangers window from the main window: Network > Strangers (Ctrl+D). The
/// window follows the file loaded and reads the history again when a check ends while it
/// is open.
class StrangersOpener final : public QObject {
  Q_OBJECT

public:
  /// menuAction belongs to window and outlives this.
  StrangersOpener(QAction& menuAction, QWidget& window);

  void SetHistoryPath(std::string path) { historyPath_ = std::move(path); }
  void SetMakerLookup(CardMaker makerOf);
  void SetWaker(StrangersWindow::Waker wake);
  void FileLoaded(const std::string& descriptionFile, const QString& title);
  /// A check ended or the watch recorded something: an open window shows it.
  void Changed();
  /// Opens (or raises) the window.
  void Open();
  /// The window, once opened.
  StrangersWindow* Window() const { return window_; }

private:
  void ShowFile();

  QWidget& owner_;
  StrangersWindow* window_ = nullptr;
  std::string historyPath_;
  std::string network_;
  QString title_;
  CardMaker makerOf_;
  StrangersWindow::Waker wake_;
};
