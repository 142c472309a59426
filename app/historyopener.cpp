#include "app/historyopener.h"

#include "app/historywindow.h"
#include "app/hostmenu.h"
#include "app/windowplace.h"
#include "history/historypath.h"

#include <QAction>
#include <QMenu>
#include <QScreen>

namespace {

// The narrowest the history window gets to stand beside the main window.
constexpr int kNarrowest = 640;

}  // namespace

HistoryOpener::HistoryOpener(const TComputers& hosts, QAction& menuAction, HostMenu& hostMenu,
                             QWidget& window)
    : QObject(&window), hosts_(hosts), owner_(window), historyPath_(DefaultHistoryPath()) {
  setObjectName(QStringLiteral("historyOpener"));
  menuAction.setShortcut(QKeySequence(Qt::CTRL | Qt::Key_H));
  hostMenu.AddFiller([this](QMenu& menu, int row) { AddToHostMenu(menu, row); });
  connect(&menuAction, &QAction::triggered, this, [this] { Open(); });
}

void HistoryOpener::FileLoaded(const std::string& descriptionFile, const QString& title) {
  network_ = NetworkOfFile(descriptionFile);
  title_ = title;
  if (window_) ShowFile();
}

void HistoryOpener::CheckEnded() {
  if (window_ && window_->isVisible()) window_->Refresh();
}

void HistoryOpener::ShowFile() { window_->SetNetwork(historyPath_, network_, title_, hosts_); }

void HistoryOpener::Open(int row) {
  if (!window_) {
    // A window of its own that the main window closes and deletes with itself.
    window_ = new HistoryWindow(&owner_);
    ShowFile();
  } else if (!window_->isVisible()) {
    window_->Refresh();
  }
  if (row >= 0 && static_cast<std::size_t>(row) < hosts_.size()) {
    window_->ShowHost(hosts_[static_cast<std::size_t>(row)].IPAddress);
  }
  // Beside the main window, not over it, where the screen has room: narrower where the
  // room beside it is less than the window's width, but still enough for the timelines.
  if (!window_->isVisible() && owner_.screen()) {
    const QRect screen = owner_.screen()->availableGeometry();
    const QSize frame = owner_.frameGeometry().size() - owner_.size();
    const int room = screen.right() - owner_.frameGeometry().right() - frame.width();
    if (room >= kNarrowest && room < window_->width())
      window_->resize(room, std::min(window_->height(), screen.height() - frame.height()));
  }
  ShowBeside(*window_, owner_);
}

void HistoryOpener::AddToHostMenu(QMenu& menu, int row) {
  if (static_cast<std::size_t>(row) >= hosts_.size()) return;
  const TComputer& host = hosts_[static_cast<std::size_t>(row)];
  QString name = QString::fromStdString(host.Name.empty() ? host.IPAddress : host.Name);
  // An ampersand of the name is no mnemonic.
  QAction* action = menu.addAction(tr("History of %1").arg(name.replace('&', "&&")));
  connect(action, &QAction::triggered, this, [this, row] { Open(row); });
}
