// Makes the README's screenshots: the main window after a check of a description file,
// and the console window with the check's output. Run by scripts/screenshots, which
// gives it a display (Xvfb) and a network namespace with its own DNS server.
// Usage: screenshots FILE.nwd OUTPUT_FOLDER
#include "app/mainwindow.h"
#include "help/helpwindow.h"
#include "tools/cmdwindow.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPixmap>

#include <cstdio>

namespace {

bool Save(QWidget& window, const QString& fileName) {
  return window.grab().save(fileName);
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
  const bool saved = Save(fLanterix, folder + "/main-window.png") &&
                     Save(fCmd, folder + "/console-window.png");
  if (!saved) std::fprintf(stderr, "could not save the screenshots in %s\n", argv[2]);
  return saved ? 0 : 1;
}
