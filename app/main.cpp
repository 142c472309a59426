#include "app/mainwindow.h"
#include "app/messageboxes.h"
#include "app/helpwindow.h"
#include "app/cmdwindow.h"

#include <QApplication>

int main(int argc, char* argv[]) {
  QApplication application(argc, argv);
  QApplication::setOrganizationName(QStringLiteral("Lanterix"));
  QApplication::setApplicationName(QStringLiteral("Lanterix"));
  QApplication::setApplicationVersion(QStringLiteral("1.0"));

  MessageBoxes boxes;
  TfLanterix fLanterix(boxes);
  TfCmd fCmd;
  TfHelp fHelp;
  fLanterix.SetConsoleWindow(&fCmd);
  fLanterix.SetHelpWindow(&fHelp);
  // A real check asks the local link too (tests keep their own evidence or none).
  fLanterix.Engine().SetLinkEvidence(std::make_unique<SystemLinkEvidence>());

  fLanterix.show();
  fLanterix.activateWindow();
  return application.exec();
}
