#pragma once

#include "app/gridadapter.h"
#include "app/messageboxes.h"
#include "app/statusline.h"
#include "model/computer.h"
#include "engine/checkengine.h"
#include "engine/commandplan.h"

#include "evaluation/hostresult.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QMainWindow>
#include <QTimer>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class CheckStatusArea;
class HistoryOpener;
class StrangersOpener;
class WindowStrangers;
class QSettings;
class QSystemTrayIcon;
class TfCmd;
class TfHelp;
class WindowHistory;
class WindowNotifications;
class UnsteadyOption;
namespace Ui {
class TfLanterix;
}

/// The main window: owns the host list, the located tools, the host grid and the check
/// engine that runs its checks.
class TfLanterix final : public QMainWindow {
  Q_OBJECT

public:
  /// boxes shows every dialog; the window keeps a reference.
  explicit TfLanterix(MessageBoxes& boxes, QWidget* parent = nullptr);
  ~TfLanterix() override;

  /// The console and help windows, created after the main window.
  void SetConsoleWindow(TfCmd* console) { fCmd = console; }
  void SetHelpWindow(TfHelp* help) { fHelp = help; }

  // Handlers.
  void FormCreate();
  void FormActivate();
  void mNetworkNewClick();
  void mNetworkExitClick();
  void mOptionsConsoleClick();
  void mOptionsRepeatClick();
  void mOptionsSideBySideClick();
  void mHelpHelpClick();
  void mHelpAboutClick();
  void btRunClick();

  /// The working directory as the interpreter's prompt shows it.
  static std::string CurrentDirectory();

  /// What a program run has found and loaded so far.
  const ToolPaths& LocatedTools() const { return tools_; }
  const TComputers& Hosts() const { return aComputers; }
  const std::string& DnsServer() const { return sDNSServer; }
  /// The folder the open dialog offers next.
  const std::string& Directory() const { return sDirectory; }
  /// True until the first activation has located the tools.
  bool ToolsPending() const { return bStart; }
  /// The engine that runs this window's checks.
  CheckEngine& Engine() { return engine_; }
  const CheckEngine& Engine() const { return engine_; }
  /// Folders the first activation searches for the tools after the working directory:
  /// the platform's, unless a test gives others.
  void SetToolFolders(std::vector<std::string> folders) { toolFolders_ = std::move(folders); }
  /// How long after a check began the next one starts while "Repeat check every minute"
  /// is on: a minute, unless a test gives another.
  void SetRepeatInterval(std::chrono::milliseconds interval) { repeatInterval_ = interval; }
  /// Who made a network card, from its MAC address: the IEEE lists installed on this
  /// system (read the first time a MAC address is shown), unless a test gives its own.
  using MakerLookup = std::function<std::optional<std::string>(const std::string& mac)>;
  void SetMakerLookup(MakerLookup makerOf) { makerOf_ = std::move(makerOf); }
  /// The last notice of hosts that came or went (shown where the desktop has a tray).
  const QString& LastChangeNotice() const { return lastChangeNotice_; }
  /// Where the window remembers the last file loaded, to reopen it at the next start, and
  /// whether it checks side by side; without settings it remembers nothing.
  void SetSettings(QSettings* settings);
  /// Where Options > Keep a history records the checks; without a file nothing is
  /// recorded.
  void SetHistoryFile(std::optional<std::string> path);
  /// At start: loads the file named on the command line, or else reopens the file loaded
  /// last, and says so in the status line.
  void OpenAtStart(const std::optional<std::string>& commandLineFile);
  /// Loads a description file, as New does once a file is chosen; true when it was
  /// accepted.
  bool LoadFile(const std::string& fileName);
  /// The history window's opener (Network > History, a row's "History of NAME").
  HistoryOpener& HistoryWindowOpener() { return *historyOpener_; }
  /// The strangers window's opener (Network > Strangers).
  StrangersOpener& StrangersWindowOpener() { return *strangersOpener_; }
  /// Options > Watch for strangers and the watch it runs.
  WindowStrangers& Strangers() { return *strangers_; }
  /// Where the changes go besides the tray notice (Options > Notifications...).
  WindowNotifications& Notifications() { return *notifications_; }

protected:
  void changeEvent(QEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

private:
  std::unique_ptr<Ui::TfLanterix> ui;
  GridAdapter grid;

  void ShowHosts();
  void StartCheck();
  /// A check the user asked for (Run, the repetition turned on, a file loaded while it is
  /// on): it brings up the console, where a repeated round leaves it as the user left it.
  void StartCheckForUser();
  void ShowCheckStatus();
  void ShowResults();
  /// Tints the State cells after the last results, their change notes and the unsteady
  /// threshold, and counts the unsteady hosts for the status line.
  void StyleResults();
  void ShowOutput();
  void CheckFailed(const QString& message);
  /// The MAC column's look: addresses of earlier checks remembered, makers in tooltips.
  void ShowMacCells();
  void ScheduleRepeat();
  void AnnounceChanges(const QString& notice);
  /// Between the checks: records what the watch for strangers heard and tells of the
  /// devices it announces, as after a check.
  void AnnounceHeard();
  /// Shows a notice where the desktop has a system tray; false where it has none.
  bool ShowTrayNotice(const QString& title, const QString& text);

  // State of a program run.
  std::string sDirectory;
  ToolPaths tools_;  // the located ping, arp and nslookup
  std::vector<std::string> toolFolders_;
  std::string sDNSServer;
  bool bStart = true;
  TComputers aComputers;
  /// The network's title from the last successful load (shown beside the heading).
  std::string sTitle;

  CheckEngine engine_;
  CheckStatusArea* statusArea_;
  HistoryOpener* historyOpener_;
  StrangersOpener* strangersOpener_;
  QTimer repeatTimer_;
  std::chrono::milliseconds repeatInterval_{std::chrono::minutes(1)};
  QElapsedTimer sinceCheckBegan_;
  /// The status line after the last check, in its parts.
  StatusLine statusLine_;
  bool consoleDue_ = false;  // the next check brings up the console
  QSettings* settings_ = nullptr;
  /// The results of the last finished check of the loaded file; empty after a load.
  HostResults lastResults_;
  /// When the last check ended, and for each grid row when the check that read the MAC
  /// address its cell shows ended.
  QDateTime lastCheckEnded_;
  std::vector<QDateTime> macReadAt_;
  /// What the rows of the last check's changed hosts were before it.
  std::vector<QString> lastChangeNotes_;
  UnsteadyOption* unsteady_ = nullptr;
  QString lastChangeNotice_;
  /// The loaded description file, as the history knows its network.
  std::string loadedFile_;
  WindowHistory* history_ = nullptr;
  WindowStrangers* strangers_ = nullptr;
  WindowNotifications* notifications_ = nullptr;
  MakerLookup makerOf_;
  QSystemTrayIcon* tray_ = nullptr;
  MessageBoxes& boxes_;
  TfCmd* fCmd = nullptr;
  TfHelp* fHelp = nullptr;
  bool activating_ = false;
};
