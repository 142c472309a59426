#include "app/cmdwindow.h"

#include "app/designscale.h"
#include "app/windowplace.h"
#include "engine/toollocator.h"
#include "transcript/transcript.h"
#include "ui_cmdwindow.h"

#include <QFontDatabase>
#include <QScrollBar>
#include <QShortcut>

namespace {

QFont ConsoleFont(int pixelSize) {
  QFont font = QFontDatabase::families().contains(QStringLiteral("Consolas"))
                   ? QFont(QStringLiteral("Consolas"))
                   : QFontDatabase::systemFont(QFontDatabase::FixedFont);
  font.setPixelSize(pixelSize);
  return font;
}

// The transcript's lines are separated by CR LF; the view shows them as line breaks.
QString ForDisplay(std::string_view bytes) {
  const std::string utf8 = Utf8FromInterpreterText(bytes);
  QString text = QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
  text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  return text;
}

}  // namespace

TfCmd::TfCmd(QWidget* parent) : QWidget(parent, Qt::Window), ui(std::make_unique<Ui::TfCmd>()) {
  ui->setupUi(this);
  setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                 Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
  setAttribute(Qt::WA_QuitOnClose, false);
  // A form's own position is not kept by the generated set-up.
  move(Scaled(846), Scaled(159));
  QFont windowFont = font();
  windowFont.setPixelSize(14);
  setFont(windowFont);
  ui->memoCmd->setFont(ConsoleFont(10));
  connect(ui->btClose, &QPushButton::clicked, this, &TfCmd::btCloseClick);
  connect(new QShortcut(QKeySequence::Cancel, this), &QShortcut::activated, this,
          &TfCmd::btCloseClick);
}

TfCmd::~TfCmd() = default;

void TfCmd::ShowTranscript(const Transcript& transcript) {
  const std::string& text = transcript.Text();
  if (text.size() < shownBytes_) ClearView();
  if (text.size() == shownBytes_) return;
  QTextCursor cursor = ui->memoCmd->textCursor();
  cursor.movePosition(QTextCursor::End);
  cursor.insertText(ForDisplay(std::string_view(text).substr(shownBytes_)));
  ui->memoCmd->setTextCursor(cursor);
  ui->memoCmd->ensureCursorVisible();
  shownBytes_ = text.size();
}

void TfCmd::ClearView() {
  ui->memoCmd->clear();
  shownBytes_ = 0;
}

QString TfCmd::ViewText() const {
  return ui->memoCmd->toPlainText();
}

void TfCmd::OpenBeside(const QWidget& mainWindow) {
  // The grid grows with its font, and the main window with it: the design position may
  // lie over the grid's last columns.
  MoveBeside(*this, mainWindow);
  show();
  raise();
}

void TfCmd::btCloseClick() {
  close();
}
