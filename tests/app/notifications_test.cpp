// The window's notifications: Options > Notifications... shows the user's notifications
// file, tests its channels (against a small HTTP receiver on loopback and a scripted
// sender) and saves it for its owner only; the hosts that came or went reach the channels
// as one message; a channel that fails and a pause are said in the status line; a file
// with a secret that others can read is refused in one message box. Checks run through
// scripted interpreters; a host answers ping while the test lists it in `present`.
#include "app/checkstatusarea.h"
#include "app/mainwindow.h"
#include "app/notificationsdialog.h"
#include "app/windownotifications.h"
#include "engine/fakeinterpreter.h"
#include "engine/toollocator.h"
#include "notify/sender.h"
#include "testsupport.h"
#include "windowparts.h"

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QSettings>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

#include <sys/stat.h>

#include <atomic>
#include <fstream>
#include <mutex>
#include <set>
#include <sstream>

namespace {

/// Records the messages; channels whose URL names the host "down.lan" fail until it is
/// back.
class ScriptedSender final : public ISender {
public:
  std::atomic<bool> back = false;
  SendOutcome Send(const Channel& channel, const Message& message) override {
    const std::lock_guard lock(mutex_);
    if (!back && channel.target.find("down.lan") != std::string::npos)
      return {false, "Could not resolve host: down.lan"};
    sent_.push_back(channel.shown + " | " + message.title + " | " + message.text);
    return {true, {}};
  }
  std::vector<std::string> Sent() {
    const std::lock_guard lock(mutex_);
    return sent_;
  }

private:
  std::mutex mutex_;
  std::vector<std::string> sent_;
};

/// An HTTP server on loopback that answers every request 200 and keeps their bodies.
class HttpReceiver {
public:
  HttpReceiver() {
    server_.listen(QHostAddress::LocalHost);
    QObject::connect(&server_, &QTcpServer::newConnection, [this] {
      QTcpSocket* socket = server_.nextPendingConnection();
      QObject::connect(socket, &QTcpSocket::readyRead, [this, socket] {
        request_ += socket->readAll();
        const qsizetype headerEnd = request_.indexOf("\r\n\r\n");
        const QRegularExpression length(QStringLiteral("Content-Length: (\\d+)"),
                                        QRegularExpression::CaseInsensitiveOption);
        const auto match = length.match(QString::fromLatin1(request_.left(headerEnd)));
        if (headerEnd < 0 || !match.hasMatch() ||
            request_.size() < headerEnd + 4 + match.captured(1).toLongLong())
          return;
        bodies.push_back(request_.mid(headerEnd + 4).toStdString());
        request_.clear();
        socket->write("HTTP/1.1 200 OK\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
        socket->disconnectFromHost();
      });
    });
  }
  quint16 Port() const { return server_.serverPort(); }
  std::vector<std::string> bodies;

private:
  QTcpServer server_;
  QByteArray request_;
};

class NotificationsWindowTest : public testing::Test {
protected:
  NotificationsWindowTest() {
    fake.cwd = InterpreterText(WorkingDirectory());
    fake.readableAtOnce = true;
    fake.respond = [this](const std::string& line) { return PingOrNothing(line, present); };
    file = folder.Write("office.nwd", "Office\nDNS=10.0.0.1\n"
                                      "router          10.0.0.1\n"
                                      "printer         10.0.0.2\n");
    OpenWindow();
  }
  /// A window on the test's files, as the program starts it.
  void OpenWindow() {
    window = std::make_unique<TfLanterix>(boxes);
    window->Engine().SetProcessFactory([this] { return fake.NewProcess(); });
    window->SetSettings(&settings);
    window->SetHistoryFile((folder.path() / "history.sqlite").string());
    window->Notifications().SetFile(notificationsFile);
    window->Notifications().SetSenderMaker([this] { return sender; });
    window->FormActivate();
    window->LoadFile(file);
    QObject::connect(&window->Engine(), &CheckEngine::finished, [this] { ++checks; });
  }

  void Check() {
    const int before = checks;
    window->btRunClick();
    ASSERT_TRUE(WaitUntil([&] { return checks > before; }));
  }
  /// The whole status line, also when the label shows it cut (the tooltip has it whole).
  QString StatusLine() const {
    const QLabel& line = window->findChild<CheckStatusArea*>("checkStatus")->StatusLine();
    return line.toolTip().isEmpty() ? line.text() : line.toolTip();
  }
  void WriteNotifications(const std::string& text, mode_t mode = 0600) {
    std::ofstream(notificationsFile) << text;
    ::chmod(notificationsFile.c_str(), mode);
  }
  NotificationsDialog& OpenDialog() {
    Child<QAction>(*window, "mOptionsNotifications")->trigger();
    return *Child<NotificationsDialog>(*window, "notificationsDialog");
  }
  /// The printer misses three checks in a row: it went.
  void PrinterGoes() {
    Check();
    present = {"10.0.0.1"};
    Check();
    Check();
    Check();
  }

