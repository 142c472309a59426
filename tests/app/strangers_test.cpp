// The window's watch for strangers: Options > Watch for strangers, what a check and the
// listener between checks announce in the status line and the tray notice, the Strangers
// window (its columns, sorting, Acknowledge..., the line for the file, Wake), and the
// status line's sentences of new devices and moved hosts. The sightings come from a fake
// of the neighbour table and the listener; the checks run through scripted interpreters.
#include "app/historylook.h"
#include "app/statusline.h"
#include "app/strangerswindow.h"
#include "app/windowstrangers.h"
#include "history/historypath.h"
#include "history/historystore.h"
#include "fakewakes.h"
#include "officewindow.h"
#include "windowparts.h"

#include <gtest/gtest.h>

#include <QClipboard>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QTableWidget>

#include <algorithm>
#include <atomic>
#include <map>
#include <thread>

namespace {

using namespace std::chrono_literals;

const char* const kIntelCard = "00:1b:21:0a:0b:0c";

/// The neighbour table and the listener as the test sets them.
struct FakeLinks {
  std::vector<Sighting> table;  ///< what every reading of the table gives
  std::vector<Sighting> heard;  ///< what the listener hears next
  bool mayListen = true;
  std::vector<std::chrono::milliseconds> readWithin;

  SightingSources Sources() {
    SightingSources sources;
    sources.neighbours = [this](std::chrono::milliseconds within) {
      readWithin.push_back(within);
      return std::optional<std::vector<Sighting>>(table);
    };
    sources.listen = [this](std::string& why) -> std::function<std::vector<Sighting>()> {
      if (!mayListen) {
        why = "cannot listen on the local links (Operation not permitted): it needs the right "
              "to capture packets, CAP_NET_RAW";
        return {};
      }
      return [this] { return std::exchange(heard, {}); };
    };
    return sources;
  }
};

class StrangersWindowTest : public OfficeWindowTest {
protected:
  StrangersWindowTest() {
    beforeSettings = [this](TfLanterix& made) {
      // The fake links before the settings may turn the watch on: never the system's.
      made.Strangers().SetSources(links.Sources());
      // Names come from the test, never from a server on the network.
      made.Strangers().SetNamerOfServer([this](const std::string& dnsServer) -> StrangerNamer {
        return [this, dnsServer](const std::vector<std::string>& addresses) {
          std::vector<ReverseName> answers;
          // A server that keeps the window waiting, as the test says (at most 10 s).
          for (int n = 0; holdNames && n < 1000; ++n) std::this_thread::sleep_for(10ms);
          for (const std::string& address : addresses) {
            asked.push_back(dnsServer + " " + address);
            const auto name = names.find(address);
            answers.push_back({true, name == names.end() ? "" : name->second});
          }
          return answers;
        };
      });
      made.SetMakerLookup([](const std::string& mac) -> std::optional<std::string> {
        if (mac.rfind("00:1b:21", 0) == 0) return "Intel Corporate";
        return std::nullopt;
      });
    };
    window = NewWindow();
  }

  /// The whole status line (a line cut to its room is whole in the tooltip).
  QString WholeStatusLine() const {
    const QLabel& line = window->findChild<CheckStatusArea*>("checkStatus")->StatusLine();
    return line.toolTip().isEmpty() ? line.text() : line.toolTip();
  }
  QAction& WatchOption() const { return *Child<QAction>(*window, "mOptionsStrangers"); }
  std::vector<StrangerMemory> Remembered() const {
    return HistoryStore(historyFile, HistoryAccess::Read).Strangers(NetworkOfFile(file));
  }
  void TurnWatchOn() {
    if (!WatchOption().isChecked()) WatchOption().trigger();
  }

