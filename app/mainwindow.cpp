#include "app/mainwindow.h"

#include "app/designscale.h"
#include "app/errorreport.h"
#include "app/gridlayout.h"
#include "app/checkstatusarea.h"
#include "app/historyopener.h"
#include "app/hostmenu.h"
#include "app/historylook.h"
#include "app/mainwindowkeys.h"
#include "app/networkinfo.h"
#include "app/strangerswindow.h"
#include "app/unsteadyoption.h"
#include "app/wakecontroller.h"
#include "app/windownotifications.h"
#include "app/windowstrangers.h"
#include "app/resultlook.h"
#include "evaluation/checksummary.h"
#include "evaluation/evaluator.h"
#include "vendors/vendors.h"
#include "app/helpwindow.h"
#include "model/networkfile.h"
#include "model/utf8path.h"
#include "app/cmdwindow.h"
#include "engine/toollocator.h"
#include "ui_mainwindow.h"

#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QHeaderView>
#include <QSettings>
#include <QStyle>
#include <QSystemTrayIcon>
#include <QTime>

#include <algorithm>
#include <cmath>

namespace {

const QString kLastFileKey = QStringLiteral("lastFile");
// Commands at once when "Check side by side" is on: every host of a full grid and many
// more, well within the usual limit of 1024 open files.
constexpr int kSideBySideJobs = 128;
const QString kSideBySideKey = QStringLiteral("check/sideBySide");

/// For each grid row whose host's state or presence changed, what it was and until when.
std::vector<QString> ChangeNotes(const std::vector<StateChange>& changes, const QString& now) {
  std::vector<QString> notes;
  for (const StateChange& change : changes) {
    if (change.host >= static_cast<std::size_t>(kGridHostRows)) continue;
    notes.resize(std::max(notes.size(), change.host + 1));
    notes[change.host] =
        QString::fromStdString(StateWithPresence(change.before, change.wasPresent)) + " until " + now;
  }
  return notes;
}

QString FileName(const std::string& path) {
  return QFileInfo(QString::fromStdString(path)).fileName();
}

/// For each grid row, whether its host answered on the local link but not to ping.
std::vector<bool> PresentWithoutPingRows(const HostResults& results) {
  std::vector<bool> rows;
  for (std::size_t n = 0; n < results.size() && n < static_cast<std::size_t>(kGridHostRows); ++n)
    rows.push_back(PresentWithoutPing(results[n]));
  return rows;
}

/// For each grid row, its replies as the State's tooltip gives them and whether it is
/// alive but unsteady (loss at or above threshold).
std::vector<PingLook> PingLooks(const HostResults& results, double threshold) {
  std::vector<PingLook> rows;
  for (std::size_t n = 0; n < results.size() && n < static_cast<std::size_t>(kGridHostRows); ++n) {
    const HostResult& result = results[n];
    rows.push_back({result.replies ? QString::fromStdString(RepliesText(*result.replies))
                                   : QString(),
                    AliveUnsteady(result, threshold)});
  }
  return rows;
}

}  // namespace

