// The window at a glance: progress while a check runs, the last check's outcome and why a
// column stayed empty, coloured states, hosts present on the local link without answering
// ping, the card makers, the dimmed grid during a check, the repeated check that marks
// what changed, and the check side by side. Checks run through scripted interpreters,
// whose tools answer as the test says, and scripted evidence of the local link.
#include "app/checkstatusarea.h"
#include "app/mainwindow.h"
#include "app/resultlook.h"
#include "app/statelook.h"
#include "app/unsteadyoption.h"
#include "vendors/vendors.h"
#include "testsupport.h"
#include "app/cmdwindow.h"
#include "engine/fakeinterpreter.h"
#include "engine/toolanswers.h"
#include "engine/toollocator.h"
#include "windowparts.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QProgressBar>
#include <QRegularExpression>
#include <QTableWidget>
#include <QTime>

#include <QSettings>

#include <map>

namespace {

/// Says that the hosts whose addresses are in `answered` answered on the local link.
class ScriptedLinkEvidence final : public ILinkEvidence {
public:
  explicit ScriptedLinkEvidence(const std::set<std::string>& answered) : answered_(answered) {}
  void Begin(const TComputers& hosts) override { hosts_ = hosts; }
  std::vector<bool> End() override {
    std::vector<bool> evidence;
    for (const TComputer& host : hosts_) evidence.push_back(answered_.count(host.IPAddress) > 0);
    return evidence;
  }

private:
  const std::set<std::string>& answered_;
  TComputers hosts_;
};

class GlanceTest : public testing::Test {
protected:
  GlanceTest() {
    fake.cwd = InterpreterText(WorkingDirectory());
    fake.readableAtOnce = true;
    fake.respond = [this](const std::string& line) { return Answer(line); };
    window.Engine().SetProcessFactory([this] { return fake.NewProcess(); });
    window.Engine().SetLinkEvidence(std::make_unique<ScriptedLinkEvidence>(onLink));
    window.SetMakerLookup([this](const std::string& mac) { return makers.Describe(mac); });
    window.SetConsoleWindow(&console);
    Child<QAction>(window, "mOptionsConsole")->setChecked(false);
    QObject::connect(&window.Engine(), &CheckEngine::finished, [this] { ++finishedChecks; });
  }

  /// What the scripted tools print, after the Windows tools: a host in `answering`
  /// replies, others time out; arp lists the MAC addresses in `macs`; every address has
  /// a name.
  std::string Answer(const std::string& line) {
    const std::string address = LastArgument(line);
    if (line.find("ping.exe") != std::string::npos) {
      if (const auto own = pingText.find(address); own != pingText.end()) return own->second;
      return PingAnswer(address, answering.count(address));
    }
    if (line.find("arp.exe") != std::string::npos) return ArpAnswer(macs);
    return "Server:  UnKnown\r\nAddress:  10.0.0.1\r\n\r\nName:    name-of-" + address + "\r\n";
  }

  void Load(std::size_t hosts, const std::string& dns = "10.0.0.1") {
    std::string text = "Glance network\nDNS=" + dns + "\n";
    for (std::size_t n = 1; n <= hosts; ++n) {
      std::string line = "host" + std::to_string(n);
      line.resize(16, ' ');
      text += line + "10.0.0." + std::to_string(n) + "\n";
    }
    boxes.fileToOpen = folder.Write("glance.nwd", text);
    window.mNetworkNewClick();
  }
  bool RunCheck() {
    const int before = finishedChecks;
    window.btRunClick();
    return WaitUntil([&] { return finishedChecks > before; });
  }
  QTableWidgetItem& Item(int column, int row) { return *Child<QTableWidget>(window, "sgNetwork")->item(row - 1, column); }
  CheckStatusArea& Status() { return *window.findChild<CheckStatusArea*>("checkStatus"); }