  FakeLinks links;
  std::map<std::string, std::string> names;  ///< what the DNS server says of addresses
  std::vector<std::string> asked;             ///< "server address" of every name asked
  std::atomic<bool> holdNames{false};         ///< the server does not answer yet
};

TEST_F(StrangersWindowTest, WatchForStrangersIsOffAtFirstStartAndRemembered) {
  EXPECT_TRUE(Child<QMenu>(*window, "mOptions")->actions().contains(&WatchOption()));
  EXPECT_EQ(WatchOption().text(), "&Watch for strangers");
  EXPECT_TRUE(WatchOption().isCheckable());
  EXPECT_FALSE(WatchOption().isChecked());
  links.table = {{kIntelCard, "10.0.0.57"}};
  Check();
  EXPECT_TRUE(links.readWithin.empty());
  EXPECT_TRUE(Remembered().empty());

  WatchOption().trigger();
  window = NewWindow();
  EXPECT_TRUE(WatchOption().isChecked());
  EXPECT_TRUE(window->Strangers().IsWatching());
  Check();
  ASSERT_EQ(Remembered().size(), 1u);
  // The table is read over the check's own time, not what it kept from before.
  ASSERT_EQ(links.readWithin.size(), 1u);
  EXPECT_GT(links.readWithin.front().count(), 0);

  // Without a history nothing is watched; the option stays as set.
  Child<QAction>(*window, "mOptionsHistory")->trigger();
  EXPECT_FALSE(window->Strangers().IsWatching());
  EXPECT_TRUE(WatchOption().isChecked());
  WatchOption().trigger();
  window = NewWindow();
  EXPECT_FALSE(WatchOption().isChecked());
}

TEST_F(StrangersWindowTest, ACheckAnnouncesNewDevicesAndMovedHostsOnce) {
  TurnWatchOn();
  Check();  // the history learns the printer's card
  // A stranger, a randomised one, and the printer's card at an address the file does not
  // list; the printer at its own address passes.
  links.table = {{kIntelCard, "10.0.0.57"},
                 {"da:a1:19:00:00:01", "10.0.0.60"},
                 {"02:00:00:00:00:02", "10.0.0.58"},
                 {"02:00:00:00:00:02", "10.0.0.2"}};
  Check();
  EXPECT_TRUE(WholeStatusLine().endsWith(
      " New devices: 10.0.0.57 (Intel Corporate), 10.0.0.60. printer moved to 10.0.0.58."))
      << WholeStatusLine().toStdString();
  EXPECT_EQ(window->LastChangeNotice(),
            "New devices: 10.0.0.57 (Intel Corporate), 10.0.0.60. printer moved to 10.0.0.58.");
  // Seen again: nothing more to tell.
  Check();
  EXPECT_FALSE(WholeStatusLine().contains("New device")) << WholeStatusLine().toStdString();
  EXPECT_FALSE(WholeStatusLine().contains("moved")) << WholeStatusLine().toStdString();
}

TEST_F(StrangersWindowTest, NewStrangersNamesAreAskedOfTheFilesDnsServerWhileTheOptionIsOn) {
  QAction& askNames = *Child<QAction>(*window, "mOptionsStrangerNames");
  EXPECT_TRUE(askNames.isChecked());
  EXPECT_FALSE(askNames.isEnabled());  // it follows the watch
  TurnWatchOn();
  EXPECT_TRUE(askNames.isEnabled());
  names["10.0.0.57"] = "anna-pc.office.lan";
  links.table = {{kIntelCard, "10.0.0.57"}};
  Check();
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked.front(), window->DnsServer() + " 10.0.0.57");
  const std::vector<StrangerMemory> kept = Remembered();
  ASSERT_EQ(kept.size(), 1u);
  EXPECT_EQ(kept.front().dnsName, "anna-pc.office.lan");
  Check();  // named: not asked again
  EXPECT_EQ(asked.size(), 1u);

  // Turned off (and remembered so), a new device is not asked for.
  askNames.trigger();
  window = NewWindow();
  EXPECT_FALSE(Child<QAction>(*window, "mOptionsStrangerNames")->isChecked());
  links.table = {{"00:1b:21:00:00:09", "10.0.0.70"}};
  Check();
  EXPECT_EQ(asked.size(), 1u);
  EXPECT_EQ(Remembered().size(), 2u);
}