TfLanterix::TfLanterix(MessageBoxes& boxes, QWidget* parent)
    : QMainWindow(parent, Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                              Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint),
      ui(std::make_unique<Ui::TfLanterix>()),
      grid(*(ui->setupUi(this), ui->sgNetwork)),
      statusArea_(new CheckStatusArea(ui->centralwidget)),
      boxes_(boxes) {
  boxes_.parent = this;

  QFont heading = ui->StaticText1->font();
  heading.setBold(true);
  heading.setPixelSize(Scaled(20));
  ui->StaticText1->setFont(heading);

  QTableWidget& table = *ui->sgNetwork;
  table.verticalHeader()->hide();
  table.horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  table.verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  table.horizontalHeader()->setSectionsMovable(false);
  table.verticalHeader()->setSectionsMovable(false);
  // Where the grid grows to show its cells whole, the window grows with it and Run stays
  // under the grid's right end.
  const QSize growth = LayOutHostGrid(table);
  ui->btRun->move(ui->btRun->pos() + QPoint(growth.width(), growth.height()));
  for (QLabel* label : {ui->lbTitle, ui->lbHiddenHosts})
    PlaceBeside(*ui->StaticText1, *label, table.x() + table.width());
  // Progress and the last check's outcome in the free space left of Run.
  statusArea_->setObjectName(QStringLiteral("checkStatus"));
  statusArea_->setGeometry(table.x(), ui->btRun->y(), ui->btRun->x() - Scaled(10) - table.x(),
                           ui->btRun->height());

  const int menuHeight = ui->mMenu->sizeHint().height();
  resize(Scaled(975) + growth.width(), Scaled(528) + menuHeight + growth.height());
  move(Scaled(70), Scaled(101));
  SetUpMainWindowKeys(*ui);
  history_ = new WindowHistory(*ui->mOptions, boxes_, this);
  // One context menu for the grid's rows, filled by waking and the history.
  auto* hostMenu = new HostMenu(*ui->sgNetwork, [this] { return aComputers.size(); });
  auto* wake = new WakeController(aComputers, tools_, *ui->sgNetwork, *ui->mNetworkWake,
                                  *hostMenu, *statusArea_, *this);
  wake->SetMemory(history_->WakeLookups());
  connect(history_, &WindowHistory::keepingChanged, wake, &WakeController::UpdateActions);
  historyOpener_ = new HistoryOpener(aComputers, *ui->mNetworkHistory, *hostMenu, *this);
  notifications_ = new WindowNotifications(*ui->mOptions, boxes_, *this);
  notifications_->SetDesktopNotice(
      [this](const QString& title, const QString& text) { return ShowTrayNotice(title, text); });
  connect(notifications_, &WindowNotifications::statusChanged, this, &TfLanterix::ShowCheckStatus);
  unsteady_ = new UnsteadyOption(*ui->mOptions, *this);
  connect(unsteady_, &UnsteadyOption::changed, this, [this] {
    StyleResults();
    ShowCheckStatus();
  });
  strangers_ = new WindowStrangers(*ui->mOptions, *history_, this);
  connect(history_, &WindowHistory::keepingChanged, strangers_, &WindowStrangers::Update);
  connect(strangers_, &WindowStrangers::heard, this, &TfLanterix::AnnounceHeard);
  strangersOpener_ = new StrangersOpener(*ui->mNetworkStrangers, *this);
  strangersOpener_->SetMakerLookup([this](const std::string& mac) {
    return makerOf_ ? makerOf_(mac) : std::nullopt;
  });
  strangersOpener_->SetWaker(
      [wake](const TComputer& host, const std::string& mac, const QString& name) {
        wake->WakeOrCancel(host, mac, name);
      });

  connect(ui->mNetworkNew, &QAction::triggered, this, &TfLanterix::mNetworkNewClick);
  connect(ui->mNetworkExit, &QAction::triggered, this, &TfLanterix::mNetworkExitClick);
  connect(ui->mOptionsConsole, &QAction::triggered, this, &TfLanterix::mOptionsConsoleClick);
  connect(ui->mOptionsRepeat, &QAction::triggered, this, &TfLanterix::mOptionsRepeatClick);
  connect(ui->mOptionsSideBySide, &QAction::triggered, this,
          &TfLanterix::mOptionsSideBySideClick);
  connect(ui->mHelpHelp, &QAction::triggered, this, &TfLanterix::mHelpHelpClick);
  connect(ui->mHelpAbout, &QAction::triggered, this, &TfLanterix::mHelpAboutClick);
  connect(ui->btRun, &QPushButton::clicked, this, &TfLanterix::btRunClick);
  connect(&engine_, &CheckEngine::outputChanged, this, &TfLanterix::ShowOutput);
  connect(&engine_, &CheckEngine::finished, this, &TfLanterix::ShowResults);
  connect(&engine_, &CheckEngine::errorOccurred, this, &TfLanterix::CheckFailed);
  connect(&engine_, &CheckEngine::progressChanged, statusArea_, &CheckStatusArea::ShowProgress);
  repeatTimer_.setSingleShot(true);
  // A repeated round leaves the console as the user left it.
  connect(&repeatTimer_, &QTimer::timeout, this, &TfLanterix::StartCheck);

  FormCreate();
}

TfLanterix::~TfLanterix() {
  // The engine's last signals must not reach a window that is going away.
  QObject::disconnect(&engine_, nullptr, this, nullptr);
}

