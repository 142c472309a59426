#include "app/mainwindowkeys.h"

#include "ui_mainwindow.h"

namespace {

// The platform's standard keys for a command, with the key this program documents first,
// since some platforms bind none (Windows has no standard Quit key).
QList<QKeySequence> StandardKeys(QKeySequence::StandardKey command,
                                 const QKeySequence& documented) {
  QList<QKeySequence> keys = QKeySequence::keyBindings(command);
  keys.removeAll(documented);
  keys.prepend(documented);
  return keys;
}

}  // namespace

void SetUpMainWindowKeys(Ui::TfLanterix& ui) {
  ui.mNetworkNew->setShortcuts(
      StandardKeys(QKeySequence::Open, QKeySequence(Qt::CTRL | Qt::Key_O)));
  ui.mNetworkExit->setShortcuts(
      StandardKeys(QKeySequence::Quit, QKeySequence(Qt::CTRL | Qt::Key_Q)));
  ui.mHelpHelp->setShortcuts(StandardKeys(QKeySequence::HelpContents, QKeySequence(Qt::Key_F1)));
  ui.btRun->setShortcut(QKeySequence(Qt::Key_F5));
  // Run holds the focus when the window opens and Return presses it: its focus mark shows
  // from the start, not only after the first Tab.
  ui.btRun->window()->setAttribute(Qt::WA_KeyboardFocusChange);
}
