// The main window's New command and grid.
#include "app/checkstatusarea.h"
#include "app/mainwindow.h"
#include "testsupport.h"
#include "windowparts.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QMessageBox>
#include <QSettings>

#include <sstream>

namespace {

std::string HostLine(const std::string& name, const std::string& address,
                     const std::string& description) {
  std::string line = name;
  line.resize(16, ' ');
  line += address;
  line.resize(32, ' ');
  return line + description;
}

std::string NetworkFile(const std::vector<std::array<std::string, 3>>& hosts,
                        const std::string& dns = "192.168.1.1",
                        const std::string& title = "Test network") {
  std::string text = title + "\nDNS=" + dns + "\n";
  for (const auto& [name, address, description] : hosts)
    text += HostLine(name, address, description) + "\n";
  return text;
}

class MainWindowTest : public testing::Test {
protected:
  std::string Cell(int column, int row) const { return Grid(window).Cell(column, row); }
  bool RunEnabled() const { return Child<QPushButton>(window, "btRun")->isEnabled(); }
  std::string StatusLine() const {
    return window.findChild<CheckStatusArea*>("checkStatus")->StatusLine().text().toStdString();
  }
  void Load(const std::string& fileName) {
    boxes.fileToOpen = fileName;
    window.mNetworkNewClick();
  }

