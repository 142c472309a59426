// Waking a host from the window: the Network menu's entry and the grid's context menu,
// enabled where a MAC address is known, the sender given the right one, and the status
// line on a host that woke, one that did not, and a wake that was cancelled. Checks run
// through scripted interpreters; the sender is the test's.
#include "app/checkstatusarea.h"
#include "app/mainwindow.h"
#include "app/wakecontroller.h"
#include "engine/fakeinterpreter.h"
#include "engine/toolanswers.h"
#include "engine/toollocator.h"
#include "fakewakes.h"
#include "testsupport.h"
#include "windowparts.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QRegularExpression>
#include <QTest>

#include <map>
#include <mutex>
#include <set>

namespace {

using namespace std::chrono_literals;

class WakeWindowTest : public testing::Test {
protected:
  WakeWindowTest() {
    fake.cwd = InterpreterText(WorkingDirectory());
    fake.readableAtOnce = true;
    fake.respond = [this](const std::string& line) { return Answer(line); };
    window.Engine().SetProcessFactory([this] { return fake.NewProcess(); });
    window.FormActivate();
    boxes.fileToOpen = folder.Write(
        "office.nwd", "Office\nDNS=10.0.0.1\nrouter          10.0.0.1\n"
                      "pc&co           10.0.0.2\nprinter         10.0.0.3\n");
    window.mNetworkNewClick();
  }

  /// A host in `answering` replies to ping, others time out; arp lists `macs`.
  std::string Answer(const std::string& line) {
    const std::string address = LastArgument(line);
    if (line.find("ping.exe") != std::string::npos) {
      ++pings;
      return PingAnswer(address, answering.count(address));
    }
    if (line.find("arp.exe") != std::string::npos) return ArpAnswer(macs);
    return "Server:  UnKnown\r\nAddress:  10.0.0.1\r\n\r\n*** UnKnown can't find " + address +
           ": Non-existent domain\r\n";
  }

  /// A check of the whole file, which fills the grid's MAC column.
  void RunCheck() {
    window.btRunClick();
    ASSERT_TRUE(window.Engine().WaitForEnd(20s));
  }
  QAction& MenuEntry() { return *Child<QAction>(window, "mNetworkWake"); }
  /// The context menu of grid row (from 1), as it would pop up.
  QAction& ContextEntry(int row) {
    QTableWidget& table = *Child<QTableWidget>(window, "sgNetwork");
    emit table.customContextMenuRequested(QPoint(5, table.rowViewportPosition(row - 1) + 2));
    QMenu& menu = *Child<QMenu>(window, "hostMenu");
    menu.hide();
    return *menu.actions().at(0);
  }
  void Select(int row) { Child<QTableWidget>(window, "sgNetwork")->setCurrentCell(row - 1, 0); }
  QString Status() {
    return window.findChild<CheckStatusArea*>("checkStatus")->StatusLine().text();
  }
  bool WaitForStatus(const QString& pattern) {
    return WaitUntil([&] { return QRegularExpression(pattern).match(Status()).hasMatch(); });
  }

