// The window's history: Options > Keep a history, what the State cell's tooltip adds, the
// status line's count and the tray notice of the hosts that came or went, a history file
// that cannot be used, and the memory across a restart of the window. Checks run through
// scripted interpreters; a host answers ping while the test lists it in `present`.
#include "app/checkstatusarea.h"
#include "app/historylook.h"
#include "app/mainwindow.h"
#include "app/wakecontroller.h"
#include "history/historystore.h"
#include "model/wakepasswords.h"
#include "engine/fakeinterpreter.h"
#include "engine/toollocator.h"
#include "testsupport.h"
#include "officewindow.h"
#include "windowparts.h"

#include <gtest/gtest.h>

#include <QRegularExpression>
#include <QSettings>

#include <fstream>
#include <memory>
#include <set>
#include <sstream>

namespace {

class HistoryWindowTest : public OfficeWindowTest {
protected:
  /// The State's tooltip after the check's own replies (its first line, "4 of 4 replies,
  /// <1 ms"): what the changes and the history add.
  QString StateTip(int row) const {
    static const QRegularExpression replies(R"(^\d+ of \d+ repl(y|ies)[^\n]*\n?)");
    return Child<QTableWidget>(*window, "sgNetwork")->item(row - 1, ColState)->toolTip().remove(
        replies);
  }
  QAction& KeepHistory() const { return *Child<QAction>(*window, "mOptionsHistory"); }
};

TEST_F(HistoryWindowTest, KeepAHistoryIsOnAtFirstStartAndRemembered) {
  QMenu& options = *Child<QMenu>(*window, "mOptions");
  EXPECT_TRUE(options.actions().contains(&KeepHistory()));
  EXPECT_EQ(KeepHistory().text(), "Keep a &history");
  EXPECT_TRUE(KeepHistory().isCheckable());
  EXPECT_TRUE(KeepHistory().isChecked());
  Check();
  EXPECT_TRUE(std::filesystem::exists(historyFile));

  // Turned off: remembered, and the next window records nothing.
  KeepHistory().trigger();
  EXPECT_FALSE(KeepHistory().isChecked());
  std::filesystem::remove(historyFile);
  window = NewWindow();
  EXPECT_FALSE(KeepHistory().isChecked());
  Check();
  EXPECT_FALSE(std::filesystem::exists(historyFile));
  EXPECT_EQ(StateTip(1), "");

  KeepHistory().trigger();  // on again
  window = NewWindow();
  EXPECT_TRUE(KeepHistory().isChecked());
}

TEST_F(HistoryWindowTest, TheStateTooltipTellsWhatTheHistoryKnows) {
  present = {"10.0.0.1"};
  Check();
  const QRegularExpression aliveSince(R"(^alive since \d\d:\d\d \(less than a minute\)$)");
  EXPECT_TRUE(aliveSince.match(StateTip(1)).hasMatch()) << StateTip(1).toStdString();
  EXPECT_EQ(StateTip(2), "never seen (1 check)");

  // The printer comes and goes again: the history remembers when it was last seen. The
  // tooltip keeps the note on the changed state before what the history adds.
  present = {"10.0.0.1", "10.0.0.2"};
  Check();
  present = {"10.0.0.1"};
  Check();
  Check();
  EXPECT_TRUE(QRegularExpression(R"(^not seen since \d\d:\d\d \(2 checks\)$)")
                  .match(StateTip(2))
                  .hasMatch())
      << StateTip(2).toStdString();

  // What the history knows outlives the window.
  window = NewWindow();
  Check();
  EXPECT_TRUE(QRegularExpression(R"(^not seen since \d\d:\d\d \(3 checks\)$)")
                  .match(StateTip(2))
                  .hasMatch())
      << StateTip(2).toStdString();
  EXPECT_TRUE(aliveSince.match(StateTip(1)).hasMatch()) << StateTip(1).toStdString();
}

TEST_F(HistoryWindowTest, NoticeAndStatusLineTellOnlyWhatTheHistoryAnnounces) {
  Check();
  // One missed check is no going: no notice, nothing counted, though the grid shows the
  // state of this check and marks its change.
  present = {"10.0.0.1"};
  Check();
  EXPECT_EQ(Grid(*window).Cell(ColState, 2), "dead");
  EXPECT_TRUE(window->LastChangeNotice().isEmpty());
  EXPECT_TRUE(QRegularExpression(R"(^alive until \d\d:\d\d:\d\d\nnot seen since \d\d:\d\d \(1 check\)$)")
                  .match(StateTip(2))
                  .hasMatch())
      << StateTip(2).toStdString();
  // The third missed check in a row is.
  Check();
  EXPECT_TRUE(window->LastChangeNotice().isEmpty());
  Check();
  EXPECT_EQ(window->LastChangeNotice(), "Went: printer (10.0.0.2).");
  EXPECT_TRUE(QRegularExpression(R"(^Checked at \d\d:\d\d:\d\d: 1 alive, 1 dead\. printer went\.$)")
                  .match(StatusLine())
                  .hasMatch())
      << StatusLine().toStdString();

  // Back at the next check.
  present = {"10.0.0.1", "10.0.0.2"};
  Check();
  EXPECT_EQ(window->LastChangeNotice(), "Came: printer (10.0.0.2).");
  EXPECT_TRUE(StatusLine().endsWith(": 2 alive. printer came.")) << StatusLine().toStdString();
  Check();
  EXPECT_TRUE(StatusLine().endsWith(": 2 alive.")) << StatusLine().toStdString();
}

std::string Contents(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

TEST_F(HistoryWindowTest, WakeIsOfferedWhereTheHistoryKnowsTheMacAddress) {
  Check();
  // A window of its own, before any check: the grid knows no MAC address, the history does.
  window = NewWindow();
  QAction& wake = *Child<QAction>(*window, "mNetworkWake");
  QTableWidget& grid = *Child<QTableWidget>(*window, "sgNetwork");
  grid.setCurrentCell(1, 0);
  EXPECT_EQ(Grid(*window).Cell(ColMACAddress, 2), "");
  EXPECT_TRUE(wake.isEnabled());
  grid.setCurrentCell(0, 0);
  EXPECT_FALSE(wake.isEnabled());  // the router's card was never read

  KeepHistory().trigger();  // off: the history is not asked
  grid.setCurrentCell(1, 0);
  EXPECT_FALSE(wake.isEnabled());

  KeepHistory().trigger();  // on again
  // The SecureOn password lanterix-check kept for the card goes with the packets.
  WakePasswordFile(WakePasswordFileOf(historyFile)).Keep("02-00-00-00-00-02", "01-02-03-04");
  WakeController& waking = *Child<WakeController>(*window, "wakeController");
  waking.Waker().SetProcessFactory([this] { return fake.NewProcess(); });
  waking.Waker().SetCheckInterval(std::chrono::milliseconds(20));
  std::size_t sentBytes = 0;
  waking.Waker().SetSender([&](std::uint32_t, std::string_view packet, const WakeOptions&) {
    sentBytes = packet.size();
    WakeResult result;
    result.routes.routes = {{"eth0", 0x0A000063, 0x0A0000FF}};
    result.datagramsSent = 3;
    return result;
  });
  ASSERT_TRUE(wake.isEnabled());  // the history is asked again
  // Asleep until the check begun with the packets has ended.
  present.erase("10.0.0.2");
  int wakeChecks = 0;
  QObject::connect(&waking.Waker().Engine(), &CheckEngine::finished, [&] { ++wakeChecks; });
  wake.trigger();
  ASSERT_TRUE(WaitUntil([&] { return sentBytes > 0 && wakeChecks > 0; }));
  present.insert("10.0.0.2");
  EXPECT_EQ(sentBytes, 106u);
  ASSERT_TRUE(WaitUntil([&] { return StatusLine().startsWith("printer woke after "); }))
      << StatusLine().toStdString();
}

TEST_F(HistoryWindowTest, AFileThatCannotBeUsedIsSaidOnceAndTheChecksGoOn) {
  const std::string garbage = "no history here\n";
  std::ofstream(historyFile, std::ios::binary) << garbage;
  Check();
  Check();
  ASSERT_EQ(boxes.boxes.size(), 1u);
  EXPECT_EQ(boxes.boxes[0].caption, "History");
  EXPECT_NE(boxes.boxes[0].text.find(historyFile), std::string::npos) << boxes.boxes[0].text;
  EXPECT_NE(boxes.boxes[0].text.find("not an SQLite database"), std::string::npos);
  EXPECT_EQ(Grid(*window).Cell(ColState, 1), "alive");
  EXPECT_TRUE(StatusLine().endsWith(": 2 alive.")) << StatusLine().toStdString();
  EXPECT_EQ(StateTip(1), "");
  EXPECT_EQ(Contents(historyFile), garbage);
}

// ---- the texts ----------------------------------------------------------------------------

TEST(MemoryText, SaysSinceWhenAHostIsAliveOrWhenItWasLastSeen) {
  const QDateTime now(QDate(2024, 3, 7), QTime(15, 30));  // a Thursday
  auto at = [](int day, int hour, int minute) {
    const QDateTime local(QDate(2024, 3, day), QTime(hour, minute));
    return HistoryTime(std::chrono::milliseconds(local.toMSecsSinceEpoch()));
  };
  auto alive = [&](HistoryTime since) {
    HostMemory host;
    host.state = "alive";
    host.stateSince = since;
    host.lastPresent = at(7, 15, 30);
    return host;
  };
  auto missed = [](std::optional<HistoryTime> lastSeen, int checks) {
    HostMemory host;
    host.state = "dead";
    host.lastPresent = lastSeen;
    host.missedChecks = checks;
    return host;
  };
  const struct {
    HostMemory host;
    const char* text;
  } cases[] = {
      {alive(at(7, 15, 30)), "alive since 15:30 (less than a minute)"},
      {alive(at(7, 15, 1)), "alive since 15:01 (29 min)"},
      {alive(at(7, 10, 41)), "alive since 10:41 (4 hours)"},
      {alive(at(6, 14, 30)), "alive since Wed 14:30 (1 day)"},
      {alive(at(5, 10, 41)), "alive since Tue 10:41 (2 days)"},
      {alive(at(1, 8, 0)), "alive since Fri 08:00 (6 days)"},
      {alive(at(2, 8, 0) - std::chrono::hours(24 * 30)), "alive since 2024-02-01 08:00 (35 days)"},
      {missed(at(5, 9, 12), 3), "not seen since Tue 09:12 (3 checks)"},
      {missed(at(7, 15, 29), 1), "not seen since 15:29 (1 check)"},
      {missed(std::nullopt, 2), "never seen (2 checks)"},
      {missed(at(7, 15, 29), 0), "seen at 15:29"},  // present, though not to ping
  };
  for (const auto& c : cases) EXPECT_EQ(MemoryText(c.host, now), c.text) << c.text;
}

TEST(ComingsAndGoings, AreNamedAsTheHistoryAnnouncesThem) {
  const HostChange went{"10.0.0.1", "router", ChangeKind::Went, {}, {}, {}, "", ""};
  const HostChange came{"10.0.0.2", "", ChangeKind::Came, {}, {}, {}, "", ""};
  EXPECT_EQ(ChangesSentence(StatusChangesOf({came, went})), "router went; 10.0.0.2 came.");
  EXPECT_EQ(ComingsAndGoingsNotice({}), "");
  EXPECT_EQ(ComingsAndGoingsNotice({went, came}), "Came: 10.0.0.2. Went: router (10.0.0.1).");

  const HostChange unsteady{"10.0.0.7", "printer", ChangeKind::Unsteady, {}, {}, {}, "", ""};
  const HostChange steady{"10.0.0.9", "nas", ChangeKind::Steady, {}, {}, {}, "", ""};
  EXPECT_EQ(ChangesSentence(StatusChangesOf({unsteady})), "printer unsteady.");
  EXPECT_EQ(ChangesSentence(StatusChangesOf({steady, went, unsteady})),
            "router went; nas steady; printer unsteady.");
  EXPECT_EQ(ComingsAndGoingsNotice({unsteady, steady, came}),
            "Came: 10.0.0.2. Unsteady: printer (10.0.0.7). Steady again: nas (10.0.0.9).");
}

}  // namespace
