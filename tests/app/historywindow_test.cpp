// The history window over a history made here: the bars' colours at known times, the
// tooltips, sorting, the filter, the change list, and the main window's ways in.
#include "app/historyopener.h"
#include "app/historywindow.h"
#include "app/statelook.h"
#include "app/timelinewidget.h"
#include "checkfixture.h"
#include "historyfixture.h"
#include "history/historystore.h"
#include "support/timezone.h"
#include "testsupport.h"
#include "windowparts.h"

#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QComboBox>
#include <QHelpEvent>
#include <QLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QTest>
#include <QToolTip>

#include <set>

namespace {

using namespace std::chrono;

TEST_F(HistoryTimelineTest, BarsShowEachStateInItsColourInLightAndDarkPalettes) {
  const struct {
    const char* host;
    HistoryTime time;
    TimelineState state;
  } cases[] = {
      {"router", May2(1, 0), TimelineState::Alive},
      {"router", May2(2, 30), TimelineState::Dead},
      {"router", May2(8, 30), TimelineState::NotChecked},  // the checks stopped
      {"nas", May2(6, 7), TimelineState::Unknown},
      {"laptop", May2(9, 30), TimelineState::NotChecked},  // not yet in the file
      {"laptop", May2(11, 0), TimelineState::Alive},
      {"printer", May2(4, 0), TimelineState::NotChecked},
  };
  QPalette dark;
  dark.setColor(QPalette::Base, QColor(30, 30, 30));
  dark.setColor(QPalette::Text, QColor(230, 230, 230));
  dark.setColor(QPalette::Window, QColor(45, 45, 45));
  dark.setColor(QPalette::WindowText, QColor(230, 230, 230));
  for (const QPalette& palette : {QApplication::palette(), dark}) {
    window.setPalette(palette);
    const QImage image = timeline().viewport()->grab().toImage();
    std::set<QRgb> colours;
    for (const auto& c : cases) {
      const QPoint point = At(c.host, c.time);
      const QColor expected = TimelineColour(c.state, palette);
      EXPECT_EQ(timeline().ColourAt(point), expected) << c.host << ' ' << TimelineStateWord(c.state);
      EXPECT_EQ(image.pixelColor(point), expected) << c.host << ' ' << TimelineStateWord(c.state);
      colours.insert(expected.rgb());
    }
    EXPECT_EQ(colours.size(), 4u) << "four states, four colours";
    EXPECT_FALSE(timeline().ColourAt(QPoint(2, 2)).isValid()) << "the header has no state";
  }
}

TEST_F(HistoryTimelineTest, TooltipsTellTheIntervalUnderThePointer) {
  EXPECT_EQ(timeline().ToolTipAt(At("router", May2(2, 30))), "dead 02:10 to 02:55 (45 min)");
  EXPECT_EQ(timeline().ToolTipAt(At("nas", May2(6, 7))), "unknown 06:00 to 07:00 (1 h 0 min)");
  EXPECT_EQ(timeline().ToolTipAt(At("router", May2(8, 30))),
            "no check 07:55 to 09:00 (1 h 4 min)");
  EXPECT_EQ(timeline().ToolTipAt(At("router", May2(11, 58))), "no check 11:55 to now (4 min)");
  // Over more than a day, with dates.
  combo("span").setCurrentIndex(combo("span").findText("7 days"));
  EXPECT_EQ(timeline().ToolTipAt(At("router", May2(2, 30))),
            "dead 2 May 02:10 to 02:55 (45 min)");
  EXPECT_EQ(timeline().ToolTipAt(At("printer", May2(2, 30))),
            "no check 25 Apr 12:00 to now (7 d 0 h)");

  // What the pointer shows.
  const QPoint point = At("router", May2(2, 30));
  QHelpEvent hover(QEvent::ToolTip, point, timeline().viewport()->mapToGlobal(point));
  QApplication::sendEvent(timeline().viewport(), &hover);
  EXPECT_EQ(QToolTip::text(), "dead 2 May 02:10 to 02:55 (45 min)");
}

TEST_F(HistoryTimelineTest, SortsByNameAddressOrUptime) {
  using Names = std::vector<std::string>;
  EXPECT_EQ(this->Names(), (Names{"laptop", "nas", "printer", "router"}));
  combo("sortBy").setCurrentIndex(1);
  EXPECT_EQ(this->Names(), (Names{"router", "nas", "laptop", "printer"}));
  // The least up first, the host never checked last.
  combo("sortBy").setCurrentIndex(2);
  EXPECT_EQ(this->Names(), (Names{"nas", "router", "laptop", "printer"}));
  const auto& lines = timeline().Lines();
  EXPECT_LT(*lines[0].uptime.Ratio(), *lines[1].uptime.Ratio());
  EXPECT_FALSE(lines[3].uptime.Ratio());
}

TEST_F(HistoryTimelineTest, TheFilterNarrowsByNameOrAddress) {
  using Shown = std::vector<std::string>;
  QLineEdit& filter = *Child<QLineEdit>(window, "filter");
  const struct {
    const char* text;
    Shown shown;
  } cases[] = {
      {"rout", {"router"}},
      {"LAP", {"laptop"}},
      {"192.168.1.1", {"printer", "router"}},  // .1 and .10
      {"nothing", {}},
      {"", {"laptop", "nas", "printer", "router"}},
  };
  for (const auto& c : cases) {
    filter.setText(c.text);
    EXPECT_EQ(Names(), c.shown) << c.text;
  }
  // Choosing a host the filter hides clears it.
  filter.setText("rout");
  window.ShowHost("192.168.1.2");
  EXPECT_EQ(filter.text(), "");
  EXPECT_EQ(timeline().CurrentLine(), LineOf("nas"));
}

TEST_F(HistoryTimelineTest, ClickingAHostListsItsChangesNewestFirstCameAndWentAmongThem) {
  QTableWidget& changes = *Child<QTableWidget>(window, "changes");
  EXPECT_EQ(changes.rowCount(), 0);
  QTest::mouseClick(timeline().viewport(), Qt::LeftButton, {}, At("router", May2(5, 0)));
  EXPECT_EQ(timeline().CurrentLine(), LineOf("router"));
  ASSERT_EQ(changes.rowCount(), 3);
  const auto row = [&](int r) {
    std::vector<std::string> cells;
    for (int c = 0; c < changes.columnCount(); ++c) {
      cells.push_back(changes.item(r, c)->text().toStdString());
    }
    return cells;
  };
  using Cells = std::vector<std::string>;
  // Back at the first check that found it; gone at the third in a row that did not.
  EXPECT_EQ(row(0), (Cells{"2024-05-02 02:55:00", "came", "dead", "alive", "00-11-22-33-44-55",
                           "router.lan"}));
  EXPECT_EQ(row(1), (Cells{"2024-05-02 02:20:00", "went", "dead", "dead", "00-11-22-33-44-55",
                           "router.lan"}));
  EXPECT_EQ(row(2), (Cells{"2024-05-02 02:10:00", "changed", "alive", "dead",
                           "00-11-22-33-44-55", "router.lan"}));
  EXPECT_EQ(Child<QLabel>(window, "changesTitle")->text(),
            "Changes of router (192.168.1.1) in the last 24 hours: 3");
  // The choice stays with the host when the order changes.
  combo("sortBy").setCurrentIndex(1);
  EXPECT_EQ(timeline().CurrentLine(), LineOf("router"));
  EXPECT_EQ(changes.rowCount(), 3);
}

TEST_F(HistoryTimelineTest, CloseAndEscapeCloseIt) {
  window.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
  QTest::keyClick(&window, Qt::Key_Escape);
  EXPECT_FALSE(window.isVisible());
  window.show();
  QPushButton& close = *Child<QPushButton>(window, "btClose");
  EXPECT_EQ(close.text(), "Close");
  close.click();
  EXPECT_FALSE(window.isVisible());
}

// A screen reader reaches every line: the timeline is a list, each line an item that says
// the host, its state at the last check and its uptime of the time checked.
TEST_F(HistoryTimelineTest, EachLineIsAnItemAScreenReaderReads) {
  QAccessibleInterface* list = QAccessible::queryAccessibleInterface(&timeline());
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->role(), QAccessible::List);
  ASSERT_EQ(list->childCount(), 4);
  const auto name = [&](const std::string& host) {
    QAccessibleInterface* item = list->child(LineOf(host));
    EXPECT_EQ(item->role(), QAccessible::ListItem);
    EXPECT_EQ(item->parent(), list);
    EXPECT_EQ(list->indexOfChild(item), LineOf(host));
    return item->text(QAccessible::Name).toStdString();
  };
  const auto says = [&](const std::string& host, const char* pattern) {
    return QRegularExpression(pattern).match(QString::fromStdString(name(host))).hasMatch();
  };
  EXPECT_TRUE(says("router", R"(^router, 192\.168\.1\.1: alive at the last check; )"
                             R"(up \d+\.\d\d % of 2\d h \d+ min checked$)"))
      << name("router");
  EXPECT_TRUE(says("laptop", R"(^laptop, 192\.168\.1\.4: alive at the last check; )"
                             R"(up 100\.00 % of 1 h \d+ min checked$)"))
      << name("laptop");
  EXPECT_EQ(name("printer"), "printer, 192.168.1.10: not checked in this span");