TEST_F(StrangersWindowTest, AServerSlowToNameHoldsTheDevicesNotTheWindow) {
  TurnWatchOn();
  names["10.0.0.57"] = "anna-pc.office.lan";
  links.table = {{kIntelCard, "10.0.0.57"}};
  holdNames = true;
  const int before = checks;
  window->btRunClick();
  ASSERT_TRUE(WaitUntil([&] { return checks > before; }));
  // The check's results are shown while the server is asked; its devices wait for their
  // names, and what is heard meanwhile waits behind them.
  EXPECT_TRUE(window->Strangers().IsNaming());
  EXPECT_TRUE(WholeStatusLine().contains("Checked at")) << WholeStatusLine().toStdString();
  links.heard = {{"00:1b:21:00:00:09", "10.0.0.70"}};
  ASSERT_TRUE(WaitUntil([&] { return links.heard.empty(); }, 5000));
  EXPECT_TRUE(Remembered().empty());

  holdNames = false;
  ASSERT_TRUE(WaitUntil([&] { return !window->Strangers().IsNaming(); }, 15000));
  std::vector<StrangerMemory> kept = Remembered();
  ASSERT_EQ(kept.size(), 2u);
  std::sort(kept.begin(), kept.end(),
            [](const StrangerMemory& a, const StrangerMemory& b) { return a.firstSeen < b.firstSeen; });
  EXPECT_EQ(kept[0].macAddress, kIntelCard);
  EXPECT_EQ(kept[0].dnsName, "anna-pc.office.lan");
  EXPECT_EQ(kept[1].macAddress, "00:1b:21:00:00:09");
  EXPECT_EQ(window->LastChangeNotice(), "New device: 10.0.0.70 (Intel Corporate).");
}

TEST_F(StrangersWindowTest, ADeviceAwayLongerThanTheDaysSetIsNewAgain) {
  QAction& away = *Child<QAction>(*window, "mOptionsStrangerAwayDays");
  EXPECT_EQ(away.text(), "New again after 30 days &away...");
  EXPECT_FALSE(away.isEnabled());  // it follows the watch
  TurnWatchOn();
  EXPECT_TRUE(away.isEnabled());
  {
    // Two cards last seen three days ago.
    HistoryStore store(historyFile);
    const HistoryTime before = std::chrono::system_clock::now() - 72h;
    store.RecordSightings(NetworkOfFile(file),
                          {{kIntelCard, "10.0.0.57"}, {"00:1b:21:00:00:09", "10.0.0.70"}}, {},
                          before, {});
  }
  links.table = {{kIntelCard, "10.0.0.57"}};
  Check();
  EXPECT_FALSE(WholeStatusLine().contains("New device")) << WholeStatusLine().toStdString();

  window->Strangers().SetAwayDays(2);
  window = NewWindow();  // remembered
  EXPECT_EQ(window->Strangers().AwayDays(), 2);
  EXPECT_EQ(Child<QAction>(*window, "mOptionsStrangerAwayDays")->text(),
            "New again after 2 days &away...");
  links.table = {{"00:1b:21:00:00:09", "10.0.0.70"}};
  Check();
  EXPECT_TRUE(WholeStatusLine().endsWith(" New device: 10.0.0.70 (Intel Corporate)."))
      << WholeStatusLine().toStdString();
  window->Strangers().SetAwayDays(0);
  EXPECT_EQ(Child<QAction>(*window, "mOptionsStrangerAwayDays")->text(),
            "New again after 1 day &away...");
}

TEST_F(StrangersWindowTest, RandomisedAddressesLeftOutAreListedButNeverAnnounced) {
  QAction& leaveOut = *Child<QAction>(*window, "mOptionsStrangerRandomised");
  EXPECT_FALSE(leaveOut.isChecked());
  EXPECT_FALSE(leaveOut.isEnabled());  // it follows the watch
  TurnWatchOn();
  leaveOut.trigger();
  window = NewWindow();  // remembered
  ASSERT_TRUE(Child<QAction>(*window, "mOptionsStrangerRandomised")->isChecked());
  links.table = {{kIntelCard, "10.0.0.57"}, {"da:a1:19:00:00:01", "10.0.0.60"}};
  Check();
  EXPECT_TRUE(WholeStatusLine().endsWith(" New device: 10.0.0.57 (Intel Corporate)."))
      << WholeStatusLine().toStdString();
  EXPECT_EQ(Remembered().size(), 2u);
}