void TfLanterix::FormCreate() {
  sDirectory = CurrentDirectory();
  makerOf_ = [](const std::string& mac) { return VendorDirectory::Installed().Describe(mac); };
  toolFolders_ = ToolSearchFolders();
  aComputers.clear();
  bStart = true;
}

std::string TfLanterix::CurrentDirectory() {
  return QDir::toNativeSeparators(QDir::currentPath()).toStdString();
}

void TfLanterix::changeEvent(QEvent* event) {
  QMainWindow::changeEvent(event);
  // The tools are located once the window is up, not while it is being activated.
  if (event->type() == QEvent::ActivationChange && isActiveWindow() && bStart)
    QMetaObject::invokeMethod(this, &TfLanterix::FormActivate, Qt::QueuedConnection);
}

void TfLanterix::FormActivate() {
  // Message boxes below run their own event loop, which may activate the window again.
  if (!bStart || activating_) return;
  activating_ = true;
  Guarded(boxes_, [this] {
    tools_.ping = FindWindowsCommand("ping", boxes_, toolFolders_);
    if (tools_.ping.empty()) {
      ui->btRun->setEnabled(false);
    } else {
      tools_.arp = FindWindowsCommand("arp", boxes_, toolFolders_);
      tools_.nslookup = FindWindowsCommand("nslookup", boxes_, toolFolders_);
    }
  });
  bStart = false;
  activating_ = false;
  notifications_->SetHistoryFile(history_->KeptPath());
  notifications_->SendWaiting();
}

void TfLanterix::mNetworkNewClick() {
  const std::optional<std::string> fileName =
      boxes_.OpenFileName(this, "Open network description file", sDirectory,
                          "Network description file (*.nwd)");
  if (fileName) LoadFile(*fileName);
}

bool TfLanterix::LoadFile(const std::string& fileName) {
  // The host list is replaced: the results of a check still running would belong to the
  // old list, and a repeated check would compare different files.
  engine_.Stop("*** The check was stopped: another description file was loaded.");
  repeatTimer_.stop();
  DimResults(*ui->sgNetwork, false);
  statusArea_->Release();
  statusArea_->ShowStatus(QString());
  statusLine_ = {};
  lastResults_.clear();
  lastChangeNotes_.clear();
  std::string title;
  std::string errorText;
  sDNSServer.clear();
  aComputers.clear();
  bool loaded = false;
  Guarded(boxes_, [&] {
    ReadNetworkFile(fileName, title, sDNSServer, aComputers, errorText, boxes_);
    if (!errorText.empty()) {
      ui->btRun->setEnabled(false);
      return;
    }
    sDirectory = FolderOfFile(fileName, CurrentDirectory());
    sTitle = title;
    macReadAt_.clear();
    ShowHosts();
    historyOpener_->FileLoaded(fileName, QString::fromStdString(title));
    strangersOpener_->FileLoaded(fileName, QString::fromStdString(title));
    history_->SetDescriptionFile(fileName);
    ui->btRun->setEnabled(bStart || !tools_.ping.empty());
    loaded = true;
  });
  if (!loaded) {
    // The box has told what is wrong with the file; the line under the grid tells what the
    // grid shows meanwhile.
    QString said = FileName(fileName) + " could not be loaded";
    if (!loadedFile_.empty())
      said += "; the grid still shows " + FileName(loadedFile_) + ", loaded before";
    statusArea_->ShowStatus(said + ".");
    return false;
  }
  loadedFile_ = fileName;
  if (settings_) settings_->setValue(kLastFileKey, QString::fromStdString(fileName));
  // While the repetition is on, it goes on with the new file at once.
  if (ui->mOptionsRepeat->isChecked() && ui->btRun->isEnabled()) StartCheckForUser();
  return true;
}

void TfLanterix::SetHistoryFile(std::optional<std::string> path) {
  if (path) {
    historyOpener_->SetHistoryPath(*path);
    strangersOpener_->SetHistoryPath(*path);
  }
  history_->SetFile(std::move(path));
  strangers_->Update();
}

