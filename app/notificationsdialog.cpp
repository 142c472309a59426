#include "app/notificationsdialog.h"

#include "notify/message.h"
#include "notify/notificationsfile.h"
#include "notify/sender.h"

#include <QDialogButtonBox>
#include <QFile>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

const QString kQuietHoursSetting = QStringLiteral("quiet-hours=");

QString FromUtf8(const std::string& text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

}  // namespace

NotificationsDialog::NotificationsDialog(std::string path, std::shared_ptr<ISender> sender,
                                         DesktopNotice desktop, QWidget* parent)
    : QDialog(parent),
      path_(std::move(path)),
      sender_(std::move(sender)),
      desktop_(std::move(desktop)),
      channels_(new QPlainTextEdit(this)),
      quietHours_(new QLineEdit(this)),
      test_(new QPushButton(QStringLiteral("&Test"), this)),
      results_(new QPlainTextEdit(this)),
      problem_(new QLabel(this)) {
  setObjectName(QStringLiteral("notificationsDialog"));
  setWindowTitle(QStringLiteral("Notifications"));
  channels_->setObjectName(QStringLiteral("channels"));
  quietHours_->setObjectName(QStringLiteral("quietHours"));
  test_->setObjectName(QStringLiteral("test"));
  results_->setObjectName(QStringLiteral("results"));
  problem_->setObjectName(QStringLiteral("problem"));
  channels_->setLineWrapMode(QPlainTextEdit::NoWrap);
  channels_->setPlaceholderText(QStringLiteral(
      "ntfys://ntfy.sh/TOPIC token=TOKEN\n"
      "gotify://HOST/TOKEN\n"
      "https://HOST/PATH\n"
      "smtp://USER@HOST:587/?to=ADDRESS password=PASSWORD\n"
      "via=gateway"));
  quietHours_->setPlaceholderText(QStringLiteral("22:00-07:00"));
  quietHours_->setToolTip(QStringLiteral(
      "Messages within these hours of every day are held and sent as one when they end"));
  results_->setReadOnly(true);
  results_->setMaximumBlockCount(100);
  problem_->setWordWrap(true);

  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  buttons->addButton(test_, QDialogButtonBox::ActionRole);
  connect(buttons, &QDialogButtonBox::accepted, this, &NotificationsDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &NotificationsDialog::reject);
  connect(test_, &QPushButton::clicked, this, &NotificationsDialog::Test);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(new QLabel(QStringLiteral(
      "Where messages about hosts that come and go are sent: one channel a line, its "
      "options after it. A file with a token or password is kept readable by you only."),
      this));
  layout->addWidget(channels_, 3);
  auto* form = new QFormLayout;
  form->addRow(QStringLiteral("&Quiet hours:"), quietHours_);
  layout->addLayout(form);
  layout->addWidget(problem_);
  layout->addWidget(results_, 1);
  layout->addWidget(buttons);
  resize(640, 420);

  // The file as it is, even one that is refused for its permissions: here it is mended.
  QFile file(FromUtf8(path_));
  QStringList lines;
  if (file.open(QIODevice::ReadOnly)) {
    for (const QString& line : QString::fromUtf8(file.read(1 << 20)).split('\n')) {
      const QString bare = line.trimmed();
      if (bare.startsWith(kQuietHoursSetting)) {
        quietHours_->setText(bare.mid(kQuietHoursSetting.size()));
      } else {
        lines << QString(line).remove('\r');
      }
    }
    while (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
  }
  channels_->setPlainText(lines.join('\n'));
}

NotificationsDialog::~NotificationsDialog() {
  sender_->Stop();
  for (std::thread& test : tests_) test.join();
}

std::string NotificationsDialog::FileText() const {
  std::string text = channels_->toPlainText().toStdString();
  if (!text.empty() && text.back() != '\n') text += '\n';
  const QString quiet = quietHours_->text().trimmed();
  if (!quiet.isEmpty()) text += (kQuietHoursSetting + quiet).toStdString() + "\n";
  return text;
}

void NotificationsDialog::ShowProblem(const QString& problem) { problem_->setText(problem); }

void NotificationsDialog::accept() {
  try {
    const std::string text = FileText();
    ParseNotifications(text, "notifications");
    WriteNotificationsFile(path_, text);
  } catch (const NotificationsFileError& error) {
    ShowProblem(FromUtf8(error.what()));
    return;
  }
  QDialog::accept();
}

void NotificationsDialog::Test() {
  NotificationSettings settings;
  try {
    settings = ParseNotifications(FileText(), "notifications");
  } catch (const NotificationsFileError& error) {
    ShowProblem(FromUtf8(error.what()));
    return;
  }
  ShowProblem(settings.channels.empty() ? QStringLiteral("No channel to test.") : QString());
  resultLines_.assign(settings.channels.size(), QString());
  for (std::size_t n = 0; n < settings.channels.size(); ++n)
    resultLines_[n] = FromUtf8(settings.channels[n].shown) + ": sending...";
  results_->setPlainText(QStringList(resultLines_.begin(), resultLines_.end()).join('\n'));
  const Message message = TestMessage("the Lanterix window on " + ThisMachineName());
  for (std::size_t n = 0; n < settings.channels.size(); ++n) {
    const Channel& channel = settings.channels[n];
    if (channel.kind == ChannelKind::Desktop) {
      const bool shown = desktop_ && desktop_(FromUtf8(message.title), FromUtf8(message.text));
      ShowResult(n, QStringLiteral("desktop: ") +
                        (shown ? "sent" : "not sent: this desktop has no system tray"));
      continue;
    }
    // Each channel on a thread of its own: one that never answers holds up no other, nor
    // the window.
    tests_.emplace_back([this, guard = QPointer<NotificationsDialog>(this), sender = sender_,
                         channel, message, n] {
      const SendOutcome outcome = sender->Send(channel, message);
      const QString line = FromUtf8(channel.shown) +
                           (outcome.sent ? QStringLiteral(": sent")
                                         : ": not sent: " + FromUtf8(outcome.error));
      QMetaObject::invokeMethod(this, [guard, n, line] {
        if (guard) guard->ShowResult(n, line);
      }, Qt::QueuedConnection);
    });
  }
}

void NotificationsDialog::ShowResult(std::size_t index, const QString& line) {
  if (index >= resultLines_.size()) return;
  resultLines_[index] = line;
  results_->setPlainText(QStringList(resultLines_.begin(), resultLines_.end()).join('\n'));
}
