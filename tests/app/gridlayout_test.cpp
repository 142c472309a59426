// The host grid shows its fixed contents whole in whatever font it gets, grows the window
// with it, and gives cut cells their whole text as tooltip.
#include "app/designscale.h"
#include "app/mainwindow.h"
#include "testsupport.h"
#include "windowparts.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QHeaderView>
#include <QScrollBar>

namespace {

// What the view itself finds a column needs for what it holds (QTableView hides it).
int NeededWidth(const QTableWidget& table, int column) {
  return static_cast<const QAbstractItemView&>(table).sizeHintForColumn(column);
}
int NeededHeight(const QTableWidget& table, int row) {
  return static_cast<const QAbstractItemView&>(table).sizeHintForRow(row);
}

// Every text a column must show whole: MAC addresses of each hexadecimal digit, addresses
// of each octet value, the states and the DNS name of a host without one.
std::vector<std::pair<int, std::string>> FixedContents() {
  std::vector<std::pair<int, std::string>> contents;
  for (const char digit : std::string("0123456789abcdef")) {
    std::string mac;
    for (int pair = 0; pair < 6; ++pair) mac += std::string(pair ? "-" : "") + digit + digit;
    contents.emplace_back(ColMACAddress, mac);
  }
  contents.emplace_back(ColMACAddress, "ba-9d-6e-32-4c-8f");
  for (int octet = 0; octet <= 255; ++octet) {
    const std::string o = std::to_string(octet);
    contents.emplace_back(ColIPAddress, o + "." + o + "." + o + "." + o);
  }
  for (const char* state : {"alive", "dead", "unknown"}) contents.emplace_back(ColState, state);
  contents.emplace_back(ColDNSName, "-unknown-");
  return contents;
}

constexpr int kDesignColumnWidths[kGridColumns] = {103, 328, 137, 122, 196, 67};

class GridFontTest : public testing::TestWithParam<int> {
protected:
  GridFontTest() {
    window.show();
    QApplication::processEvents();
  }
  AppFont font{GetParam()};  // before the window, which measures in it
  RecordingBoxes boxes;
  TfLanterix window{boxes};
  QTableWidget& table = *Child<QTableWidget>(window, "sgNetwork");
};

TEST_P(GridFontTest, FixedContentsAndHeadersShowWhole) {
  for (const auto& [column, text] : FixedContents()) {
    Grid(window).SetCell(column, 1, text);
    EXPECT_LE(NeededWidth(table, column), table.columnWidth(column)) << text;
    EXPECT_LE(NeededHeight(table, 0), table.rowHeight(0)) << text;
  }
  const QHeaderView& header = *table.horizontalHeader();
  for (int column = 0; column < kGridColumns; ++column) {
    EXPECT_LE(header.sectionSizeHint(column), header.sectionSize(column)) << column;
    EXPECT_GE(table.columnWidth(column), Scaled(kDesignColumnWidths[column])) << column;
  }
  EXPECT_GE(header.height(), header.sizeHint().height());
}

// The grid holds its cells without scroll bars, the window keeps its margins around it,
// Run stays under its right end and the labels beside the heading reach that end.
TEST_P(GridFontTest, WindowGrowsWithTheGrid) {
  EXPECT_EQ(table.horizontalScrollBar()->maximum(), 0);
  EXPECT_EQ(table.verticalScrollBar()->maximum(), 0);
  const QRect grid = table.geometry();
  const QRect run = Child<QPushButton>(window, "btRun")->geometry();
  const QWidget& client = *window.centralWidget();
  EXPECT_EQ(client.width() - (grid.x() + grid.width()), Scaled(975) - Scaled(10) - Scaled(957));
  EXPECT_EQ(grid.x() + grid.width() - (run.x() + run.width()),
            Scaled(10) + Scaled(957) - (Scaled(873) + Scaled(94)));
  EXPECT_EQ(run.y() - (grid.y() + grid.height()), Scaled(496) - Scaled(56) - Scaled(426));
  EXPECT_EQ(client.height() - (run.y() + run.height()), Scaled(528) - Scaled(496) - Scaled(27));
  const QLabel& heading = *Child<QLabel>(window, "StaticText1");
  for (const QLabel* label : {Child<QLabel>(window, "lbTitle"), Child<QLabel>(window, "lbHiddenHosts")}) {
    EXPECT_EQ(label->geometry().right(), grid.right());
    EXPECT_GT(label->x(), heading.x() + heading.fontMetrics().horizontalAdvance(heading.text()));
  }
}

INSTANTIATE_TEST_SUITE_P(Fonts, GridFontTest, testing::Values(0, 30),
                         [](const testing::TestParamInfo<int>& info) {
                           return info.param == 0 ? std::string("UsualFont")
                                                  : "Pixels" + std::to_string(info.param);
                         });

TEST(GridTooltips, CutCellsShowTheirWholeText) {
  RecordingBoxes boxes;
  TfLanterix window{boxes};
  const QTableWidget& table = *Child<QTableWidget>(window, "sgNetwork");
  const std::string longDescription =
      "Office computer on the second floor, behind the printer, with a second network card";
  const struct {
    int column;
    std::string text;
    bool cut;
  } cases[] = {
      {ColName, "pc-office", false},
      {ColName, "WWWWWWWWWWWWWWW", true},
      {ColDescription, longDescription, true},
      {ColDescription, "Office computer", false},  // replaces the long text and its tooltip
      {ColDNSName, "pc-office.second-floor.branch.example.org", true},
      {ColDNSName, "-unknown-", false},
      {ColMACAddress, "ba-9d-6e-32-4c-8f", false},
      {ColIPAddress, "255.255.255.255", false},
      {ColState, "unknown", false},
  };
  for (const auto& [column, text, cut] : cases) {
    Grid(window).SetCell(column, 2, text);
    const QTableWidgetItem& item = *table.item(1, column);
    EXPECT_EQ(item.toolTip().toStdString(), cut ? text : "") << text;
    EXPECT_EQ(NeededWidth(table, column) > table.columnWidth(column), cut) << text;
  }
}

}  // namespace