  TempFolder folder;
  RecordingBoxes boxes;
  TfLanterix window{boxes};
  WakeController& wake = *Child<WakeController>(window, "wakeController");
  FakeInterpreters fake;
  std::set<std::string> answering = {"10.0.0.1", "10.0.0.2"};
  std::map<std::string, std::string> macs = {{"10.0.0.2", "00-1a-2b-3c-4d-02"}};
  FakeWakes wakes{wake, fake};
  int pings = 0;
};

TEST_F(WakeWindowTest, OfferedWhereThisCheckOrTheHistoryKnowsTheMac) {
  Select(2);
  EXPECT_EQ(MenuEntry().text(), "&Wake selected host");
  EXPECT_FALSE(MenuEntry().isEnabled());  // nothing is known before a check
  EXPECT_EQ(MenuEntry().shortcut(), QKeySequence(Qt::CTRL | Qt::Key_W));

  RunCheck();
  EXPECT_TRUE(MenuEntry().isEnabled());
  EXPECT_EQ(ContextEntry(2).text(), "Wake pc&&co");  // no mnemonic from the name
  EXPECT_TRUE(ContextEntry(2).isEnabled());
  EXPECT_EQ(ContextEntry(3).text(), "Wake printer");
  EXPECT_FALSE(ContextEntry(3).isEnabled());
  Select(3);
  EXPECT_FALSE(MenuEntry().isEnabled());

  WakeMemory memory;
  memory.macAddress = [](const std::string& address) -> std::optional<std::string> {
    if (address == "10.0.0.3") return "00:1A:2B:3C:4D:03";
    return std::nullopt;
  };
  wake.SetMemory(memory);
  EXPECT_TRUE(MenuEntry().isEnabled());
  EXPECT_TRUE(ContextEntry(3).isEnabled());
}

TEST_F(WakeWindowTest, ADisabledEntrySaysWhy) {
  RunCheck();
  const QString noMac = "No MAC address is known for printer: check while it is awake (with "
                        "Keep a history on, it is remembered).";
  EXPECT_EQ(ContextEntry(3).toolTip(), noMac);
  EXPECT_EQ(ContextEntry(3).statusTip(), noMac);
  EXPECT_TRUE(ContextEntry(2).statusTip().isEmpty());  // its tooltip: the entry itself
  EXPECT_TRUE(Child<QMenu>(window, "hostMenu")->toolTipsVisible());

  // On another subnet than this machine's cards: behind a router.
  wakes.ourCard = {"eth0", 0xC0A8010A, 0xFFFFFF00, 0xC0A801FF, true, false, false, true};
  const QString behind =
      "No wake can reach printer: no local subnet holds 10.0.0.3, so it is behind a router: "
      "routers pass no broadcasts on, so no magic packet reaches it, and this machine only "
      "ever sees the router's MAC address, never its.";
  EXPECT_EQ(ContextEntry(3).toolTip(), behind);
  EXPECT_EQ(ContextEntry(3).statusTip(), behind);
}

TEST_F(WakeWindowTest, WokeAfterSomeChecks) {
  RunCheck();
  answering.erase("10.0.0.2");  // asleep
  Select(2);
  MenuEntry().trigger();
  EXPECT_EQ(Status(), "Waking pc&co...");
  ASSERT_TRUE(WaitUntil([&] { return pings >= 6; }));  // three checks of its own
  answering.insert("10.0.0.2");
  ASSERT_TRUE(WaitForStatus(R"(^pc&co woke after \d+ s$)")) << Status().toStdString();
  ASSERT_EQ(wakes.Cards().size(), 1u);
  EXPECT_EQ(wakes.Cards()[0], std::string("\x00\x1a\x2b\x3c\x4d\x02", 6));
  EXPECT_EQ(MenuEntry().text(), "&Wake selected host");
}

TEST_F(WakeWindowTest, DidNotAnswerInTime) {
  wake.SetWait(1s);
  RunCheck();
  answering.erase("10.0.0.2");
  ContextEntry(2).trigger();
  ASSERT_TRUE(WaitForStatus("^Waking pc&co: magic packets sent to 10.0.0.255:9 by eth0; "
                            "waiting for an answer.$"))
      << Status().toStdString();
  ASSERT_TRUE(WaitForStatus("^pc&co did not answer within 1 s$")) << Status().toStdString();
  EXPECT_EQ(fake.Running(), 0);
}

TEST_F(WakeWindowTest, CancelledFromTheMenusOrWithEscape) {
  window.show();
  window.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
  RunCheck();
  answering.erase("10.0.0.2");
  Select(2);
  QTest::keyClick(&window, Qt::Key_W, Qt::ControlModifier);
  ASSERT_TRUE(wake.Waker().IsRunning());
  EXPECT_EQ(MenuEntry().text(), "Cancel &waking pc&&co");
  EXPECT_EQ(ContextEntry(3).text(), "Cancel waking pc&&co");
  QTest::keyClick(&window, Qt::Key_Escape);
  EXPECT_EQ(Status(), "Waking pc&co was cancelled");
  EXPECT_EQ(MenuEntry().text(), "&Wake selected host");

  ContextEntry(2).trigger();
  ASSERT_TRUE(wake.Waker().IsRunning());
  ContextEntry(1).trigger();  // the entry that cancels, on any row
  EXPECT_FALSE(wake.Waker().IsRunning());
  EXPECT_EQ(Status(), "Waking pc&co was cancelled");
  const int checks = pings;
  WaitUntil([] { return false; }, 100);
  EXPECT_EQ(pings, checks);
}

TEST_F(WakeWindowTest, TheResultStaysWhileRepeatedChecksEndUntilTheUserActs) {
  window.SetRepeatInterval(50ms);
  Child<QAction>(window, "mOptionsRepeat")->trigger();  // a check at once, then every 50 ms
  ASSERT_TRUE(window.Engine().WaitForEnd(20s));
  Select(2);
  MenuEntry().trigger();
  // pc&co answers all along: the wake's result says so.
  const QString result = QStringLiteral("^pc&co was already answering$");
  ASSERT_TRUE(WaitForStatus(result)) << Status().toStdString();
  // Checks go on ending; the wake's result stands.
  const int before = pings;
  ASSERT_TRUE(WaitUntil([&] { return pings >= before + 9; }));  // three more checks
  EXPECT_TRUE(QRegularExpression(result).match(Status()).hasMatch()) << Status().toStdString();
  // Run is the user acting: the next check's line takes its place.
  Child<QAction>(window, "mOptionsRepeat")->trigger();  // off
  RunCheck();
  EXPECT_TRUE(Status().startsWith("Checked at ")) << Status().toStdString();
}

}  // namespace