void TfLanterix::OpenAtStart(const std::optional<std::string>& commandLineFile) {
  if (commandLineFile) {
    LoadFile(QFileInfo(QString::fromStdString(*commandLineFile)).absoluteFilePath().toStdString());
    return;
  }
  const QString last = settings_ ? settings_->value(kLastFileKey).toString() : QString();
  if (last.isEmpty()) return;
  const QString name = FileName(last.toStdString());
  if (!QFileInfo(last).isFile()) {
    statusArea_->ShowStatus(name + ", the file loaded last, is no longer there.");
    return;
  }
  if (LoadFile(last.toStdString()))
    statusArea_->ShowStatus("Reopened " + name + ", the file loaded last.");
}

void TfLanterix::ShowHosts() {
  for (int row = 1; row <= kGridHostRows; ++row) {
    for (int column = 0; column < kGridColumns; ++column) grid.SetCell(column, row, "");
    if (row > static_cast<int>(aComputers.size())) continue;
    const TComputer& host = aComputers[row - 1];
    if (row == 1 || host.Name != aComputers[row - 2].Name) grid.SetCell(ColName, row, host.Name);
    grid.SetCell(ColDescription, row, host.Description);
    grid.SetCell(ColIPAddress, row, host.IPAddress);
    grid.SetCell(ColState, row, host.State);
  }
  StyleStates(*ui->sgNetwork);
  const QString title = QString::fromStdString(sTitle);
  ui->StaticText1->setToolTip(title);
  ShowElided(*ui->lbTitle, title);
  ShowElided(*ui->lbHiddenHosts, QString::fromStdString(HiddenHostsNotice(aComputers.size())));
}

void TfLanterix::mNetworkExitClick() {
  close();
}

void TfLanterix::closeEvent(QCloseEvent* event) {
  repeatTimer_.stop();
  engine_.Stop();
  if (fCmd) fCmd->close();
  if (fHelp) fHelp->close();
  event->accept();
}

void TfLanterix::mOptionsConsoleClick() {
  // A checkable action already inverted its check mark. Turned on again, the console
  // comes up at the next check, repeated or not.
  if (ui->mOptionsConsole->isChecked()) consoleDue_ = true;
}

void TfLanterix::mOptionsRepeatClick() {
  // Turned on, the repetition starts with a check at once, every time; the check running
  // now, if any, counts as its first.
  if (ui->mOptionsRepeat->isChecked()) {
    if (!engine_.IsRunning() && ui->btRun->isEnabled()) StartCheckForUser();
  } else {
    repeatTimer_.stop();
    ShowCheckStatus();
  }
}

void TfLanterix::SetSettings(QSettings* settings) {
  settings_ = settings;
  history_->SetSettings(settings);
  // Off at the first start.
  ui->mOptionsSideBySide->setChecked(settings_ && settings_->value(kSideBySideKey, false).toBool());
  history_->SetSettings(settings);
  unsteady_->SetSettings(settings);
  strangers_->SetSettings(settings);
}

void TfLanterix::mOptionsSideBySideClick() {
  // Remembered for the next start; the next check runs the new way.
  if (settings_) settings_->setValue(kSideBySideKey, ui->mOptionsSideBySide->isChecked());
}

void TfLanterix::mHelpHelpClick() {
  if (!fHelp) return;
  if (fHelp->isVisible()) {
    fHelp->close();
  } else {
    fHelp->show();
    fHelp->raise();
    fHelp->activateWindow();
  }
}

void TfLanterix::mHelpAboutClick() {
  boxes_.Show(MessageKind::Information, "About \"Lanterix\"",
              "Network tool:\r\nShow computers actually present on the network.\r\n\r\n"
              "Version 1.0, February 2022.");
}

void TfLanterix::btRunClick() {
  StartCheckForUser();
}

void TfLanterix::StartCheckForUser() {
  // The user acts: a held line (a wake's result) has been read.
  statusArea_->Release();
  if (aComputers.empty()) {
    // Nothing to check; say what would give Run something to do.
    statusArea_->ShowStatus(
        QStringLiteral("Load a network description file first: Network > New."));
    return;
  }
  consoleDue_ = true;
  StartCheck();
}

