#include "app/cmdwindow.h"

#include "app/designscale.h"
#include "engine/toollocator.h"
#include "transcript/transcript.h"
#include "ui_cmdwindow.h"

#include <QFontDatabase>
#include <QScreen>
#include <QScrollBar>
#include <QShortcut>

#include <algorithm>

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

// The frame's size; before its first showing a window knows no frame, and gets one like
// that of framedLike.
QSize FrameSize(const QWidget& window, const QWidget& framedLike) {
  const QSize frame = window.frameGeometry().size();
  if (frame != window.size()) return frame;
  return window.size() + framedLike.frameGeometry().size() - framedLike.size();
}

// Where a span of size that starts at start begins when moved the least way into the
// span from first to last; at first when it is longer.
int Within(int start, int size, int first, int last) {
  return std::max(std::min(start, last + 1 - size), first);
}

}  // namespace

QPoint ConsolePosition(const QRect& console, const QRect& mainWindow, const QRect& screen) {
  const QRect right(QPoint(mainWindow.right() + 1, mainWindow.top()), console.size());
  const QRect below(QPoint(mainWindow.left(), mainWindow.bottom() + 1), console.size());
  const QRect left(QPoint(mainWindow.left() - console.width(), mainWindow.top()), console.size());
  for (const QRect& place : {console, right, below, left}) {
    if (screen.contains(place) && !place.intersects(mainWindow)) return place.topLeft();
  }
  // Nowhere beside it whole: below it, moved up onto the screen. There it covers the
  // grid's lower rows on the left, which a short host list leaves empty, and not the State
  // column and Run on the right nor the heading on top. Its Close button, at its bottom,
  // stays on the screen even where the screen is shorter than the console.
  return {Within(mainWindow.left(), console.width(), screen.left(), screen.right()),
          std::min(below.top(), screen.bottom() + 1 - console.height())};
}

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
  if (const QScreen* screen = mainWindow.screen(); screen && !isVisible()) {
    const QRect frame(pos(), FrameSize(*this, mainWindow));
    move(ConsolePosition(frame, mainWindow.frameGeometry(), screen->availableGeometry()));
  }
  show();
  raise();
}

void TfCmd::btCloseClick() {
  close();
}
