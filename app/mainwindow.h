#pragma once

#include "app/gridadapter.h"
#include "app/messageboxes.h"
#include "model/computer.h"
#include "tools/checkengine.h"
#include "tools/commandplan.h"

#include <QMainWindow>

#include <memory>
#include <string>

class TfCmd;
class TfHelp;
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

  std::unique_ptr<Ui::TfLanterix> ui;
  GridAdapter grid;

protected:
  void changeEvent(QEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

private:
  void ShowHosts();
  void ShowResults();
  void ShowOutput();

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
  MessageBoxes& boxes_;
  TfCmd* fCmd = nullptr;
  TfHelp* fHelp = nullptr;
  bool activating_ = false;
};