  timeline().SetCurrentLine(LineOf("nas"));
  ASSERT_NE(list->focusChild(), nullptr);
  EXPECT_EQ(list->indexOfChild(list->focusChild()), LineOf("nas"));
  EXPECT_TRUE(list->child(LineOf("nas"))->state().selected);
  EXPECT_FALSE(list->child(LineOf("router"))->state().selected);
  // Narrowed by the filter, the list has fewer items.
  Child<QLineEdit>(window, "filter")->setText("rout");
  EXPECT_EQ(list->childCount(), 1);
  EXPECT_EQ(list->child(0)->text(QAccessible::Name).left(7), "router,");
}

// Until the user chooses a span, it is the shortest that holds every check, at most a day:
// a first hour of checks fills the bars.
TEST(HistoryTimeline, TheSpanFitsTheChecksUntilTheUserChoosesOne) {
  const struct {
    minutes checkedFor;
    const char* span;
  } cases[] = {{40min, "1 hour"}, {3h, "6 hours"}, {30h, "24 hours"}};
  TempFolder folder;
  for (const auto& c : cases) {
    const std::string path =
        (folder.path() / (std::to_string(c.checkedFor.count()) + ".sqlite")).string();
    {
      HistoryStore store(path);
      for (HistoryTime at = kNow - c.checkedFor; at < kNow; at += 5min)
        store.Record({kNetwork, at, at + 10s, {{"192.168.1.1", "router", "alive", true, "", ""}}});
    }
    HistoryWindow window;
    window.SetClock([] { return kNow; });
    window.SetNetwork(path, kNetwork, "Office", kHosts);
    QComboBox& span = *Child<QComboBox>(window, "span");
    EXPECT_EQ(span.currentText(), c.span) << c.checkedFor.count() << " min";
  }
}