  TempFolder folder;
  RecordingBoxes boxes;
  TfLanterix window{boxes};
};

TEST_F(MainWindowTest, ShowsHostsWithRepeatedNamesOnceAndStateUnknown) {
  Load(folder.Write("home.nwd", NetworkFile({{"router", "192.168.1.1", "Internet router"},
                                             {"pc-office", "192.168.1.20", "Office computer"},
                                             {"pc-office", "192.168.1.21", "Second card"},
                                             {"laptop", "192.168.1.30", ""}})));
  ASSERT_TRUE(boxes.boxes.empty());
  const std::vector<std::array<std::string, 6>> expected = {
      {"router", "Internet router", "", "192.168.1.1", "", "unknown"},
      {"pc-office", "Office computer", "", "192.168.1.20", "", "unknown"},
      {"", "Second card", "", "192.168.1.21", "", "unknown"},
      {"laptop", "", "", "192.168.1.30", "", "unknown"},
  };
  for (int row = 1; row <= 4; ++row)
    for (int column = 0; column < 6; ++column)
      EXPECT_EQ(Cell(column, row), expected[row - 1][column]) << row << "," << column;
  EXPECT_EQ(Cell(3, 5), "");
  EXPECT_EQ(window.Directory(), folder.path().string());
  EXPECT_EQ(window.DnsServer(), "192.168.1.1");
  EXPECT_TRUE(RunEnabled());
  ASSERT_EQ(boxes.dialogs.size(), 1u);
  EXPECT_EQ(boxes.dialogs[0][0], "Open network description file");
}

TEST_F(MainWindowTest, TwentyHostsFillFifteenRowsAndASmallerFileClearsThem) {
  std::vector<std::array<std::string, 3>> hosts;
  for (int i = 1; i <= 20; ++i)
    hosts.push_back({"pc" + std::to_string(i), "10.0.0." + std::to_string(i), "host"});
  Load(folder.Write("big.nwd", NetworkFile(hosts, "10.0.0.1")));
  EXPECT_EQ(window.Hosts().size(), 20u);
  EXPECT_EQ(Cell(3, 15), "10.0.0.15");
  EXPECT_EQ(Cell(0, 15), "pc15");

  Load(folder.Write("small.nwd", NetworkFile({{"one", "10.0.0.1", "only"}}, "10.0.0.1")));
  EXPECT_EQ(Cell(3, 1), "10.0.0.1");
  for (int row = 2; row <= 15; ++row)
    for (int column = 0; column < 6; ++column) EXPECT_EQ(Cell(column, row), "") << row;
}

// The whole text of a label that may show it cut.
std::string WholeText(const QLabel& label) {
  return (label.toolTip().isEmpty() ? label.text() : label.toolTip()).toStdString();
}

// The title describes what the grid shows: it changes with the grid, on a good load only.
TEST_F(MainWindowTest, TitleOfTheShownNetworkBesideTheHeading) {
  const QLabel& title = *Child<QLabel>(window, "lbTitle");
  EXPECT_EQ(title.text(), "");
  Load(folder.Write("good.nwd", NetworkFile({{"a", "10.0.0.1", "first"}}, "10.0.0.1", "Lab")));
  EXPECT_EQ(title.text(), "Lab");
  EXPECT_EQ(title.toolTip(), "");
  EXPECT_EQ(Child<QLabel>(window, "StaticText1")->toolTip(), "Lab");
  EXPECT_EQ(Child<QLabel>(window, "StaticText1")->text(), "Home network: Intranet computers.");
  EXPECT_EQ(Child<QTableWidget>(window, "sgNetwork")->toolTip(), "");
  EXPECT_EQ(window.windowTitle(), "Network state");

  Load(folder.Write("bad.nwd", NetworkFile({{"b", "10.0.0.300", "x"}}, "10.0.0.2", "Other")));
  Load((folder.path() / "gone.nwd").string());
  ASSERT_EQ(boxes.boxes.size() + boxes.errorReports.size(), 2u);
  EXPECT_EQ(title.text(), "Lab");

  const std::string longTitle = "Network of the second floor, " + std::string(200, 'x');
  Load(folder.Write("long.nwd", NetworkFile({{"a", "10.0.0.1", "first"}}, "10.0.0.1", longTitle)));
  EXPECT_LT(title.fontMetrics().horizontalAdvance(title.text()), title.width());
  EXPECT_EQ(title.toolTip().toStdString(), longTitle);
}

TEST_F(MainWindowTest, NoticeTellsHowManyHostsHaveNoRow) {
  const QLabel& notice = *Child<QLabel>(window, "lbHiddenHosts");
  const struct {
    int hosts;
    std::string notice;
  } cases[] = {
      {20, "5 more hosts are checked but not shown; lanterix-check lists all"},
      {16, "1 more host is checked but not shown; lanterix-check lists all"},
      {15, ""},
      {3, ""},
  };
  for (const auto& [count, expected] : cases) {
    std::vector<std::array<std::string, 3>> hosts;
    for (int i = 1; i <= count; ++i) hosts.push_back({"pc", "10.0.0." + std::to_string(i), ""});
    Load(folder.Write("hosts.nwd", NetworkFile(hosts, "10.0.0.1")));
    EXPECT_EQ(window.Hosts().size(), static_cast<std::size_t>(count));
    EXPECT_EQ(WholeText(notice), expected) << count;
  }
}

TEST_F(MainWindowTest, DataErrorKeepsGridAndDisablesRun) {
  Load(folder.Write("good.nwd", NetworkFile({{"a", "10.0.0.1", "first"}}, "10.0.0.1")));
  ASSERT_TRUE(RunEnabled());
  const std::string directoryBefore = window.Directory();
  TempFolder other;
  Load(other.Write("bad.nwd", NetworkFile({{"b", "10.0.0.2", "x"}, {"c", "10.0.0.300", "y"}},
                                          "10.0.0.2")));
  ASSERT_EQ(boxes.boxes.size(), 1u);
  EXPECT_EQ(boxes.boxes[0].caption, "Data error");
  EXPECT_EQ(boxes.boxes[0].kind, MessageKind::Error);
  EXPECT_EQ(boxes.boxes[0].text, "Invalid IP address specified for host 2! Please, make "
                                 "correction in the network description file.");
  EXPECT_EQ(boxes.boxes[0].details,
            (other.path() / "bad.nwd").string() + ":4:17: \"10.0.0.300\" is not an IPv4 address");
  EXPECT_FALSE(RunEnabled());
  EXPECT_EQ(Cell(3, 1), "10.0.0.1");  // the previous file's rows stay on screen
  EXPECT_EQ(window.Hosts().size(), 2u);  // while the host list is the faulty file's
  EXPECT_EQ(window.Directory(), directoryBefore);
  // The line under the grid says which file the grid shows.
  EXPECT_EQ(StatusLine(), "bad.nwd could not be loaded; the grid still shows good.nwd, loaded before.");
}

TEST_F(MainWindowTest, AFirstLoadThatFailsSaysSoAndRunSaysWhatToDo) {
  Load(folder.Write("bad.nwd", NetworkFile({{"c", "10.0.0.300", "y"}}, "10.0.0.2")));
  EXPECT_EQ(StatusLine(), "bad.nwd could not be loaded.");
  Load((folder.path() / "gone.nwd").string());  // the error report's kind of failure
  EXPECT_EQ(StatusLine(), "gone.nwd could not be loaded.");
  ASSERT_TRUE(window.Hosts().empty());
  window.btRunClick();
  EXPECT_EQ(StatusLine(), "Load a network description file first: Network > New.");
}

TEST_F(MainWindowTest, CancelChangesNothing) {
  Load(folder.Write("good.nwd", NetworkFile({{"a", "10.0.0.1", "first"}}, "10.0.0.1")));
  const std::string directory = window.Directory();
  boxes.fileToOpen.reset();
  window.mNetworkNewClick();
  EXPECT_EQ(window.Directory(), directory);
  EXPECT_EQ(window.Hosts().size(), 1u);
  EXPECT_EQ(window.DnsServer(), "10.0.0.1");
  ASSERT_EQ(boxes.dialogs.size(), 2u);
  EXPECT_EQ(boxes.dialogs[1][1], directory);  // the dialog opens where the last file was
}

TEST_F(MainWindowTest, InputOutputErrorGoesToTheErrorReport) {
  Load(folder.Write("good.nwd", NetworkFile({{"a", "10.0.0.1", "first"}}, "10.0.0.1")));
  const std::string missing = (folder.path() / "gone.nwd").string();
  Load(missing);
  ASSERT_EQ(boxes.errorReports.size(), 1u);
  EXPECT_NE(boxes.errorReports[0].find("gone.nwd"), std::string::npos);
  EXPECT_TRUE(window.Hosts().empty());
  EXPECT_TRUE(window.DnsServer().empty());
  EXPECT_EQ(Cell(3, 1), "10.0.0.1");
  EXPECT_TRUE(RunEnabled());
  EXPECT_EQ(StatusLine(), "gone.nwd could not be loaded; the grid still shows good.nwd, loaded before.");
}

TEST_F(MainWindowTest, RunStaysDisabledWhenPingWasNotLocated) {
  TempFolder empty(true);
  window.SetToolFolders({});
  window.FormActivate();
  ASSERT_EQ(boxes.boxes.size(), 1u);
  EXPECT_EQ(boxes.boxes[0].text, "The Windows \"ping\" command has not been found!");
  EXPECT_FALSE(RunEnabled());
  Load(folder.Write("good.nwd", NetworkFile({{"a", "10.0.0.1", "first"}}, "10.0.0.1")));
  EXPECT_EQ(Cell(3, 1), "10.0.0.1");
  EXPECT_FALSE(RunEnabled());
}

// A file manager or the desktop entry starts "lanterix office.nwd"; without a file, the
// window reopens the file loaded last.
TEST_F(MainWindowTest, OpensTheFileOfTheCommandLineOrElseTheFileLoadedLast) {
  TempFolder here(true);
  here.Write("office.nwd", NetworkFile({{"a", "10.0.0.1", "first"}}, "10.0.0.1"));
  QSettings settings((folder.path() / "settings.ini").string().c_str(), QSettings::IniFormat);
  window.SetSettings(&settings);
  window.OpenAtStart(std::string("office.nwd"));
  EXPECT_EQ(window.Hosts().size(), 1u);
  EXPECT_TRUE(RunEnabled());

  const auto statusOf = [](const TfLanterix& w) {
    return w.findChild<CheckStatusArea*>("checkStatus")->StatusLine().text().toStdString();
  };
  TfLanterix next{boxes};
  next.SetSettings(&settings);
  next.OpenAtStart(std::nullopt);
  EXPECT_EQ(next.Hosts().size(), 1u);
  EXPECT_EQ(Grid(next).Cell(ColIPAddress, 1), "10.0.0.1");
  EXPECT_EQ(statusOf(next), "Reopened office.nwd, the file loaded last.");

  std::filesystem::remove(here.path() / "office.nwd");
  TfLanterix third{boxes};
  third.SetSettings(&settings);
  third.OpenAtStart(std::nullopt);
  EXPECT_TRUE(third.Hosts().empty());
  EXPECT_EQ(statusOf(third), "office.nwd, the file loaded last, is no longer there.");
  EXPECT_TRUE(boxes.boxes.empty());
  EXPECT_TRUE(boxes.errorReports.empty());
}

// The real box: its text as always, the details behind its "Show Details..." button.
TEST(MessageBoxes, ShowTheDetailsAsTheBoxsDetailedText) {
  MessageBoxes boxes;
  QString text;
  QString details;
  QTimer look;
  QObject::connect(&look, &QTimer::timeout, [&] {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
      auto* box = qobject_cast<QMessageBox*>(widget);
      if (!box || !box->isVisible()) continue;
      text = box->text();
      details = box->detailedText();
      box->accept();
    }
  });
  look.start(10);
  boxes.ShowWithDetails(MessageKind::Error, "Data error", "Invalid IP address specified",
                        "office.nwd:7:17: \"10.0.0.300\" is not an IPv4 address");
  EXPECT_EQ(text, "Invalid IP address specified");
  EXPECT_EQ(details, "office.nwd:7:17: \"10.0.0.300\" is not an IPv4 address");
}

TEST_F(MainWindowTest, RunWithoutHostsDoesNothingButSaysWhatToDo) {
  window.btRunClick();
  EXPECT_FALSE(window.Engine().IsRunning());
  EXPECT_EQ(window.Engine().transcript().Count(), 0u);
  EXPECT_EQ(StatusLine(), "Load a network description file first: Network > New.");
}

}  // namespace