TEST_F(StrangersWindowTest, WhatIsHeardBetweenTheChecksIsAnnouncedAtOnce) {
  TurnWatchOn();
  Check();
  links.heard = {{kIntelCard, "10.0.0.57"}};
  ASSERT_TRUE(WaitUntil([&] { return WholeStatusLine().contains("New device"); }, 5000));
  EXPECT_TRUE(WholeStatusLine().endsWith(". New device: 10.0.0.57 (Intel Corporate)."))
      << WholeStatusLine().toStdString();
  EXPECT_EQ(window->LastChangeNotice(), "New device: 10.0.0.57 (Intel Corporate).");
  ASSERT_EQ(Remembered().size(), 1u);
}

TEST_F(StrangersWindowTest, WithoutTheRightToListenItSaysSoOnceAndReadsTheTable) {
  links.mayListen = false;
  window->Strangers().SetSources(links.Sources());
  TurnWatchOn();
  links.table = {{kIntelCard, "10.0.0.57"}};
  Check();
  EXPECT_TRUE(WholeStatusLine().contains(
      " Strangers are seen only in the neighbour table of each check: cannot listen on the "
      "local links (Operation not permitted): it needs the right to capture packets, "
      "CAP_NET_RAW. New device: 10.0.0.57 (Intel Corporate)."))
      << WholeStatusLine().toStdString();
  Check();
  EXPECT_FALSE(WholeStatusLine().contains("CAP_NET_RAW")) << WholeStatusLine().toStdString();
  EXPECT_EQ(Remembered().size(), 1u);
}

// The strangers window over a history filled by the watch's own recording.
class StrangersListTest : public StrangersWindowTest {
protected:
  StrangersListTest() {
    const std::string network = NetworkOfFile(file);
    HistoryStore store(historyFile);
    const HistoryTime t0 = std::chrono::system_clock::now() - 2h;
    store.RecordSightings(network, {{kIntelCard, "fe80::21b:21ff:fe0a:b0c"}}, {}, t0, {});
    store.RecordSightings(network, {{kIntelCard, "10.0.0.57"}}, {}, t0 + 1min, {});
    store.RecordSightings(network, {{"da:a1:19:00:00:01", "10.0.0.9"}}, {}, t0 + 1h, {});
    store.RecordSightings(network, {{"00:11:22:33:44:55", "fe80::1"}}, {}, t0 + 30min, {});
    store.NameStranger(network, kIntelCard, "anna-pc.office.lan", t0 + 1min);
  }

  StrangersWindow& Open() {
    QAction& entry = *Child<QAction>(*window, "mNetworkStrangers");
    EXPECT_EQ(entry.text(), "&Strangers");
    EXPECT_EQ(entry.shortcut(), QKeySequence(Qt::CTRL | Qt::Key_D));
    entry.trigger();
    StrangersWindow* shown = window->StrangersWindowOpener().Window();
    EXPECT_TRUE(shown && shown->isVisible());
    return *shown;
  }
  static QStringList Column(StrangersWindow& list, int column) {
    QStringList cells;
    for (int row = 0; row < list.Table().rowCount(); ++row)
      cells << list.Table().item(row, column)->text();
    return cells;
  }
  /// The row's context menu entry of that text, as it would pop up.
  static QAction* Entry(StrangersWindow& list, int row, const QString& text, QMenu& menu) {
    list.FillMenu(menu, row);
    for (QAction* action : menu.actions()) {
      if (action->text() == text) return action;
    }
    return nullptr;
  }
  static int RowOf(StrangersWindow& list, const QString& mac) {
    return static_cast<int>(Column(list, StrangersWindow::kMacAddress).indexOf(mac));
  }

  WakeController& wake = *Child<WakeController>(*window, "wakeController");
  FakeWakes wakes{wake, fake};
};