  TempFolder folder;
  const std::string notificationsFile = (folder.path() / "config" / "notifications").string();
  QSettings settings{(folder.path() / "settings.ini").string().c_str(), QSettings::IniFormat};
  std::string file;
  RecordingBoxes boxes;
  FakeInterpreters fake;
  std::set<std::string> present = {"10.0.0.1", "10.0.0.2"};
  std::shared_ptr<ScriptedSender> sender = std::make_shared<ScriptedSender>();
  int checks = 0;
  std::unique_ptr<TfLanterix> window;
};

TEST_F(NotificationsWindowTest, TheDialogShowsTheFileAndTestsEveryChannel) {
  std::filesystem::create_directories(folder.path() / "config");
  WriteNotifications("ntfy://ntfy.lan/office token=tk_1\nquiet-hours=22:00-07:00\nhttps://down.lan/hook\n");
  NotificationsDialog& dialog = OpenDialog();
  EXPECT_EQ(Child<QPlainTextEdit>(dialog, "channels")->toPlainText(),
            "ntfy://ntfy.lan/office token=tk_1\nhttps://down.lan/hook");
  EXPECT_EQ(Child<QLineEdit>(dialog, "quietHours")->text(), "22:00-07:00");

  Child<QPlainTextEdit>(dialog, "channels")->appendPlainText("desktop");
  Child<QPushButton>(dialog, "test")->click();
  QPlainTextEdit& results = *Child<QPlainTextEdit>(dialog, "results");
  ASSERT_TRUE(WaitUntil([&] { return !results.toPlainText().contains("sending"); }));
  const QStringList lines = results.toPlainText().split('\n');
  ASSERT_EQ(lines.size(), 3) << results.toPlainText().toStdString();
  EXPECT_EQ(lines[0], "ntfy://ntfy.lan/office: sent");
  EXPECT_EQ(lines[1], "https://down.lan/hook: not sent: Could not resolve host: down.lan");
  EXPECT_TRUE(lines[2] == "desktop: sent" || lines[2] == "desktop: not sent: this desktop has no system tray")
      << lines[2].toStdString();
  ASSERT_EQ(sender->Sent().size(), 1u);
  EXPECT_TRUE(sender->Sent()[0].starts_with("ntfy://ntfy.lan/office | Lanterix test message | "));
  EXPECT_EQ(results.toPlainText().indexOf("tk_1"), -1);
  dialog.reject();
}

TEST_F(NotificationsWindowTest, TestReachesARealReceiver) {
  HttpReceiver receiver;
  window->Notifications().SetSenderMaker([] { return std::make_shared<CurlSender>(); });
  NotificationsDialog& dialog = OpenDialog();
  Child<QPlainTextEdit>(dialog, "channels")
      ->setPlainText(QString("http://127.0.0.1:%1/hook").arg(receiver.Port()));
  Child<QPushButton>(dialog, "test")->click();
  QPlainTextEdit& results = *Child<QPlainTextEdit>(dialog, "results");
  ASSERT_TRUE(WaitUntil([&] { return results.toPlainText().endsWith(": sent"); }, 15000))
      << results.toPlainText().toStdString();
  ASSERT_EQ(receiver.bodies.size(), 1u);
  EXPECT_NE(receiver.bodies[0].find("\"title\": \"Lanterix test message\""), std::string::npos);
  dialog.reject();
}

TEST_F(NotificationsWindowTest, OkSavesTheFileForItsOwnerOnlyAndRefusesAFault) {
  NotificationsDialog& dialog = OpenDialog();
  auto& channels = *Child<QPlainTextEdit>(dialog, "channels");
  auto& quiet = *Child<QLineEdit>(dialog, "quietHours");
  channels.setPlainText("ntfy://ntfy.lan/");
  dialog.accept();
  EXPECT_TRUE(dialog.isVisible()) << "a fault keeps the dialog open";
  EXPECT_EQ(Child<QLabel>(dialog, "problem")->text(),
            "notifications:1: ntfy://HOST/TOPIC: the URL names no topic");
  EXPECT_FALSE(std::filesystem::exists(notificationsFile));

  channels.setPlainText("ntfy://ntfy.lan/office token=tk_1");
  quiet.setText("25:00-07:00");
  dialog.accept();
  EXPECT_TRUE(Child<QLabel>(dialog, "problem")->text().contains("quiet-hours="));

  quiet.setText("22:30-06:00");
  dialog.accept();
  ASSERT_TRUE(std::filesystem::exists(notificationsFile));
  std::ifstream in(notificationsFile);
  std::stringstream text;
  text << in.rdbuf();
  EXPECT_EQ(text.str(), "ntfy://ntfy.lan/office token=tk_1\nquiet-hours=22:30-06:00\n");
  struct stat about {};
  ::stat(notificationsFile.c_str(), &about);
  EXPECT_EQ(about.st_mode & 0777, 0600u);
}

TEST_F(NotificationsWindowTest, ComingsAndGoingsReachEveryChannelAndFailuresTheStatusLine) {
  std::filesystem::create_directories(folder.path() / "config");
  WriteNotifications("ntfy://ntfy.lan/office\nhttps://down.lan/hook\ndesktop\n", 0644);
  PrinterGoes();
  ASSERT_TRUE(WaitUntil([&] { return !sender->Sent().empty() && StatusLine().contains("down.lan"); }))
      << StatusLine().toStdString();
  EXPECT_EQ(sender->Sent(), std::vector<std::string>{
                                "ntfy://ntfy.lan/office | 1 went on Office | printer (10.0.0.2) went at " +
                                sender->Sent()[0].substr(sender->Sent()[0].rfind(' ') + 1)});
  EXPECT_TRUE(QRegularExpression(
                  R"(printer went\. https://down\.lan/hook: not sent: Could not resolve host: down\.lan; trying again in 30 s\.$)")
                  .match(StatusLine())
                  .hasMatch())
      << StatusLine().toStdString();
}

// With a history kept, what a channel that was down missed waits in the history's outbox:
// the next window sends it as it starts, before any check, in order, once the channel is
// back.
TEST_F(NotificationsWindowTest, WhatADownChannelMissedGoesOutFromTheNextWindowInOrder) {
  std::filesystem::create_directories(folder.path() / "config");
  WriteNotifications("https://down.lan/hook\nretry=1\n");
  PrinterGoes();
  ASSERT_TRUE(WaitUntil([&] { return StatusLine().contains("down.lan/hook: not sent"); }))
      << StatusLine().toStdString();
  present = {"10.0.0.1", "10.0.0.2"};
  Check();
  window.reset();  // closed with both messages unsent
  sender->back = true;
  const int checked = checks;
  OpenWindow();
  ASSERT_TRUE(WaitUntil([&] { return !sender->Sent().empty(); }));
  EXPECT_EQ(checks, checked);
  const std::string sent = sender->Sent()[0];
  EXPECT_TRUE(sent.starts_with("https://down.lan/hook | 1 went, 1 came on Office | printer (10.0.0.2) went at "))
      << sent;
  EXPECT_NE(sent.find(", came at "), std::string::npos) << sent;
  QTest::qWait(1500);  // a retry's time: nothing is sent twice
  EXPECT_EQ(sender->Sent().size(), 1u);
  EXPECT_FALSE(StatusLine().contains("not sent")) << StatusLine().toStdString();
}

TEST_F(NotificationsWindowTest, APauseMutesAndTheStatusLineSaysUntilWhen) {
  std::filesystem::create_directories(folder.path() / "config");
  WriteNotifications("ntfy://ntfy.lan/office\n");
  QAction& pause = *Child<QAction>(*window, "mOptionsPauseNotifications");
  EXPECT_EQ(pause.text(), "&Pause notifications for an hour");
  pause.trigger();
  const QString until = QDateTime::currentDateTime().addSecs(3600).toString("HH:mm");
  EXPECT_EQ(StatusLine(), "Notifications paused until " + until + ".");
  PrinterGoes();
  EXPECT_TRUE(StatusLine().endsWith("printer went. Notifications paused until " + until + "."))
      << StatusLine().toStdString();
  QTest::qWait(300);
  EXPECT_TRUE(sender->Sent().empty());

  pause.trigger();  // ended sooner
  EXPECT_FALSE(StatusLine().contains("paused"));
  present = {"10.0.0.1", "10.0.0.2"};
  Check();
  ASSERT_TRUE(WaitUntil([&] { return !sender->Sent().empty(); }));
  EXPECT_TRUE(sender->Sent()[0].starts_with("ntfy://ntfy.lan/office | 1 came on Office | "));
}

TEST_F(NotificationsWindowTest, AFileWithASecretOthersCanReadIsSaidOnce) {
  std::filesystem::create_directories(folder.path() / "config");
  WriteNotifications("ntfy://ntfy.lan/office token=tk_1\n", 0644);
  PrinterGoes();
  Check();
  ASSERT_EQ(boxes.boxes.size(), 1u);
  EXPECT_EQ(boxes.boxes[0].caption, "Notifications");
  EXPECT_EQ(boxes.boxes[0].text,
            "Cannot read the notifications file, which holds a token or password, from \"" +
                notificationsFile + "\": its group and all others may read it; make it readable "
                "by its owner only (chmod 600 " + notificationsFile +
                ")\n\nNo notifications are sent until it is mended (Options > Notifications...).");
  EXPECT_TRUE(sender->Sent().empty());
}

}  // namespace
