// Where the console window opens: clear of the main window, whose grid grows with its
// font, and on the screen.
#include "app/cmdwindow.h"
#include "app/designscale.h"
#include "app/windowplace.h"
#include "checkfixture.h"

#include <gtest/gtest.h>

#include <QScreen>
#include <QTableWidget>

namespace {

struct PlaceCase {
  const char* label;
  QRect console;
  QRect mainWindow;
  QRect screen;
  QPoint place;
};

void PrintTo(const PlaceCase& c, std::ostream* os) { *os << c.label; }

class ConsolePlace : public testing::TestWithParam<PlaceCase> {};

TEST_P(ConsolePlace, ClearOfTheMainWindowAndOnTheScreen) {
  const PlaceCase& c = GetParam();
  EXPECT_EQ(PlaceBeside(c.console, c.mainWindow, c.screen), c.place);
}

const QSize kConsole(478, 491);
const QRect kWide(0, 0, 1920, 1080);

INSTANTIATE_TEST_SUITE_P(
    Places, ConsolePlace,
    testing::Values(
        PlaceCase{"where it is, when that covers nothing", QRect(QPoint(900, 127), kConsole),
                  QRect(56, 81, 800, 600), kWide, QPoint(900, 127)},
        PlaceCase{"right of the main window, which it would cover",
                  QRect(QPoint(677, 127), kConsole), QRect(56, 81, 980, 600), kWide,
                  QPoint(1036, 81)},
        PlaceCase{"below, with no room on the right", QRect(QPoint(677, 127), kConsole),
                  QRect(56, 81, 980, 450), QRect(0, 0, 1280, 1024), QPoint(56, 531)},
        PlaceCase{"below, moved up onto the screen, with room on no side",
                  QRect(QPoint(677, 127), kConsole), QRect(56, 81, 900, 600),
                  QRect(0, 0, 1024, 768), QPoint(56, 277)},
        PlaceCase{"left of the main window where only that side has room",
                  QRect(QPoint(677, 127), kConsole), QRect(700, 81, 900, 800),
                  QRect(0, 0, 1920, 1080), QPoint(222, 81)},
        PlaceCase{"its bottom on the screen where the screen is shorter than it",
                  QRect(QPoint(677, 127), kConsole), QRect(56, 20, 900, 400),
                  QRect(0, 0, 1024, 400), QPoint(56, -91)},
        PlaceCase{"back onto the screen from where it was", QRect(QPoint(1200, 127), kConsole),
                  QRect(56, 81, 600, 500), QRect(0, 0, 1280, 1024), QPoint(656, 81)},
        PlaceCase{"on the main window's screen, right of it",
                  QRect(QPoint(677, 127), kConsole), QRect(1976, 81, 980, 600),
                  QRect(1920, 0, 1920, 1080), QPoint(2956, 81)}),
    [](const testing::TestParamInfo<PlaceCase>& info) {
      return "Case" + std::to_string(info.index);
    });

// The main window at its size in the usual font and in a large one: the console opens
// beside it on a screen with room, never over the grid.
class ConsoleBesideTheMainWindow : public testing::TestWithParam<int> {
protected:
  AppFont font{GetParam()};  // before the windows, which measure in it
  RecordingBoxes boxes;
  TfLanterix window{boxes};
  TfCmd console;
};

TEST_P(ConsoleBesideTheMainWindow, OnScreensWithRoomItCoversNothing) {
  window.show();
  console.show();  // at its design position, to learn its frame
  const QRect design = console.frameGeometry();
  ASSERT_EQ(design.topLeft(), QPoint(Scaled(846), Scaled(159)));
  const QRect mainWindow = window.frameGeometry();
  ASSERT_TRUE(design.intersects(mainWindow)) << "the case that was at fault";
  int screensWithRoom = 0;
  for (const QRect& screen : {kWide, QRect(0, 0, 3840, 2160), QRect(0, 0, 1600, 1200)}) {
    const QRect place(PlaceBeside(design, mainWindow, screen), design.size());
    const bool room = mainWindow.right() + design.width() < screen.right() ||
                      mainWindow.bottom() + design.height() < screen.bottom();
    if (!room) continue;
    ++screensWithRoom;
    EXPECT_FALSE(place.intersects(mainWindow)) << screen.width() << "x" << screen.height();
    EXPECT_TRUE(screen.contains(place)) << screen.width() << "x" << screen.height();
  }
  EXPECT_GT(screensWithRoom, 0);
}

INSTANTIATE_TEST_SUITE_P(Fonts, ConsoleBesideTheMainWindow, testing::Values(0, 30),
                         [](const testing::TestParamInfo<int>& info) {
                           return info.param == 0 ? std::string("UsualFont")
                                                  : "Pixels" + std::to_string(info.param);
                         });

// Where the screen has no room beside the main window, the console covers neither the State
// column, nor Run, nor the heading and title, and its Close button stays on the screen.
TEST(ConsoleOnSmallScreens, CoversNeitherStateNorRunNorTheHeadingAndKeepsCloseOnScreen) {
  RecordingBoxes boxes;
  TfLanterix window{boxes};
  TfCmd console;
  window.show();
  console.show();
  const QRect design = console.frameGeometry();
  const QRect mainWindow = window.frameGeometry();
  // The parts that must stay in sight, in screen coordinates.
  const auto global = [](const QWidget& part) {
    return QRect(part.mapToGlobal(QPoint(0, 0)), part.size());
  };
  QTableWidget& grid = *Child<QTableWidget>(window, "sgNetwork");
  const QRect stateColumn(
      grid.viewport()->mapToGlobal(QPoint(grid.columnViewportPosition(ColState), 0)),
      QSize(grid.columnWidth(ColState), grid.viewport()->height()));
  const QRect kept[] = {stateColumn, global(*Child<QPushButton>(window, "btRun")),
                        global(*Child<QLabel>(window, "StaticText1")),
                        global(*Child<QLabel>(window, "lbTitle"))};
  const QRect close = global(*Child<QPushButton>(console, "btClose"))
                          .translated(-console.frameGeometry().topLeft());
  for (const QRect& screen :
       {QRect(0, 0, 1280, 900), QRect(0, 0, 1366, 768), QRect(0, 0, 1920, 1080)}) {
    const std::string size = std::to_string(screen.width()) + "x" + std::to_string(screen.height());
    const QRect place(PlaceBeside(design, mainWindow, screen), design.size());
    EXPECT_TRUE(screen.contains(close.translated(place.topLeft()))) << size;
    EXPECT_TRUE(screen.contains(place)) << size;  // the console is smaller than these screens
    for (const QRect& part : kept) EXPECT_FALSE(place.intersects(part)) << size;
    // 1280x900 has no room beside the main window: the case that was at fault.
    if (screen.width() == 1280) {
      EXPECT_TRUE(place.intersects(mainWindow)) << size;
    } else if (screen.width() == 1920) {
      EXPECT_FALSE(place.intersects(mainWindow)) << size;
    }
  }
}

// Run opens the console by that rule on the screen the main window is on.
class ConsoleOnRun : public CheckFixture {
protected:
  ConsoleOnRun() { window.SetConsoleWindow(&console); }
  TfCmd console;
};

TEST_F(ConsoleOnRun, OpensClearOfTheMainWindowWhereTheScreenHasRoom) {
  window.show();
  Load(NetworkText({"127.0.0.1"}));
  ASSERT_TRUE(RunCheck());
  ASSERT_TRUE(console.isVisible());
  const QRect screen = window.screen()->availableGeometry();
  const QRect frame = console.frameGeometry();
  const QRect design(QPoint(Scaled(846), Scaled(159)), frame.size());
  EXPECT_EQ(frame.topLeft(), PlaceBeside(design, window.frameGeometry(), screen));
  EXPECT_TRUE(screen.contains(frame) || frame.width() > screen.width() ||
              frame.height() > screen.height());

  // Moved by the user, it stays where it is at the next Run, while it is open.
  console.move(frame.topLeft() + QPoint(-5, -5));
  ASSERT_TRUE(RunCheck());
  EXPECT_EQ(console.pos(), frame.topLeft() + QPoint(-5, -5));
}

}  // namespace