TEST_F(StrangersListTest, ListsTheHistorysStrangersAndSortsByEveryColumn) {
  StrangersWindow& list = Open();
  EXPECT_EQ(list.windowTitle(), "Strangers of Office");
  // The latest seen first.
  EXPECT_EQ(Column(list, StrangersWindow::kMacAddress),
            QStringList({"da:a1:19:00:00:01", "00:11:22:33:44:55", kIntelCard}));
  const int anna = RowOf(list, kIntelCard);
  QTableWidget& table = list.Table();
  EXPECT_EQ(table.item(anna, StrangersWindow::kAddresses)->text(),
            "10.0.0.57 fe80::21b:21ff:fe0a:b0c");
  EXPECT_EQ(table.item(anna, StrangersWindow::kMaker)->text(), "Intel Corporate");
  EXPECT_EQ(table.item(anna, StrangersWindow::kDnsName)->text(), "anna-pc.office.lan");
  EXPECT_EQ(table.item(anna, StrangersWindow::kRandomised)->text(), "");
  EXPECT_EQ(table.item(RowOf(list, "da:a1:19:00:00:01"), StrangersWindow::kRandomised)->text(),
            "yes");
  const QRegularExpression localTime(R"(^\d{4}-\d\d-\d\d \d\d:\d\d:\d\d$)");
  EXPECT_TRUE(localTime.match(table.item(anna, StrangersWindow::kFirstSeen)->text()).hasMatch());
  EXPECT_LT(table.item(anna, StrangersWindow::kFirstSeen)->text(),
            table.item(anna, StrangersWindow::kLastSeen)->text());

  // Addresses by their numbers, IPv6 after IPv4; each column both ways.
  table.sortByColumn(StrangersWindow::kAddresses, Qt::AscendingOrder);
  EXPECT_EQ(Column(list, StrangersWindow::kAddresses),
            QStringList({"10.0.0.9", "10.0.0.57 fe80::21b:21ff:fe0a:b0c", "fe80::1"}));
  table.sortByColumn(StrangersWindow::kFirstSeen, Qt::AscendingOrder);
  EXPECT_EQ(Column(list, StrangersWindow::kMacAddress),
            QStringList({kIntelCard, "00:11:22:33:44:55", "da:a1:19:00:00:01"}));
  table.sortByColumn(StrangersWindow::kMaker, Qt::DescendingOrder);
  EXPECT_EQ(Column(list, StrangersWindow::kMaker).front(), "Intel Corporate");

  // A check while it is open shows what the watch added.
  TurnWatchOn();
  links.table = {{"00:1b:21:00:00:09", "10.0.0.70"}};
  Check();
  EXPECT_EQ(table.rowCount(), 4);
  EXPECT_TRUE(Column(list, StrangersWindow::kAddresses).contains("10.0.0.70"));
  // The order chosen stays.
  EXPECT_EQ(table.horizontalHeader()->sortIndicatorSection(), StrangersWindow::kMaker);
  EXPECT_EQ(Column(list, StrangersWindow::kMaker).mid(0, 2),
            QStringList({"Intel Corporate", "Intel Corporate"}));
}

TEST_F(StrangersListTest, AcknowledgesCopiesALineForTheFileAndWakes) {
  StrangersWindow& list = Open();
  QString asked;
  QString offered;
  std::optional<QString> answer = QString("Anna's laptop");
  list.SetNoteAsker([&](QWidget&, const QString& device, const QString& before) {
    asked = device;
    offered = before;
    return answer;
  });
  {
    QMenu menu;
    QAction* copy = Entry(list, RowOf(list, kIntelCard), "Copy as a line for the file", menu);
    ASSERT_TRUE(copy && copy->isEnabled());
    copy->trigger();
    EXPECT_EQ(QGuiApplication::clipboard()->text(),
              "anna-pc         10.0.0.57       Intel Corporate (00:1b:21:0a:0b:0c)");
  }
  {
    QMenu menu;
    Entry(list, RowOf(list, kIntelCard), "Acknowledge...", menu)->trigger();
  }
  EXPECT_EQ(asked, kIntelCard);
  EXPECT_EQ(offered, "");
  EXPECT_EQ(list.Table().item(RowOf(list, kIntelCard), StrangersWindow::kAcknowledged)->text(),
            "yes: Anna's laptop");
  const std::vector<StrangerMemory> kept = Remembered();
  const auto anna = std::find_if(kept.begin(), kept.end(), [](const StrangerMemory& device) {
    return device.macAddress == kIntelCard;
  });
  ASSERT_NE(anna, kept.end());
  EXPECT_TRUE(anna->acknowledged);
  EXPECT_EQ(anna->note, "Anna's laptop");
  {
    // Asked again, the note given is offered; a cancelled dialog changes nothing.
    answer.reset();
    QMenu menu;
    Entry(list, RowOf(list, kIntelCard), "Acknowledge...", menu)->trigger();
    EXPECT_EQ(offered, "Anna's laptop");
    EXPECT_EQ(list.Table().item(RowOf(list, kIntelCard), StrangersWindow::kAcknowledged)->text(),
              "yes: Anna's laptop");
  }
  {
    // The note names it now; a device without a DNS name or maker gets a name to change.
    QMenu menu;
    Entry(list, RowOf(list, kIntelCard), "Copy as a line for the file", menu)->trigger();
    EXPECT_EQ(QGuiApplication::clipboard()->text(),
              "anna-pc         10.0.0.57       Anna's laptop (00:1b:21:0a:0b:0c)");
    QMenu other;
    Entry(list, RowOf(list, "da:a1:19:00:00:01"), "Copy as a line for the file", other)->trigger();
    EXPECT_EQ(QGuiApplication::clipboard()->text(),
              "device-000001   10.0.0.9        da:a1:19:00:00:01");
  }
  {
    // Seen at IPv6 addresses only: no line for the file, no wake.
    QMenu menu;
    const int row = RowOf(list, "00:11:22:33:44:55");
    EXPECT_FALSE(Entry(list, row, "Copy as a line for the file", menu)->isEnabled());
    EXPECT_FALSE(Entry(list, row, "Wake", menu)->isEnabled());
  }
  {
    QMenu menu;
    QAction* wakeEntry = Entry(list, RowOf(list, kIntelCard), "Wake", menu);
    ASSERT_TRUE(wakeEntry && wakeEntry->isEnabled());
    wakeEntry->trigger();
    ASSERT_TRUE(WaitUntil([&] { return !wakes.Cards().empty(); }));
    EXPECT_EQ(wakes.Cards().front(), std::string("\x00\x1b\x21\x0a\x0b\x0c", 6));
  }
  wake.Waker().Cancel();
}