void TfLanterix::StartCheck() {
  repeatTimer_.stop();
  Guarded(boxes_, [this] {
    CheckEngine::Settings settings;
    // Side by side, the transcript still holds the commands in plan order, so the console
    // and every result read as one command after another.
    settings.jobs = ui->mOptionsSideBySide->isChecked() ? kSideBySideJobs : 1;
    if (!engine_.Start(aComputers, tools_, sDNSServer, settings)) return;
    sinceCheckBegan_.start();
    // The grid keeps the last results, dimmed, until the new ones are written.
    DimResults(*ui->sgNetwork, true);
    if (fCmd && ui->mOptionsConsole->isChecked() && consoleDue_) fCmd->OpenBeside(*this);
    consoleDue_ = false;
  });
}

void TfLanterix::ShowOutput() {
  if (fCmd) fCmd->ShowTranscript(engine_.transcript());
}

void TfLanterix::ShowResults() {
  const HostResults& results = engine_.Results();
  WriteResults(results, grid);
  DimResults(*ui->sgNetwork, false);

  // A state that differs from the last check of this file is bold until the next check.
  lastCheckEnded_ = QDateTime::currentDateTime();
  const QString now = lastCheckEnded_.time().toString(QStringLiteral("HH:mm:ss"));
  macReadAt_.resize(std::min(results.size(), static_cast<std::size_t>(kGridHostRows)));
  for (std::size_t n = 0; n < macReadAt_.size(); ++n) {
    if (results[n].macAddress) macReadAt_[n] = lastCheckEnded_;
  }
  std::vector<StateChange> changes;
  if (lastResults_.size() == results.size()) changes = StateChanges(lastResults_, results);
  lastResults_ = results;
  lastChangeNotes_ = ChangeNotes(changes, now);
  StyleResults();
  ShowMacCells();
  const auto started = std::chrono::system_clock::now() -
                       std::chrono::milliseconds(sinceCheckBegan_.elapsed());
  history_->SetUnsteadyLoss(unsteady_->Threshold());
  notifications_->SetHistoryFile(history_->KeptPath());
  const std::optional<std::vector<HostChange>> announced =
      history_->Record(loadedFile_, aComputers, results, started,
                       notifications_->Letters(sTitle, sDNSServer, started));
  ShowMemories(*ui->sgNetwork, aComputers, history_->Memories(), QDateTime::currentDateTime());

  const CheckSummary summary = Summarize(aComputers, results, tools_, sDNSServer);
  statusLine_.checked = "Checked at " + now.toStdString() + ": " + CountsText(summary);
  statusLine_.notes = summary.notes;
  if (const std::string note = strangers_->TakeListeningNote(); !note.empty())
    statusLine_.notes.push_back(note);
  if (ui->mOptionsRepeat->isChecked()) ScheduleRepeat();
  historyOpener_->CheckEnded();

  const auto showAnnounced = [this](const std::vector<HostChange>& changes) {
    statusLine_.comingsAndGoings = StatusChangesOf(changes);
    statusLine_.newDevices = NewDevicesOf(changes);
    statusLine_.moved = MovesOf(changes);
    ShowCheckStatus();
  };
  if (!announced) {
    // Without a history, the comings and goings of the grid, untrusted.
    showAnnounced({});
    AnnounceChanges(QString::fromStdString(ComingsAndGoings(aComputers, changes)));
    strangersOpener_->Changed();
    return;
  }
  showAnnounced(*announced);
  // What the watch for strangers saw during the check (the devices it announces new and
  // the hosts that moved) joins the comings and goings, once the names it asks are in:
  // one message and one notice for the whole check.
  strangers_->Record(
      loadedFile_, aComputers, std::chrono::milliseconds(sinceCheckBegan_.elapsed()), started,
      makerOf_, sDNSServer, notifications_->Letters(sTitle, sDNSServer, started),
      [this, showAnnounced, announced = *announced, started, title = sTitle,
       dnsServer = sDNSServer, repeated = ui->mOptionsRepeat->isChecked()](
          std::optional<std::vector<HostChange>> strangers) mutable {
        if (strangers) announced.insert(announced.end(), strangers->begin(), strangers->end());
        notifications_->Announce(announced, title, dnsServer, started, repeated);
        AnnounceChanges(ComingsAndGoingsNotice(announced));
        showAnnounced(announced);
        strangersOpener_->Changed();
      });
}

