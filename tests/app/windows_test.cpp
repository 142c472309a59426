// Menus, the console and help windows, and the About message.
#include "app/designscale.h"
#include "app/mainwindow.h"
#include "app/helpwindow.h"
#include "testsupport.h"
#include "app/cmdwindow.h"
#include "windowparts.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QStringList>

namespace {

class WindowsTest : public testing::Test {
protected:
  WindowsTest() {
    window.SetConsoleWindow(&console);
    window.SetHelpWindow(&help);
  }
  RecordingBoxes boxes;
  TfLanterix window{boxes};
  TfCmd console;
  TfHelp help;
};

TEST_F(WindowsTest, MainWindowLayout) {
  EXPECT_EQ(window.windowTitle(), "Network state");
  EXPECT_EQ(Child<QLabel>(window, "StaticText1")->text(), "Home network: Intranet computers.");
  EXPECT_TRUE(Child<QLabel>(window, "StaticText1")->font().bold());
  EXPECT_EQ(Child<QPushButton>(window, "btRun")->text(), "Run");
  EXPECT_TRUE(Child<QPushButton>(window, "btRun")->isEnabled());
  EXPECT_EQ(Child<QTableWidget>(window, "sgNetwork")->columnCount(), 6);
  EXPECT_EQ(Child<QTableWidget>(window, "sgNetwork")->rowCount(), 15);
  const char* headers[] = {"Name", "Description", "MAC address", "IP address", "DNS name", "State"};
  for (int column = 0; column < 6; ++column) EXPECT_EQ(Grid(window).Cell(column, 0), headers[column]);
  EXPECT_EQ(Child<QTableWidget>(window, "sgNetwork")->editTriggers(), QAbstractItemView::NoEditTriggers);
  EXPECT_FALSE(window.Engine().IsRunning());
  EXPECT_EQ(Child<QPushButton>(window, "btRun")->accessibleName(), "Run");
  EXPECT_EQ(Child<QTableWidget>(window, "sgNetwork")->accessibleName(), "Hosts");
}

TEST_F(WindowsTest, WindowsOpenAtTheirDesignPositions) {
  const struct {
    QWidget* window;
    int x;
    int y;
  } cases[] = {{&window, 70, 101}, {&console, 846, 159}, {&help, 338, 187}};
  for (const auto& [shown, x, y] : cases) {
    shown->show();
    EXPECT_EQ(shown->pos(), QPoint(Scaled(x), Scaled(y))) << shown->windowTitle().toStdString();
  }
}

TEST_F(WindowsTest, ConsoleOptionOnlyTogglesItsCheckMark) {
  ASSERT_TRUE(Child<QAction>(window, "mOptionsConsole")->isChecked());
  Child<QAction>(window, "mOptionsConsole")->trigger();
  EXPECT_FALSE(Child<QAction>(window, "mOptionsConsole")->isChecked());
  Child<QAction>(window, "mOptionsConsole")->trigger();
  EXPECT_TRUE(Child<QAction>(window, "mOptionsConsole")->isChecked());
  EXPECT_FALSE(console.isVisible());
  EXPECT_EQ(console.windowTitle(), "Network state");
}

TEST_F(WindowsTest, ConsoleViewFollowsTheTranscript) {
  Transcript transcript;
  transcript.Add("line A\r\n");
  console.ShowTranscript(transcript);
  transcript.Add("/work>");
  console.ShowTranscript(transcript);
  EXPECT_EQ(console.ViewText(), "line A\n\n/work>\n");
  transcript.Clear();
  transcript.Add("B");
  console.ShowTranscript(transcript);
  EXPECT_EQ(console.ViewText(), "B\n");
}

TEST_F(WindowsTest, HelpItemTogglesTheHelpWindow) {
  EXPECT_EQ(help.windowTitle(), "Lanterix help");
  window.mHelpHelpClick();
  EXPECT_TRUE(help.isVisible());
  window.mHelpHelpClick();
  EXPECT_FALSE(help.isVisible());
  EXPECT_FALSE(help.windowFlags() & Qt::WindowCloseButtonHint);
}

TEST_F(WindowsTest, AboutMessageIsExact) {
  window.mHelpAboutClick();
  ASSERT_EQ(boxes.boxes.size(), 1u);
  EXPECT_EQ(boxes.boxes[0].kind, MessageKind::Information);
  EXPECT_EQ(boxes.boxes[0].caption, "About \"Lanterix\"");
  EXPECT_EQ(boxes.boxes[0].text,
            "Network tool:\r\nShow computers actually present on the network.\r\n\r\n"
            "Version 1.0, February 2022.");
}

// The list of file types reads as designed; the pattern still does the matching.
TEST(OpenDialog, ShowsTheTypeWithoutItsPattern) {
  TempFolder folder;
  QFileDialog dialog;
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  SetUpOpenDialog(dialog, folder.path().string(), "Network description file (*.nwd)");
  EXPECT_EQ(dialog.fileMode(), QFileDialog::ExistingFile);
  EXPECT_EQ(dialog.directory().absolutePath().toStdString(), folder.path().string());
  EXPECT_EQ(dialog.nameFilters(), QStringList{"Network description file (*.nwd)"});
  const QFileSystemModel* files = dialog.findChild<QFileSystemModel*>();
  ASSERT_NE(files, nullptr);
  EXPECT_EQ(files->nameFilters(), QStringList{"*.nwd"});
  QStringList shownTypes;
  for (const QComboBox* list : dialog.findChildren<QComboBox*>())
    for (int i = 0; i < list->count(); ++i) shownTypes << list->itemText(i);
  const std::string shown = shownTypes.join('|').toStdString();
  EXPECT_TRUE(shownTypes.contains("Network description file")) << shown;
  EXPECT_EQ(shown.find("*.nwd"), std::string::npos) << shown;
}

// Headings are underlined with "=" and items with "-", each as long as its text, and
// blank lines separate the blocks.
TEST(HelpDocument, StructureAndItemTexts) {
  const QStringList lines = TfHelp::HelpText().split('\n');
  ASSERT_GT(lines.size(), 10);
  QStringList headings;
  QStringList items;
  for (int i = 1; i < lines.size(); ++i) {
    const QString& line = lines[i];
    if (line.isEmpty() || (line.count('=') != line.size() && line.count('-') != line.size()))
      continue;
    const QString& title = lines[i - 1];
    EXPECT_EQ(line.size(), title.size()) << title.toStdString();
    EXPECT_TRUE(i < 2 || lines[i - 2].isEmpty()) << title.toStdString();
    (line[0] == '=' ? headings : items) << title;
    if (line[0] == '-' && i + 1 < lines.size()) items << lines[i + 1];
  }
  EXPECT_EQ(headings, QStringList({"Menu \"Network\".", "Menu \"Options\".", "Menu Help.",
                                   "The network description file.",
                                   "Information displayed by \"Lanterix\"."}));
  const QStringList expectedItems = {
      "New.", "Load a new network description file (that lists the IP addresses of the computers to be checked).",
      "History.", "Show the history of the loaded file's hosts (Ctrl+H; also \"History of NAME\" in a grid row's context menu).",
      "Strangers.", "List the devices on the local links that the loaded file does not name, as Watch for strangers (menu Options) has seen them (Ctrl+D).",
      "Wake selected host.", "Wake the computer of the selected row by Wake-on-LAN (also in a row's context menu, as \"Wake\" and its name; the key is Ctrl+W). Offered when its MAC address is known: from the last check, or from the history of earlier checks where one is kept. Magic packets go to UDP port 9 of the broadcast address of the local subnet that holds the computer's address, three times; then the computer is checked every 2 seconds, and the status line tells when it answered, or that it did not answer within 120 seconds. While it waits, the entry cancels the waking, as Escape does.",
      "Exit.", "Exit application.",
      "Show console window.", "Toggle to view or not the Windows tools' output in a command-prompt-like window.",
      "Help.", "Display application help text (this document).",
      "About.", "Display application version, author and date-written."};
  EXPECT_EQ(items.mid(0, expectedItems.size()), expectedItems);
  EXPECT_TRUE(TfHelp::HelpText().contains("17 to 31"));
}

}  // namespace