TEST(StrangersStatusLine, NamesNewDevicesAndMovedHostsAfterTheComingsAndGoings) {
  const struct {
    std::vector<StatusDevice> devices;
    std::string sentence;
  } cases[] = {
      {{}, ""},
      {{{"10.0.0.57", "Intel Corporate"}}, "New device: 10.0.0.57 (Intel Corporate)."},
      {{{"10.0.0.57", ""}}, "New device: 10.0.0.57."},
      {{{"10.0.0.57", "A"}, {"10.0.0.58", ""}, {"fe80::1", "C"}, {"10.0.0.60", ""}, {"10.0.0.61", ""}},
       "New devices: 10.0.0.57 (A), 10.0.0.58, fe80::1 (C); and 2 more."},
  };
  for (const auto& c : cases) EXPECT_EQ(NewDevicesSentence(c.devices), c.sentence) << c.sentence;
  EXPECT_EQ(MovedSentence({{"printer", "10.0.0.57", "moved"}, {"printer", "10.0.0.58", "moved"}}),
            "printer moved to 10.0.0.57; printer moved to 10.0.0.58.");

  StatusLine line;
  line.checked = "Checked at 10:41:02: 2 alive";
  line.comingsAndGoings = {{"laptop", "10.0.0.3", "went"}};
  line.newDevices = {{"10.0.0.57", "Intel Corporate"}};
  line.moved = {{"printer", "10.0.0.58", "moved"}};
  line.notifications = " Notifications paused until 11:00.";
  EXPECT_EQ(ComposeStatusLine(line),
            "Checked at 10:41:02: 2 alive. laptop went. New device: 10.0.0.57 (Intel "
            "Corporate). printer moved to 10.0.0.58. Notifications paused until 11:00.");

  // The tray notice says the same after the comings and goings.
  HostChange went;
  went.address = "10.0.0.3";
  went.name = "laptop";
  went.kind = ChangeKind::Went;
  HostChange stranger;
  stranger.address = "10.0.0.57";
  stranger.kind = ChangeKind::New;
  stranger.maker = "Intel Corporate";
  HostChange moved;
  moved.address = "10.0.0.58";
  moved.name = "printer";
  moved.kind = ChangeKind::Moved;
  moved.listedAddress = "10.0.0.2";
  EXPECT_EQ(ComingsAndGoingsNotice({went, stranger, moved}).toStdString(),
            "Went: laptop (10.0.0.3). New device: 10.0.0.57 (Intel Corporate). printer moved "
            "to 10.0.0.58.");
  EXPECT_TRUE(StatusChangesOf({stranger, moved}).empty());
}

}  // namespace