TEST_F(HistoryTimelineTest, ASpanTheUserChoseStays) {
  QComboBox& span = combo("span");
  EXPECT_EQ(span.currentText(), "24 hours");  // two days of checks: a day at first
  span.setCurrentIndex(span.findText("1 hour"));
  window.Refresh();
  EXPECT_EQ(span.currentText(), "1 hour");
}

TEST(HistoryTimeline, SaysSoWhenThereIsNoHistoryYet) {
  TempFolder folder;
  HistoryWindow window;
  const std::string path = (folder.path() / "none.sqlite").string();
  window.SetNetwork(path, kNetwork, "Office", kHosts);
  EXPECT_TRUE(Child<QLabel>(window, "note")->text().startsWith("No history of this file yet"));
  EXPECT_EQ(window.Timeline().Lines().size(), kHosts.size());
  EXPECT_FALSE(std::filesystem::exists(path)) << "looking makes no history";
}

// The history knows a file by its path: a copy of it elsewhere has none yet, and the
// window says so and which files the history holds, not a timeline of grey alone.
TEST(HistoryTimeline, SaysSoForACopyOfAFileWithAHistory) {
  TempFolder folder;
  const std::string path = (folder.path() / "history.sqlite").string();
  WriteHistory(path);
  HistoryWindow window;
  window.SetClock([] { return kNow; });
  window.SetNetwork(path, "/home/ann/office.nwd", "Office", kHosts);
  EXPECT_EQ(Child<QLabel>(window, "note")->text().toStdString(),
            "No history of /home/ann/office.nwd yet; the history holds /srv/office.nwd.");
  window.SetNetwork(path, kNetwork, "Office", kHosts);
  EXPECT_TRUE(Child<QLabel>(window, "note")->isHidden());
}

