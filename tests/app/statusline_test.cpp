// The main window's status line: the composer that puts the check's summary first and the
// changes after it, and the hold that keeps a wake's line from being replaced by a check's.
#include "app/checkstatusarea.h"
#include "app/statusline.h"
#include "testsupport.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QProgressBar>

namespace {

using namespace std::chrono_literals;

StatusChange Went(const std::string& name, const std::string& address = "") {
  return {name, address, "went"};
}
StatusChange Came(const std::string& name, const std::string& address = "") {
  return {name, address, "came"};
}

TEST(ChangesSentence, NamesTheHostsWentFirstAndCountsThoseBeyondThree) {
  const struct {
    std::vector<StatusChange> changes;
    std::string sentence;
  } cases[] = {
      {{}, ""},
      {{Went("laptop")}, "laptop went."},
      {{Came("printer"), Went("laptop")}, "laptop went; printer came."},
      {{Came("a"), Came("b"), Went("c")}, "c went; a came; b came."},
      {{Came("a"), Went("b"), Came("c"), Went("d"), Came("e"), Came("f"), Came("g")},
       "b went; d went; a came; and 4 more."},
      // One computer with two addresses: the name alone would not say which.
      {{Went("nas", "10.0.0.4"), Went("nas", "10.0.0.5"), Came("10.0.0.9", "10.0.0.9")},
       "nas (10.0.0.4) went; nas (10.0.0.5) went; 10.0.0.9 came."},
  };
  for (const auto& c : cases) EXPECT_EQ(ChangesSentence(c.changes), c.sentence) << c.sentence;
}

TEST(ComposeStatusLine, PutsTheCheckFirstThenTheChangesThenTheNotifications) {
  StatusLine line;
  line.notifications = " Notifications paused until 11:00.";
  EXPECT_EQ(ComposeStatusLine(line), "Notifications paused until 11:00.");  // no check yet

  line.checked = "Checked at 10:41:02: 2 alive, 1 dead";
  line.nextCheckAt = "10:42:02";
  line.notes = {"DNS names not read: no nslookup"};
  line.comingsAndGoings = {Came("printer"), Went("laptop")};
  line.unsteady = "1 alive, unsteady (50 % loss or more)";
  EXPECT_EQ(ComposeStatusLine(line),
            "Checked at 10:41:02: 2 alive, 1 dead; 1 alive, unsteady (50 % loss or more); next "
            "check at 10:42:02. DNS names not read: no nslookup. laptop went; printer came. "
            "Notifications paused until 11:00.");

  line = {};
  line.checked = "Checked at 10:41:02: no hosts";
  EXPECT_EQ(ComposeStatusLine(line), "Checked at 10:41:02: no hosts.");
}

class HeldLineTest : public testing::Test {
protected:
  QString Line() { return area.StatusLine().text(); }
  bool LineShown() { return area.StatusLine().isVisibleTo(&area); }
  bool ProgressShown() { return area.ProgressBar().isVisibleTo(&area); }

  CheckStatusArea area;
};

TEST_F(HeldLineTest, ACheckWaitsBehindAHeldLineUntilItsTimeIsOver) {
  area.resize(2000, 30);
  area.ShowStatus("Checked at 10:00:00: 2 alive.");
  area.ShowHeld("pc woke after 4 s", 300ms);
  // A check runs meanwhile: its progress beside the held line, its end behind it.
  area.ShowProgress(1, 4, "ping 10.0.0.1");
  EXPECT_TRUE(ProgressShown());
  EXPECT_TRUE(LineShown());
  EXPECT_EQ(Line(), "pc woke after 4 s");
  area.ShowStatus("Checked at 10:00:05: 3 alive.");
  EXPECT_FALSE(ProgressShown());
  EXPECT_EQ(Line(), "pc woke after 4 s");
  ASSERT_TRUE(WaitUntil([&] { return !area.IsHolding(); }));
  EXPECT_EQ(Line(), "Checked at 10:00:05: 3 alive.");
}

TEST_F(HeldLineTest, ReleasedTheLineGivesWayToTheCheckThatRunsOrTheLastLine) {
  area.resize(2000, 30);
  area.ShowStatus("Reopened office.nwd, the file loaded last.");
  area.ShowHeld("Waking pc...");  // no time: until released
  area.ShowHeld("pc did not answer within 120 s", 1h);
  area.Release();
  EXPECT_EQ(Line(), "Reopened office.nwd, the file loaded last.");

  area.ShowHeld("pc woke after 4 s", 1h);
  area.ShowProgress(1, 4, "ping 10.0.0.1");
  area.Release();
  EXPECT_TRUE(ProgressShown());
  EXPECT_FALSE(LineShown());
  area.ShowStatus("Checked at 10:00:05: 3 alive.");
  EXPECT_EQ(Line(), "Checked at 10:00:05: 3 alive.");
}

}  // namespace
