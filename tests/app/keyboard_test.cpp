// The windows work without a mouse: shortcuts, mnemonics, focus and the Tab chain.
#include "checkfixture.h"
#include "app/helpwindow.h"
#include "app/cmdwindow.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>

#include <map>

namespace {

bool ShowActive(QWidget& window) {
  window.show();
  window.activateWindow();
  return QTest::qWaitForWindowActive(&window);
}

// The tools are located before the window shows, so Run is enabled.
class KeyboardTest : public CheckFixture {
protected:
  KeyboardTest() {
    window.SetConsoleWindow(&console);
    window.SetHelpWindow(&help);
    EXPECT_TRUE(ShowActive(window));
  }
  void Press(QWidget* target, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QTest::keyClick(target, static_cast<Qt::Key>(key), modifiers);
  }

  TfCmd console;
  TfHelp help;
  QPushButton& run = *Child<QPushButton>(window, "btRun");
  QTableWidget& grid = *Child<QTableWidget>(window, "sgNetwork");
};

TEST_F(KeyboardTest, CtrlOOpensTheOpenDialog) {
  Press(&window, Qt::Key_O, Qt::ControlModifier);
  ASSERT_EQ(boxes.dialogs.size(), 1u);
  EXPECT_EQ(boxes.dialogs[0][0], "Open network description file");
}

TEST_F(KeyboardTest, MenuMnemonicsReachTheCommands) {
  Press(&window, Qt::Key_N, Qt::AltModifier);
  QWidget* menu = QApplication::activePopupWidget();
  ASSERT_EQ(menu, Child<QMenu>(window, "mNetwork"));
  Press(menu, Qt::Key_N);
  EXPECT_EQ(boxes.dialogs.size(), 1u);
  for (const QAction* action : Child<QMenuBar>(window, "mMenu")->actions())
    EXPECT_TRUE(action->text().contains('&')) << action->text().toStdString();
}

TEST_F(KeyboardTest, EachMenuGivesEveryEntryALetterOfItsOwn) {
  for (const QMenu* menu : window.findChildren<QMenu*>()) {
    std::map<QChar, QString> taken;
    for (const QAction* action : menu->actions()) {
      const QString text = QString(action->text()).replace("&&", "");
      const qsizetype mark = text.indexOf('&');
      if (action->isSeparator() || mark < 0 || mark + 1 >= text.size()) continue;
      const auto [first, added] = taken.try_emplace(text.at(mark + 1).toLower(), action->text());
      EXPECT_TRUE(added) << menu->objectName().toStdString() << ": "
                         << action->text().toStdString() << " and "
                         << first->second.toStdString();
    }
  }
}

TEST_F(KeyboardTest, F5AndReturnOnRunPressRunWhileItIsEnabled) {
  QSignalSpy pressed(&run, &QPushButton::clicked);
  Press(&window, Qt::Key_F5);
  EXPECT_TRUE(WaitUntil([&] { return pressed.count() == 1; }, 2000));
  run.setFocus();
  Press(&run, Qt::Key_Return);
  EXPECT_EQ(pressed.count(), 2);

  run.setEnabled(false);
  Press(&window, Qt::Key_F5);
  WaitUntil([] { return false; }, 300);  // an animated click would land by now
  EXPECT_EQ(pressed.count(), 2);
}

TEST_F(KeyboardTest, F1TogglesHelpFromEitherWindow) {
  Press(&window, Qt::Key_F1);
  ASSERT_TRUE(help.isVisible());
  ASSERT_TRUE(QTest::qWaitForWindowActive(&help));
  Press(&help, Qt::Key_F1);
  EXPECT_FALSE(help.isVisible());
  ASSERT_TRUE(ShowActive(window));
  Press(&window, Qt::Key_F1);
  EXPECT_TRUE(help.isVisible());
}

TEST_F(KeyboardTest, CtrlQClosesTheProgram) {
  Press(&window, Qt::Key_Q, Qt::ControlModifier);
  EXPECT_FALSE(window.isVisible());
}

// Run has the focus when the window opens, and shows it before any Tab was pressed.
TEST_F(KeyboardTest, RunShowsAFocusMark) {
  ASSERT_EQ(QApplication::focusWidget(), &run);
  const QImage focused = run.grab().toImage();
  grid.setFocus();
  ASSERT_FALSE(run.hasFocus());
  EXPECT_NE(run.grab().toImage(), focused);
}

TEST_F(KeyboardTest, GridIsReadWithArrowsAndCtrlCAndLeftWithTab) {
  Grid(window).SetCell(ColName, 2, "pc-office");
  Grid(window).SetCell(ColDescription, 2, "Office computer");
  grid.setFocus();
  grid.setCurrentCell(0, 0);
  Press(&grid, Qt::Key_Down);
  Press(&grid, Qt::Key_Right);
  EXPECT_EQ(grid.currentRow(), 1);
  EXPECT_EQ(grid.currentColumn(), 1);
  Press(&grid, Qt::Key_C, Qt::ControlModifier);
  EXPECT_EQ(QApplication::clipboard()->text(), "Office computer");

  Press(&grid, Qt::Key_Tab);
  EXPECT_EQ(QApplication::focusWidget(), &run);
}

// The console view and the help text stay out of the Tab chain, take the focus on a click
// and then copy and scroll with the keyboard; Escape and the Close button close them.
struct TextWindow {
  const char* name;
  QWidget* (*make)();
};

void PrintTo(const TextWindow& window, std::ostream* out) {
  *out << window.name;
}

class TextWindowTest : public testing::TestWithParam<TextWindow> {
protected:
  TextWindowTest() : window(GetParam().make()) {}
  std::unique_ptr<QWidget> window;
};

TEST_P(TextWindowTest, ViewTakesFocusOnClickAndCopiesAndScrolls) {
  ASSERT_TRUE(ShowActive(*window));
  QPlainTextEdit& view = *window->findChild<QPlainTextEdit*>();
  QPushButton& close = *window->findChild<QPushButton*>();
  close.setFocus();
  QTest::keyClick(&close, Qt::Key_Tab);
  EXPECT_EQ(QApplication::focusWidget(), &close);

  QTest::mouseClick(view.viewport(), Qt::LeftButton);
  ASSERT_TRUE(view.hasFocus());
  QTest::keyClick(&view, Qt::Key_A, Qt::ControlModifier);
  QTest::keyClick(&view, Qt::Key_C, Qt::ControlModifier);
  EXPECT_EQ(QApplication::clipboard()->text(), view.toPlainText());
  const int top = view.verticalScrollBar()->value();
  QTest::keyClick(&view, Qt::Key_PageDown);
  EXPECT_GT(view.verticalScrollBar()->value(), top);
}

TEST_P(TextWindowTest, EscapeAndReturnOnCloseCloseTheWindow) {
  ASSERT_TRUE(ShowActive(*window));
  QTest::keyClick(window.get(), Qt::Key_Escape);
  EXPECT_FALSE(window->isVisible());
  ASSERT_TRUE(ShowActive(*window));
  QPushButton& close = *window->findChild<QPushButton*>();
  close.setFocus();
  QTest::keyClick(&close, Qt::Key_Return);
  EXPECT_FALSE(window->isVisible());
}

QWidget* ConsoleWithLongTranscript() {
  auto* console = new TfCmd;
  Transcript transcript;
  for (int line = 0; line < 200; ++line) transcript.Add("Reply from 127.0.0.1: bytes=32\r\n");
  console->ShowTranscript(transcript);
  return console;
}

INSTANTIATE_TEST_SUITE_P(
    Windows, TextWindowTest,
    testing::Values(TextWindow{"Console", &ConsoleWithLongTranscript},
                    TextWindow{"Help", []() -> QWidget* { return new TfHelp; }}),
    [](const testing::TestParamInfo<TextWindow>& info) { return std::string(info.param.name); });

}  // namespace
