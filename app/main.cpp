#include "app/mainwindow.h"
#include "app/messageboxes.h"
#include "app/helpwindow.h"
#include "app/cmdwindow.h"
#include "app/wakecontroller.h"
#include "app/windownotifications.h"
#include "history/historypath.h"
#include "notify/notificationsfile.h"

#include <QApplication>
#include <QSettings>

#include <optional>
#include <string>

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
  // And so does the check of a host being woken: one that drops ping is present too.
  if (auto* wake = fLanterix.findChild<WakeController*>(QStringLiteral("wakeController")))
    wake->Waker().Engine().SetLinkEvidence(std::make_unique<SystemLinkEvidence>());

  QSettings settings;
  fLanterix.SetSettings(&settings);
  fLanterix.SetHistoryFile(DefaultHistoryPath());
  fLanterix.Notifications().SetFile(DefaultNotificationsPath());

  fLanterix.show();
  fLanterix.activateWindow();
  // "lanterix office.nwd", as a file manager or the desktop entry starts it.
  const QStringList arguments = QApplication::arguments();
  std::optional<std::string> file;
  if (arguments.size() > 1) file = arguments.at(1).toStdString();
  fLanterix.OpenAtStart(file);
  return application.exec();
}
