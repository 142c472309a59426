#include "app/helpwindow.h"

#include "app/designscale.h"
#include "ui_helpwindow.h"

#include <QFile>
#include <QFontDatabase>
#include <QShortcut>

TfHelp::TfHelp(QWidget* parent) : QWidget(parent, Qt::Window), ui(std::make_unique<Ui::TfHelp>()) {
  ui->setupUi(this);
  // No border icons at all: the window is closed with its button.
  setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
  setAttribute(Qt::WA_QuitOnClose, false);
  // A form's own position is not kept by the generated set-up.
  move(Scaled(338), Scaled(187));
  QFont windowFont = font();
  windowFont.setPixelSize(14);
  setFont(windowFont);
  QFont memoFont = QFontDatabase::families().contains(QStringLiteral("Consolas"))
                       ? QFont(QStringLiteral("Consolas"))
                       : QFontDatabase::systemFont(QFontDatabase::FixedFont);
  memoFont.setPixelSize(14);
  ui->Memo1->setFont(memoFont);
  ui->Memo1->setPlainText(HelpText());
  setTabOrder(ui->btClose, ui->Memo1);
  connect(ui->btClose, &QPushButton::clicked, this, &TfHelp::btCloseClick);
  // Help opens with F1 in the main window and closes with F1 here as well.
  for (const QKeySequence& key : {QKeySequence(QKeySequence::Cancel), QKeySequence(Qt::Key_F1)})
    connect(new QShortcut(key, this), &QShortcut::activated, this, &TfHelp::btCloseClick);
}

TfHelp::~TfHelp() = default;

static void InitHelpResource() {
  // The resource lives in a static library, so it is registered by hand.
  Q_INIT_RESOURCE(help);
}

QString TfHelp::HelpText() {
  InitHelpResource();
  QFile file(QStringLiteral(":/help/help.txt"));
  if (!file.open(QIODevice::ReadOnly)) return QString();
  return QString::fromUtf8(file.readAll());
}

void TfHelp::btCloseClick() {
  close();
}