  TempFolder folder;
  RecordingBoxes boxes;
  TfLanterix window{boxes};
  TfCmd console;
  FakeInterpreters fake;
  VendorDirectory makers =
      VendorDirectory::Load(std::string(LANTERIX_SOURCE_DIR) + "/tests/vendors/data/ieee");
  std::set<std::string> answering = {"10.0.0.1"};
  std::set<std::string> onLink;  // answered on the local link
  std::map<std::string, std::string> macs;
  std::map<std::string, std::string> pingText;  // ping's output for an address, if not the usual
  int finishedChecks = 0;
};

TEST_F(GlanceTest, ProgressWhileACheckRunsThenTheOutcome) {
  window.FormActivate();
  Load(2);
  fake.autoRespond = false;  // the first ping hangs until the test answers it
  window.btRunClick();
  QProgressBar& bar = Status().ProgressBar();
  ASSERT_TRUE(WaitUntil([&] { return bar.isVisibleTo(&window); }));
  EXPECT_FALSE(Status().StatusLine().isVisibleTo(&window));
  EXPECT_EQ(bar.value(), 0);
  EXPECT_EQ(bar.maximum(), 5);  // two pings, arp, two lookups
  EXPECT_EQ(bar.toolTip(), "ping 10.0.0.1");
  EXPECT_EQ(bar.accessibleDescription(), "ping 10.0.0.1");

  ASSERT_TRUE(WaitUntil([&] { return !fake.written.empty(); }));
  fake.autoRespond = true;
  const std::string line = fake.written[0].bytes;
  fake.interpreters[0]->pending.push_back(line + Answer(line.substr(0, line.size() - 2)) +
                                          "\r\n" + fake.Prompt());
  ASSERT_TRUE(WaitUntil([&] { return finishedChecks == 1; }));
  EXPECT_FALSE(bar.isVisibleTo(&window));
  const QString status = Status().StatusLine().text();
  EXPECT_TRUE(QRegularExpression(R"(^Checked at \d\d:\d\d:\d\d: 1 alive, 1 dead\.$)")
                  .match(status)
                  .hasMatch())
      << status.toStdString();
}

TEST_F(GlanceTest, TheStatusSaysWhyAColumnStayedEmpty) {
  window.FormActivate();
  Load(2, "10.0.0.2");  // a DNS server that does not answer
  ASSERT_TRUE(RunCheck());
  EXPECT_TRUE(Status().StatusLine().text().endsWith(
      " DNS names not read: the DNS server 10.0.0.2 did not answer."))
      << Status().StatusLine().text().toStdString();
  EXPECT_EQ(Item(ColDNSName, 1).text(), "");

  // arp missing: the first activation of a window that finds only ping.
  TempFolder pingOnly;
  std::filesystem::create_symlink(std::filesystem::path(window.LocatedTools().ping),
                                  pingOnly.path() / "ping.exe");
  TfLanterix second{boxes};
  second.Engine().SetProcessFactory([this] { return fake.NewProcess(); });
  second.SetToolFolders({pingOnly.path().string()});
  second.FormActivate();
  ASSERT_TRUE(second.LocatedTools().arp.empty());
  boxes.fileToOpen = folder.Write("two.nwd", "Two\nDNS=10.0.0.1\nhost1           10.0.0.1\n");
  second.mNetworkNewClick();
  second.btRunClick();
  ASSERT_TRUE(second.Engine().WaitForEnd(std::chrono::seconds(20)));
  const QString status = second.findChild<CheckStatusArea*>("checkStatus")->StatusLine().text();
  EXPECT_TRUE(status.endsWith(" MAC addresses and DNS names not read: arp was not found."))
      << status.toStdString();
}

TEST_F(GlanceTest, ResultsAreDimmedWhileTheNextCheckRuns) {
  window.FormActivate();
  macs = {{"10.0.0.1", "0c-1a-2b-00-00-01"}};
  Load(2);
  ASSERT_TRUE(RunCheck());
  const QColor dimmed = DimmedText(Child<QTableWidget>(window, "sgNetwork")->palette());
  EXPECT_EQ(Item(ColState, 1).foreground().style(), Qt::NoBrush);

  fake.autoRespond = false;
  window.btRunClick();
  for (const int column : {ColMACAddress, ColDNSName, ColState})
    EXPECT_EQ(Item(column, 1).foreground().color(), dimmed) << column;
  EXPECT_EQ(Item(ColState, 1).text(), "alive");  // kept, not cleared
  EXPECT_EQ(Item(ColIPAddress, 1).foreground().style(), Qt::NoBrush);

  // New stops the check: the console says so, and nothing stays dimmed.
  Load(1);
  EXPECT_TRUE(console.ViewText().endsWith(
      "*** The check was stopped: another description file was loaded.\n"))
      << console.ViewText().toStdString();
  EXPECT_EQ(Item(ColState, 1).foreground().style(), Qt::NoBrush);
}

TEST_F(GlanceTest, StatesAreTintedAndMacAddressesNameTheirMaker) {
  window.FormActivate();
  macs = {{"10.0.0.1", "0c-1a-2b-00-00-01"}, {"10.0.0.2", "02-00-00-00-00-02"},
          {"10.0.0.3", "70-b3-d5-a1-00-03"}};
  answering.insert("10.0.0.3");
  Load(4);
  ASSERT_TRUE(RunCheck());
  const QPalette palette = Child<QTableWidget>(window, "sgNetwork")->palette();
  EXPECT_EQ(Item(ColState, 1).background().color(), StateBackground("alive", palette));
  EXPECT_EQ(Item(ColState, 2).background().color(), StateBackground("dead", palette));
  EXPECT_EQ(Item(ColState, 2).text(), "dead");
  EXPECT_EQ(Item(ColMACAddress, 1).toolTip(), "Lantern Works");
  EXPECT_EQ(Item(ColMACAddress, 2).toolTip(),
            "Locally administered address: often a random one that a phone or laptop made up");
  EXPECT_EQ(Item(ColMACAddress, 3).toolTip(), "Mid Block Systems");  // the longer prefix
  EXPECT_EQ(Item(ColMACAddress, 4).text(), "");
}

TEST_F(GlanceTest, AMacAddressOfAnEarlierCheckIsShownAsRemembered) {
  window.FormActivate();
  macs = {{"10.0.0.1", "0c-1a-2b-00-00-01"}, {"10.0.0.2", "02-00-00-00-00-02"}};
  Load(2);
  ASSERT_TRUE(RunCheck());
  const QColor dimmed = DimmedText(Child<QTableWidget>(window, "sgNetwork")->palette());
  EXPECT_EQ(Item(ColMACAddress, 2).foreground().style(), Qt::NoBrush);

  // The second host went: arp no longer lists it, and its cell keeps the address read
  // before, dimmed and saying when, its maker after.
  macs.erase("10.0.0.2");
  const QTime firstEnded = QTime::currentTime();  // within the minute before
  ASSERT_TRUE(RunCheck());
  EXPECT_EQ(Item(ColMACAddress, 2).text(), "02-00-00-00-00-02");
  EXPECT_EQ(Item(ColMACAddress, 2).foreground().color(), dimmed);
  const QString tip = Item(ColMACAddress, 2).toolTip();
  EXPECT_TRUE(QRegularExpression(R"(^from the check at \d\d:\d\d\nLocally administered address)")
                  .match(tip)
                  .hasMatch())
      << tip.toStdString();
  EXPECT_TRUE(tip.contains(firstEnded.toString("HH:mm")) ||
              tip.contains(firstEnded.addSecs(-60).toString("HH:mm")))
      << tip.toStdString();
  // The first host's, read again, is as fresh as ever.
  EXPECT_EQ(Item(ColMACAddress, 1).foreground().style(), Qt::NoBrush);
  EXPECT_EQ(Item(ColMACAddress, 1).toolTip(), "Lantern Works");

  // Read again: fresh once more, no note left behind.
  macs["10.0.0.2"] = "02-00-00-00-00-02";
  ASSERT_TRUE(RunCheck());
  EXPECT_EQ(Item(ColMACAddress, 2).foreground().style(), Qt::NoBrush);
  EXPECT_TRUE(Item(ColMACAddress, 2).toolTip().startsWith("Locally administered"))
      << Item(ColMACAddress, 2).toolTip().toStdString();

  // A new file starts with nothing remembered.
  Load(2);
  EXPECT_EQ(Item(ColMACAddress, 2).text(), "");
}

TEST_F(GlanceTest, AHostPresentWithoutAnsweringPingKeepsItsStateAndGetsATintOfItsOwn) {
  window.FormActivate();
  onLink = {"10.0.0.1", "10.0.0.2"};  // host 2 drops ping
  Load(3);
  ASSERT_TRUE(RunCheck());
  const QPalette palette = Child<QTableWidget>(window, "sgNetwork")->palette();
  EXPECT_EQ(Item(ColState, 2).text(), "dead");
  EXPECT_EQ(Item(ColState, 2).background().color(), PresentWithoutPingBackground(palette));
  EXPECT_EQ(Item(ColState, 2).toolTip(), QString(kPresentWithoutPingTip) + "\n0 of 4 replies");
  EXPECT_EQ(Item(ColState, 1).background().color(), StateBackground("alive", palette));
  EXPECT_EQ(Item(ColState, 1).toolTip(), "4 of 4 replies, <1 ms");
  EXPECT_EQ(Item(ColState, 3).background().color(), StateBackground("dead", palette));
  EXPECT_TRUE(QRegularExpression(R"(^Checked at \d\d:\d\d:\d\d: 1 alive, 2 dead; 1 present )"
                                 R"(without answering ping\.$)")
                  .match(Status().StatusLine().text())
                  .hasMatch())
      << Status().StatusLine().text().toStdString();

  // Host 2 leaves the link, host 3 arrives on it: the notice follows presence, and the
  // change note says what host 2 was.
  onLink = {"10.0.0.1", "10.0.0.3"};
  ASSERT_TRUE(RunCheck());
  EXPECT_EQ(window.LastChangeNotice(), "Came: host3 (10.0.0.3). Went: host2 (10.0.0.2).");
  EXPECT_TRUE(Item(ColState, 2).font().bold());
  EXPECT_TRUE(QRegularExpression(R"(^0 of 4 replies\ndead \(present\) until \d\d:\d\d:\d\d$)")
                  .match(Item(ColState, 2).toolTip())
                  .hasMatch())
      << Item(ColState, 2).toolTip().toStdString();
  EXPECT_TRUE(Item(ColState, 3).toolTip().startsWith(kPresentWithoutPingTip));
}

// A host that answers one request of four stays "alive" but is tinted as unsteady, its
// tooltip gives its replies and the status line counts it; the threshold decides.
TEST_F(GlanceTest, AHostAliveWithLossAtTheThresholdIsUnsteady) {
  window.FormActivate();
  answering = {"10.0.0.1", "10.0.0.2"};
  pingText["10.0.0.2"] =
      "\r\nPinging 10.0.0.2 with 32 bytes of data:\r\nRequest timed out.\r\n"
      "Reply from 10.0.0.2: bytes=32 time=3ms TTL=64\r\nRequest timed out.\r\n"
      "Request timed out.\r\n\r\nPing statistics for 10.0.0.2:\r\n";
  Load(3);
  ASSERT_TRUE(RunCheck());
  const QPalette palette = Child<QTableWidget>(window, "sgNetwork")->palette();
  EXPECT_EQ(Item(ColState, 2).text(), "alive");
  EXPECT_EQ(Item(ColState, 2).background().color(), UnsteadyBackground(palette));
  EXPECT_EQ(Item(ColState, 2).toolTip(), "alive, unsteady: 1 of 4 replies, 3 ms");
  EXPECT_EQ(Item(ColState, 1).background().color(), StateBackground("alive", palette));
  EXPECT_TRUE(QRegularExpression(R"(^Checked at \d\d:\d\d:\d\d: 2 alive, 1 dead; 1 alive, )"
                                 R"(unsteady \(50 % loss or more\)\.$)")
                  .match(Status().StatusLine().text())
                  .hasMatch())
      << Status().StatusLine().text().toStdString();

  // 75 % lost: unsteady at 75 %, no longer at 76 %; the grid follows at once.
  auto* option = window.findChild<UnsteadyOption*>();
  ASSERT_NE(option, nullptr);
  option->SetPercent(75);
  EXPECT_EQ(Item(ColState, 2).background().color(), UnsteadyBackground(palette));
  option->SetPercent(76);
  EXPECT_EQ(Item(ColState, 2).background().color(), StateBackground("alive", palette));
  EXPECT_EQ(Item(ColState, 2).toolTip(), "1 of 4 replies, 3 ms");
  EXPECT_FALSE(Status().StatusLine().text().contains("unsteady"));
  EXPECT_EQ(Child<QAction>(window, "mOptionsUnsteadyLoss")->text(), "&Unsteady at 76 % loss...");
}

TEST(StateLook, TintsKeepTheTextReadableInLightAndDarkPalettes) {
  for (const auto& [base, text] : {std::pair{QColor(Qt::white), QColor(Qt::black)},
                                   std::pair{QColor(30, 30, 30), QColor(230, 230, 230)},
                                   std::pair{QColor(0, 0, 0), QColor(Qt::white)}}) {
    QPalette palette;
    palette.setColor(QPalette::Base, base);
    palette.setColor(QPalette::Text, text);
    const QColor alive = StateBackground("alive", palette);
    const QColor dead = StateBackground("dead", palette);
    const QColor present = PresentWithoutPingBackground(palette);
    const QColor unsteady = UnsteadyBackground(palette);
    for (const QColor& tint : {alive, dead, present, unsteady})
      EXPECT_GE(ContrastRatio(text, tint), 4.5) << base.name().toStdString();
    EXPECT_GT(alive.green(), alive.red());
    EXPECT_GT(dead.red(), dead.green());
    EXPECT_GT(present.blue(), std::max(present.red(), present.green()));
    // Amber: more red than green, more green than blue, and neither the alive nor the
    // dead tint.
    EXPECT_GT(unsteady.red(), unsteady.green());
    EXPECT_GT(unsteady.green(), unsteady.blue());
    EXPECT_NE(unsteady, alive);
    EXPECT_NE(unsteady, dead);
    EXPECT_FALSE(StateBackground("unknown", palette).isValid());
  }
}

TEST_F(GlanceTest, ARepeatedCheckMarksWhatChangedUntilTheNextCheck) {
  window.FormActivate();
  Load(2);
  // Far apart at first: a round that began before the answers change would keep them.
  window.SetRepeatInterval(std::chrono::minutes(10));
  Child<QAction>(window, "mOptionsRepeat")->trigger();
  ASSERT_TRUE(Child<QAction>(window, "mOptionsRepeat")->isChecked());
  ASSERT_TRUE(WaitUntil([&] { return finishedChecks == 1; }));
  EXPECT_FALSE(Item(ColState, 1).font().bold());
  EXPECT_TRUE(window.LastChangeNotice().isEmpty());

  // Host 1 goes away and host 2 comes: the next round marks both.
  answering = {"10.0.0.2"};
  window.SetRepeatInterval(std::chrono::milliseconds(50));
  window.btRunClick();
  ASSERT_TRUE(WaitUntil([&] { return finishedChecks == 2; }));
  EXPECT_EQ(Item(ColState, 1).text(), "dead");
  EXPECT_TRUE(Item(ColState, 1).font().bold());
  EXPECT_TRUE(QRegularExpression(R"(^0 of 4 replies\nalive until \d\d:\d\d:\d\d$)")
                  .match(Item(ColState, 1).toolTip())
                  .hasMatch())
      << Item(ColState, 1).toolTip().toStdString();
  EXPECT_TRUE(Item(ColState, 2).font().bold());
  EXPECT_EQ(window.LastChangeNotice(), "Came: host2 (10.0.0.2). Went: host1 (10.0.0.1).");

  // Nothing changes: the marks go at the next round.
  ASSERT_TRUE(WaitUntil([&] { return finishedChecks == 3; }));
  EXPECT_FALSE(Item(ColState, 1).font().bold());
  EXPECT_EQ(Item(ColState, 1).toolTip(), "0 of 4 replies");

  // Turned off, no further round starts; New ends the repetition as well.
  Child<QAction>(window, "mOptionsRepeat")->trigger();
  WaitUntil([&] { return !window.Engine().IsRunning(); });
  const int rounds = finishedChecks;
  WaitUntil([] { return false; }, 300);
  EXPECT_EQ(finishedChecks, rounds);
}

TEST_F(GlanceTest, TheRepetitionStartsWithACheckEveryTimeAndSaysWhenTheNextBegins) {
  window.FormActivate();
  Load(2);
  window.SetRepeatInterval(std::chrono::minutes(10));
  QAction& repeat = *Child<QAction>(window, "mOptionsRepeat");
  const QRegularExpression waiting(
      R"(^Checked at \d\d:\d\d:\d\d: 1 alive, 1 dead; next check at (\d\d:\d\d:\d\d)\.$)");
  // Turned on right after a file was loaded, and again later: a check at once each time.
  for (const int round : {1, 2}) {
    repeat.trigger();
    ASSERT_TRUE(repeat.isChecked());
    EXPECT_TRUE(window.Engine().IsRunning()) << round;
    ASSERT_TRUE(WaitUntil([&] { return finishedChecks == round; }));
    const QRegularExpressionMatch match = waiting.match(Status().StatusLine().text());
    ASSERT_TRUE(match.hasMatch()) << Status().StatusLine().text().toStdString();
    const int secondsAway = QTime::currentTime().secsTo(
        QTime::fromString(match.captured(1), QStringLiteral("HH:mm:ss")));
    EXPECT_NEAR((secondsAway + 86400) % 86400, 600, 2);

    repeat.trigger();  // off: no next check, and the status line says none
    EXPECT_TRUE(QRegularExpression(R"(^Checked at \d\d:\d\d:\d\d: 1 alive, 1 dead\.$)")
                    .match(Status().StatusLine().text())
                    .hasMatch())
        << Status().StatusLine().text().toStdString();
  }
  // A file loaded while the repetition is on is checked at once.
  repeat.trigger();
  ASSERT_TRUE(WaitUntil([&] { return finishedChecks == 3; }));
  Load(1);
  EXPECT_TRUE(window.Engine().IsRunning());
  ASSERT_TRUE(WaitUntil([&] { return finishedChecks == 4; }));
  EXPECT_TRUE(Status().StatusLine().text().contains("; next check at "));
}

TEST_F(GlanceTest, TheConsoleComesUpAtTheFirstCheckOfARepetitionOnly) {
  window.FormActivate();
  Load(2);
  window.SetRepeatInterval(std::chrono::milliseconds(20));
  QAction& showConsole = *Child<QAction>(window, "mOptionsConsole");
  showConsole.trigger();
  ASSERT_TRUE(showConsole.isChecked());
  Child<QAction>(window, "mOptionsRepeat")->trigger();
  EXPECT_TRUE(console.isVisible());

  // The user closes it: the rounds that follow leave it closed.
  ASSERT_TRUE(WaitUntil([&] { return finishedChecks == 1; }));
  console.close();
  ASSERT_TRUE(WaitUntil([&] { return finishedChecks == 4; }));
  EXPECT_FALSE(console.isVisible());

  // Asked for again, it comes up at the next round; Run brings it up as always.
  showConsole.trigger();
  showConsole.trigger();
  ASSERT_TRUE(WaitUntil([&] { return console.isVisible(); }));
  console.close();
  window.btRunClick();
  EXPECT_TRUE(console.isVisible());
  Child<QAction>(window, "mOptionsRepeat")->trigger();
  WaitUntil([&] { return !window.Engine().IsRunning(); });
}

TEST_F(GlanceTest, ARepetitionOfManyRoundsKeepsOnlyTheLastRoundsOutput) {
  window.FormActivate();
  Load(3);
  window.SetRepeatInterval(std::chrono::milliseconds(1));
  Child<QAction>(window, "mOptionsRepeat")->trigger();
  window.btRunClick();
  ASSERT_TRUE(WaitUntil([&] { return finishedChecks >= 20; }, 60000));
  Child<QAction>(window, "mOptionsRepeat")->trigger();
  WaitUntil([&] { return !window.Engine().IsRunning(); });
  // One round's transcript: three pings, arp and three lookups.
  const std::string& text = window.Engine().transcript().Text();
  std::size_t prompts = 0;
  for (std::size_t at = text.find(fake.Prompt() + "\r\n"); at != std::string::npos;
       at = text.find(fake.Prompt() + "\r\n", at + 1))
    ++prompts;
  EXPECT_EQ(prompts, 7u);  // each command's closing prompt
  EXPECT_EQ(console.ViewText().size(), QString::fromStdString(text).replace("\r\n", "\n").size());
}

// ---- side by side ------------------------------------------------------------------------

TEST_F(GlanceTest, SideBySideRunsManyCommandsAtOnceAndReadsAsOneAfterAnother) {
  QSettings settings((folder.path() / "settings.ini").string().c_str(), QSettings::IniFormat);
  window.SetSettings(&settings);
  QAction& sideBySide = *Child<QAction>(window, "mOptionsSideBySide");
  EXPECT_FALSE(sideBySide.isChecked());  // off at the first start
  window.FormActivate();
  window.SetConsoleWindow(&console);
  Child<QAction>(window, "mOptionsConsole")->setChecked(true);
  macs = {{"10.0.0.1", "0c-1a-2b-00-00-01"}, {"10.0.0.3", "02-00-00-00-00-03"}};
  answering = {"10.0.0.1", "10.0.0.3"};
  onLink = {"10.0.0.4"};
  Load(6);

  ASSERT_TRUE(RunCheck());
  EXPECT_EQ(fake.mostRunning, 1);
  const std::string oneAfterAnother = window.Engine().transcript().Text();
  const QString consoleOneAfterAnother = console.ViewText();
  std::vector<std::string> gridOneAfterAnother;
  for (int row = 1; row <= 6; ++row)
    for (int column = 0; column < kGridColumns; ++column)
      gridOneAfterAnother.push_back(Grid(window).Cell(column, row));

  sideBySide.trigger();
  ASSERT_TRUE(sideBySide.isChecked());
  ASSERT_TRUE(RunCheck());
  EXPECT_GT(fake.mostRunning, 1);
  EXPECT_EQ(window.Engine().transcript().Text(), oneAfterAnother);
  EXPECT_EQ(console.ViewText(), consoleOneAfterAnother);
  std::vector<std::string> grid;
  for (int row = 1; row <= 6; ++row)
    for (int column = 0; column < kGridColumns; ++column) grid.push_back(Grid(window).Cell(column, row));
  EXPECT_EQ(grid, gridOneAfterAnother);
  EXPECT_TRUE(Item(ColState, 4).toolTip().startsWith(kPresentWithoutPingTip));

  // Remembered: the next window starts with it on.
  TfLanterix next{boxes};
  next.SetSettings(&settings);
  EXPECT_TRUE(Child<QAction>(next, "mOptionsSideBySide")->isChecked());
}

}  // namespace
