#include "app/mainwindow.h"
#include "app/messageboxes.h"
#include "app/helpwindow.h"
#include "app/cmdwindow.h"

#include <QApplication>

int main(int argc, char* argv[]) {
  QApplication application(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Lanterix"));
  QApplication::setApplicationVersion(QStringLiteral("1.0"));

  MessageBoxes boxes;
  TfLanterix fLanterix(boxes);
  TfCmd fCmd;
  TfHelp fHelp;
  fLanterix.SetConsoleWindow(&fCmd);
  fLanterix.SetHelpWindow(&fHelp);

  fLanterix.show();
  fLanterix.activateWindow();
  return application.exec();
}