// ---- from the main window --------------------------------------------------------------

class HistoryFromMainWindow : public CheckFixture {
protected:
  HistoryFromMainWindow() { window.SetHistoryFile(HistoryFile()); }
  HistoryOpener& opener() { return *Child<HistoryOpener>(window, "historyOpener"); }
  std::string HistoryFile() const { return (folder.path() / "history.sqlite").string(); }
};

TEST_F(HistoryFromMainWindow, NetworkHistoryShowsEveryHostOfTheFile) {
  std::vector<std::string> addresses;
  for (int n = 1; n <= 20; ++n) addresses.push_back("127.0.0." + std::to_string(n));
  Load(NetworkText(addresses));
  QAction& menu = *Child<QAction>(window, "mNetworkHistory");
  EXPECT_EQ(menu.shortcut(), QKeySequence(Qt::CTRL | Qt::Key_H));
  menu.trigger();
  ASSERT_NE(opener().Window(), nullptr);
  EXPECT_TRUE(opener().Window()->isVisible());
  EXPECT_EQ(opener().Window()->Timeline().Lines().size(), 20u) << "more than the grid's 15";
}

TEST_F(HistoryFromMainWindow, ARowsContextMenuOpensTheHistoryOfItsHost) {
  Load(NetworkText({"127.0.0.1", "127.0.0.2", "127.0.0.3"}));
  QTableWidget& grid = *Child<QTableWidget>(window, "sgNetwork");
  const QPoint row2 = grid.visualItemRect(grid.item(1, 0)).center();
  emit grid.customContextMenuRequested(row2);
  // One menu for the row: waking it, and its history.
  QMenu& menu = *Child<QMenu>(window, "hostMenu");
  QStringList texts;
  QAction* history = nullptr;
  for (QAction* action : menu.actions()) {
    texts << action->text();
    if (action->text() == "History of host2") history = action;
  }
  ASSERT_NE(history, nullptr) << texts.join(", ").toStdString();
  EXPECT_EQ(texts, (QStringList{"Wake host2", "History of host2"}));
  history->trigger();
  menu.close();
  const TimelineWidget& timeline = opener().Window()->Timeline();
  ASSERT_GE(timeline.CurrentLine(), 0);
  EXPECT_EQ(timeline.Lines()[timeline.CurrentLine()].address, "127.0.0.2");
}

// On a screen with room beside the main window (the test app_history_on_a_wide_screen runs
// this on one of 1600x1000), the history opens there, narrowed to the room beside it.
TEST_F(HistoryFromMainWindow, OpensBesideTheMainWindowOnAWideScreen) {
  window.show();
  const QRect screen = window.screen()->availableGeometry();
  if (screen.width() < 1600) GTEST_SKIP() << "no room beside the main window on this screen";
  Load(NetworkText({"127.0.0.1"}));
  Child<QAction>(window, "mNetworkHistory")->trigger();
  const QRect history = opener().Window()->frameGeometry();
  EXPECT_FALSE(history.intersects(window.frameGeometry()));
  EXPECT_TRUE(screen.contains(history));
  EXPECT_LT(opener().Window()->width(), 1000) << "narrower than at first, to fit the room";
}

TEST_F(HistoryFromMainWindow, AnOpenWindowShowsTheCheckThatJustEnded) {
  Load(NetworkText({"127.0.0.1"}));
  Child<QAction>(window, "mNetworkHistory")->trigger();
  const TimelineWidget& timeline = opener().Window()->Timeline();
  ASSERT_EQ(timeline.Lines().size(), 1u);
  EXPECT_FALSE(timeline.Lines()[0].uptime.Ratio()) << "nothing recorded yet";
  ASSERT_TRUE(RunCheck());
  // The window records its check in the history, and the history window shows it.
  ASSERT_TRUE(WaitUntil([&] { return timeline.Lines()[0].uptime.Ratio().has_value(); }, 5000));
  EXPECT_EQ(*timeline.Lines()[0].uptime.Ratio(), 1.0);
  EXPECT_EQ(timeline.Lines()[0].uptime.intervals.back().state, TimelineState::NotChecked)
      << "from the check's end to now";
}

}  // namespace
