#pragma once

#include "app/gridadapter.h"
#include "app/messageboxes.h"
#include "model/computer.h"
#include "tools/qtinterpreterprocess.h"
#include "tools/sequencer.h"
#include "tools/transcript.h"

#include <QMainWindow>
#include <QTimer>

#include <memory>
#include <string>

class TfCmd;
class TfHelp;
namespace Ui {
class TfLanterix;
}

/// The main window: owns the host list, the located tools, the check's command sequence
/// and the host grid.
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
  void tiCmdTimer();

  /// The working directory as the interpreter's prompt shows it.
  static std::string CurrentDirectory();

  // State of a program run.
  std::string sDirectory;
  std::string sPingPath;
  std::string sArpPath;
  std::string sNslookupPath;
  std::string sDNSServer;
  bool bStart = true;
  TComputers aComputers;
  /// The network's title from the last successful load (shown beside the heading).
  std::string sTitle;

  Transcript transcript;
  QtInterpreterProcess prCmd;
  QTimer tiCmd;
  /// Holds sCommand, iHost and bRunning of the check.
  CommandSequencer sequencer;

  std::unique_ptr<Ui::TfLanterix> ui;
  GridAdapter grid;

protected:
  void changeEvent(QEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

private:
  void ShowHosts();
  void EndOfSequence();
  void SyncTimer();
  void StepNow();

  MessageBoxes& boxes_;
  TfCmd* fCmd = nullptr;
  TfHelp* fHelp = nullptr;
  bool activating_ = false;
};
