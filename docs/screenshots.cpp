// Makes the README's screenshots: the main window after a check of a description file,
// with the maker of a network card in a tooltip, and the console window with the check's
// output. Run by scripts/screenshots, which
// gives it a display (Xvfb) and a network namespace with its own DNS server.
// Usage: screenshots FILE.nwd OUTPUT_FOLDER
#include "app/mainwindow.h"
#include "app/helpwindow.h"
#include "app/cmdwindow.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPixmap>
#include <QScreen>
#include <QTableWidget>
#include <QToolTip>

#include <cstdio>

namespace {

bool Save(QWidget& window, const QString& fileName) {
  return window.grab().save(fileName);
}

// Shows the tooltip of the first MAC address cell that names a maker; returns the part of
// the screen that holds the window and the tooltip.
QRect ShowMakerTooltip(QWidget& window) {
  QRect area = window.frameGeometry();
  auto* grid = window.findChild<QTableWidget*>(QStringLiteral("sgNetwork"));
  if (!grid) return area;
  for (int row = 0; row < grid->rowCount(); ++row) {
    const QTableWidgetItem* mac = grid->item(row, 2);
    if (!mac || mac->toolTip().isEmpty() || mac->toolTip().startsWith(QLatin1String("Locally")))
      continue;
    // Below the cell, as it comes under the mouse pointer, so the address stays readable.
    const QRect cell = grid->visualItemRect(mac);
    QToolTip::showText(grid->viewport()->mapToGlobal(cell.bottomLeft() + QPoint(cell.width() / 3, 0)),
                       mac->toolTip(), grid->viewport(), cell);
    for (QWidget* widget : QApplication::topLevelWidgets()) {
      if (widget->isVisible() && widget->inherits("QTipLabel"))
        area = area.united(widget->geometry());
    }
    break;
  }
  return area;
}

}  // namespace

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  if (argc < 3) {
    std::fprintf(stderr, "usage: screenshots FILE.nwd OUTPUT_FOLDER\n");
    return 2;
  }
  PrintedBoxes boxes;
  boxes.fileName = argv[1];
  TfLanterix fLanterix(boxes);
  TfCmd fCmd;
  TfHelp fHelp;
  fLanterix.SetConsoleWindow(&fCmd);
  fLanterix.SetHelpWindow(&fHelp);
  fLanterix.show();
  fLanterix.FormActivate();
  fLanterix.mNetworkNewClick();
  fLanterix.btRunClick();
  fLanterix.Engine().WaitForEnd(std::chrono::minutes(2));
  QElapsedTimer clock;
  clock.start();
  // Let both windows paint their final state.
  while (clock.elapsed() < 120000 && !fCmd.isVisible()) application.processEvents();
  QElapsedTimer settle;
  settle.start();
  while (settle.elapsed() < 500) application.processEvents(QEventLoop::AllEvents, 50);

  const QString folder = QString::fromLocal8Bit(argv[2]);
  bool saved = Save(fCmd, folder + "/console-window.png");
  // The main window with the maker of a card in its tooltip, as the screen shows it; the
  // console window, which a screen this small cannot hold beside it, is out of the way.
  fCmd.hide();
  const QRect mainArea = ShowMakerTooltip(fLanterix);
  QElapsedTimer shown;
  shown.start();
  while (shown.elapsed() < 500) application.processEvents(QEventLoop::AllEvents, 50);
  saved = saved &&
          QGuiApplication::primaryScreen()
              ->grabWindow(0, mainArea.x(), mainArea.y(), mainArea.width(), mainArea.height())
              .save(folder + "/main-window.png");
  if (!saved) std::fprintf(stderr, "could not save the screenshots in %s\n", argv[2]);
  return saved ? 0 : 1;
}