void TfLanterix::AnnounceHeard() {
  // During a check, what is heard waits for its end.
  if (engine_.IsRunning() || loadedFile_.empty()) return;
  const auto now = std::chrono::system_clock::now();
  strangers_->Record(loadedFile_, aComputers, std::chrono::milliseconds(0), now, makerOf_,
                     sDNSServer, notifications_->Letters(sTitle, sDNSServer, now),
                     [this, now, title = sTitle, dnsServer = sDNSServer,
                      repeated = ui->mOptionsRepeat->isChecked()](
                         std::optional<std::vector<HostChange>> announced) {
                       if (announced && !announced->empty()) {
                         statusLine_.newDevices = NewDevicesOf(*announced);
                         statusLine_.moved = MovesOf(*announced);
                         notifications_->Announce(*announced, title, dnsServer, now, repeated);
                         AnnounceChanges(ComingsAndGoingsNotice(*announced));
                         ShowCheckStatus();
                       }
                       strangersOpener_->Changed();
                     });
}

void TfLanterix::ShowMacCells() {
  ShowRememberedMacs(*ui->sgNetwork, macReadAt_, lastCheckEnded_);
  ShowMakers(*ui->sgNetwork, makerOf_);
}

void TfLanterix::ScheduleRepeat() {
  // The next check begins a minute after the last one began, at once when that is past.
  const auto elapsed = std::chrono::milliseconds(sinceCheckBegan_.elapsed());
  const auto wait = std::max(repeatInterval_ - elapsed, std::chrono::milliseconds(0));
  repeatTimer_.start(wait);
  statusLine_.nextCheckAt = QTime::currentTime()
                                .addMSecs(static_cast<int>(wait.count()))
                                .toString(QStringLiteral("HH:mm:ss"))
                                .toStdString();
}

void TfLanterix::StyleResults() {
  const double threshold = unsteady_->Threshold();
  StyleStates(*ui->sgNetwork, lastChangeNotes_, PresentWithoutPingRows(lastResults_),
              PingLooks(lastResults_, threshold));
  const auto unsteady = std::count_if(lastResults_.begin(), lastResults_.end(),
                                      [&](const HostResult& r) { return AliveUnsteady(r, threshold); });
  statusLine_.unsteady = unsteady == 0 ? std::string()
                                       : std::to_string(unsteady) + " alive, unsteady (" +
                                             std::to_string(std::lround(threshold * 100)) +
                                             " % loss or more)";
}

void TfLanterix::ShowCheckStatus() {
  // While a check runs, its progress has the place.
  if (engine_.IsRunning()) return;
  StatusLine line = statusLine_;
  if (!repeatTimer_.isActive()) line.nextCheckAt.clear();
  line.notifications = notifications_->Status().toStdString();
  // Before any check, a line of its own (a file reopened, ...) stays unless the
  // notifications have something to say.
  if (line.checked.empty() && line.notifications.empty()) return;
  statusArea_->ShowStatus(QString::fromStdString(ComposeStatusLine(line)));
}

void TfLanterix::AnnounceChanges(const QString& notice) {
  if (notice.isEmpty()) return;
  lastChangeNotice_ = notice;
  ShowTrayNotice("Lanterix: " + QString::fromStdString(sTitle), notice);
}

bool TfLanterix::ShowTrayNotice(const QString& title, const QString& text) {
  if (!QSystemTrayIcon::isSystemTrayAvailable()) return false;
  if (!tray_) {
    const QIcon icon =
        windowIcon().isNull() ? style()->standardIcon(QStyle::SP_ComputerIcon) : windowIcon();
    tray_ = new QSystemTrayIcon(icon, this);
    tray_->setToolTip(QStringLiteral("Lanterix"));
    tray_->show();
  }
  tray_->showMessage(title, text);
  return true;
}

void TfLanterix::CheckFailed(const QString& message) {
  ReportError(boxes_, message.toStdString());
  // The engine gives up after a few failed starts in a row; the check has then ended.
  if (!engine_.IsRunning()) {
    DimResults(*ui->sgNetwork, false);
    ShowMacCells();
    statusArea_->ShowStatus("Check ended: " + message);
  }
}
