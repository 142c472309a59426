#include "app/strangerswindow.h"

#include "app/localtime.h"
#include "app/windowplace.h"
#include "history/historyerror.h"
#include "history/historypath.h"
#include "history/historystore.h"
#include "model/networkfile.h"
#include "strangers/sighting.h"

#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QShortcut>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <filesystem>

namespace {

QString Text(const std::string& text) { return QString::fromStdString(text); }

bool IsIpv4(const std::string& address) { return address.find(':') == std::string::npos; }

/// A cell that sorts by a key of its own: addresses by their numbers, times by the moment.
class SortedItem final : public QTableWidgetItem {
public:
  SortedItem(const QString& text, QString key) : QTableWidgetItem(text), key_(std::move(key)) {}
  bool operator<(const QTableWidgetItem& other) const override {
    const auto* sorted = dynamic_cast<const SortedItem*>(&other);
    return sorted ? key_ < sorted->key_ : QTableWidgetItem::operator<(other);
  }

private:
  QString key_;
};

// IPv4 addresses by their numbers (10.0.0.9 before 10.0.0.10), then IPv6 ones as text.
QString AddressKey(const std::string& address) {
  if (!IsIpv4(address)) return "1" + Text(address);
  QString key = QStringLiteral("0");
  for (const QString& part : Text(address).split(QLatin1Char('.')))
    key += part.rightJustified(3, QLatin1Char('0'));
  return key;
}

QString TimeText(HistoryTime time) {
  return LocalQDateTime(time).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

QString TimeKey(HistoryTime time) {
  return QString::number(LocalQDateTime(time).toMSecsSinceEpoch()).rightJustified(16, QLatin1Char('0'));
}

QString AskNote(QWidget& parent, const QString& device, const QString& before) {
  return QInputDialog::getText(&parent, QObject::tr("Acknowledge"),
                               QObject::tr("Acknowledge %1 as known. Note (who or what it is):")
                                   .arg(device),
                               QLineEdit::Normal, before);
}

}  // namespace

std::string StrangerIpv4Address(const StrangerMemory& device) {
  for (const std::string& address : device.addresses) {
    if (IsIpv4(address)) return address;
  }
  return {};
}

std::string StrangerFileLine(const StrangerMemory& device, const std::string& maker) {
  // A name the user will likely change: the host part of its DNS name, where it is a plain
  // one, else one made of its card's address.
  std::string name = device.dnsName.substr(0, device.dnsName.find('.'));
  const bool plain = !name.empty() && std::all_of(name.begin(), name.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-';
  });
  if (!plain) {
    name = "device-";
    for (std::size_t n = 9; n < device.macAddress.size(); ++n) {
      if (device.macAddress[n] != ':') name += device.macAddress[n];
    }
  }
  const std::string& who = device.acknowledged && !device.note.empty() ? device.note : maker;
  const std::string description =
      who.empty() ? device.macAddress : who + " (" + device.macAddress + ")";
  return NetworkFileLine(name, StrangerIpv4Address(device), description);
}

StrangersWindow::StrangersWindow(QWidget* parent)
    : QWidget(parent, Qt::Window),
      askNote_([](QWidget& parent, const QString& device,
                  const QString& before) -> std::optional<QString> {
        const QString note = AskNote(parent, device, before);
        if (note.isNull()) return std::nullopt;
        return note;
      }),
      note_(new QLabel(this)),
      table_(new QTableWidget(0, kColumns, this)),
      close_(new QPushButton(tr("Close"), this)) {
  setObjectName(QStringLiteral("strangersWindow"));
  setWindowTitle(tr("Strangers"));
  note_->setObjectName(QStringLiteral("note"));
  note_->setWordWrap(true);
  note_->hide();
  table_->setObjectName(QStringLiteral("strangers"));
  table_->setHorizontalHeaderLabels({tr("Addresses"), tr("MAC address"), tr("Maker"),
                                     tr("DNS name"), tr("First seen"), tr("Last seen"),
                                     tr("Randomised"), tr("Acknowledged")});
  table_->verticalHeader()->hide();
  table_->horizontalHeader()->setStretchLastSection(true);
  table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  table_->setSelectionBehavior(QAbstractItemView::SelectRows);
  table_->setSelectionMode(QAbstractItemView::SingleSelection);
  table_->setSortingEnabled(true);
  table_->sortByColumn(kLastSeen, Qt::DescendingOrder);
  table_->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(table_, &QTableWidget::customContextMenuRequested, this, [this](const QPoint& at) {
    const int row = table_->rowAt(at.y());
    if (!DeviceOf(row)) return;
    QMenu menu(this);
    FillMenu(menu, row);
    menu.exec(table_->viewport()->mapToGlobal(at));
  });

  close_->setObjectName(QStringLiteral("btClose"));
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(close_);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(note_);
  layout->addWidget(table_, 1);
  layout->addLayout(buttons);
  resize(900, 420);
  // As the other windows: Close and Escape.
  connect(close_, &QPushButton::clicked, this, &QWidget::close);
  connect(new QShortcut(QKeySequence::Cancel, this), &QShortcut::activated, this, &QWidget::close);
}

void StrangersWindow::SetNetwork(std::string historyPath, std::string network,
                                 const QString& title) {
  historyPath_ = std::move(historyPath);
  network_ = std::move(network);
  setWindowTitle(title.isEmpty() ? tr("Strangers") : tr("Strangers of %1").arg(title));
  Refresh();
}

void StrangersWindow::ShowNote(const QString& text) {
  note_->setText(text);
  note_->setVisible(!text.isEmpty());
}

void StrangersWindow::Refresh() {
  devices_.clear();
  ShowNote({});
  std::error_code missing;
  if (historyPath_.empty() || !std::filesystem::exists(historyPath_, missing)) {
    ShowNote(tr("No strangers yet: they are noted while Options > Keep a history and "
                "Options > Watch for strangers are on."));
  } else {
    try {
      devices_ = HistoryStore(historyPath_, HistoryAccess::Read).Strangers(network_);
      if (devices_.empty())
        ShowNote(tr("No strangers seen on the local links of this file's network yet."));
    } catch (const HistoryError& error) {
      ShowNote(Text(error.what()));
    }
  }
  // The rows keep the order the user sorted by.
  table_->setSortingEnabled(false);
  table_->clearContents();
  table_->setRowCount(static_cast<int>(devices_.size()));
  for (int row = 0; row < static_cast<int>(devices_.size()); ++row) {
    const StrangerMemory& device = devices_[static_cast<std::size_t>(row)];
    const QString maker = makerOf_ ? Text(makerOf_(device.macAddress).value_or("")) : QString();
    const bool randomised = IsRandomisedMac(device.macAddress);
    QString acknowledged;
    if (device.acknowledged)
      acknowledged = device.note.empty() ? tr("yes") : tr("yes: %1").arg(Text(device.note));
    const std::string first = device.addresses.empty() ? std::string() : device.addresses.front();
    SortedItem* cells[kColumns] = {
        new SortedItem(Text(StrangerAddressesText(device)), AddressKey(first)),
        new SortedItem(Text(device.macAddress), Text(device.macAddress)),
        new SortedItem(maker, maker.toCaseFolded()),
        new SortedItem(Text(device.dnsName), Text(device.dnsName).toCaseFolded()),
        new SortedItem(TimeText(device.firstSeen), TimeKey(device.firstSeen)),
        new SortedItem(TimeText(device.lastSeen), TimeKey(device.lastSeen)),
        new SortedItem(randomised ? tr("yes") : QString(), randomised ? "1" : "0"),
        new SortedItem(acknowledged, acknowledged.toCaseFolded())};
    // Which device a row is, whatever order the rows are sorted in.
    cells[kAddresses]->setData(Qt::UserRole, row);
    for (int column = 0; column < kColumns; ++column) table_->setItem(row, column, cells[column]);
  }
  table_->setSortingEnabled(true);
  table_->resizeColumnsToContents();
}

const StrangerMemory* StrangersWindow::DeviceOf(int row) const {
  const QTableWidgetItem* item = row >= 0 ? table_->item(row, kAddresses) : nullptr;
  if (!item) return nullptr;
  const int index = item->data(Qt::UserRole).toInt();
  if (index < 0 || index >= static_cast<int>(devices_.size())) return nullptr;
  return &devices_[static_cast<std::size_t>(index)];
}

void StrangersWindow::FillMenu(QMenu& menu, int row) {
  const StrangerMemory* found = DeviceOf(row);
  if (!found) return;
  const StrangerMemory device = *found;  // a refresh replaces the list
  menu.setToolTipsVisible(true);
  connect(menu.addAction(tr("Acknowledge...")), &QAction::triggered, this,
          [this, device] { Acknowledge(device); });
  const bool ipv4 = !StrangerIpv4Address(device).empty();
  const QString onlyIpv6 = tr("Seen at IPv6 addresses only: the file lists IPv4 addresses.");
  QAction* copy = menu.addAction(tr("Copy as a line for the file"));
  copy->setEnabled(ipv4);
  copy->setToolTip(ipv4 ? QString() : onlyIpv6);
  connect(copy, &QAction::triggered, this, [this, device] { CopyLine(device); });
  QAction* wake = menu.addAction(tr("Wake"));
  wake->setEnabled(ipv4 && wake_);
  wake->setToolTip(ipv4 ? QString() : onlyIpv6);
  connect(wake, &QAction::triggered, this, [this, device] {
    const std::string address = StrangerIpv4Address(device);
    const QString name = Text(device.dnsName.empty() ? address : device.dnsName);
    wake_(TComputer{address, device.macAddress, device.dnsName, device.dnsName, "", ""},
          device.macAddress, name);
  });
}

void StrangersWindow::Acknowledge(const StrangerMemory& device) {
  const std::optional<QString> note =
      askNote_(*this, Text(device.macAddress), Text(device.acknowledged ? device.note : ""));
  if (!note) return;
  try {
    HistoryStore(historyPath_).AcknowledgeStranger(network_, device.macAddress,
                                                   note->trimmed().toStdString());
  } catch (const HistoryError& error) {
    Refresh();
    ShowNote(Text(error.what()));
    return;
  }
  Refresh();
}

void StrangersWindow::CopyLine(const StrangerMemory& device) const {
  const std::string maker = makerOf_ ? makerOf_(device.macAddress).value_or("") : std::string();
  QGuiApplication::clipboard()->setText(Text(StrangerFileLine(device, maker)));
}

StrangersOpener::StrangersOpener(QAction& menuAction, QWidget& window)
    : QObject(&window), owner_(window), historyPath_(DefaultHistoryPath()) {
  setObjectName(QStringLiteral("strangersOpener"));
  menuAction.setShortcut(QKeySequence(Qt::CTRL | Qt::Key_D));
  connect(&menuAction, &QAction::triggered, this, &StrangersOpener::Open);
}

void StrangersOpener::SetMakerLookup(CardMaker makerOf) {
  makerOf_ = std::move(makerOf);
  if (window_) window_->SetMakerLookup(makerOf_);
}

void StrangersOpener::SetWaker(StrangersWindow::Waker wake) {
  wake_ = std::move(wake);
  if (window_) window_->SetWaker(wake_);
}

void StrangersOpener::FileLoaded(const std::string& descriptionFile, const QString& title) {
  network_ = NetworkOfFile(descriptionFile);
  title_ = title;
  if (window_) ShowFile();
}

void StrangersOpener::Changed() {
  if (window_ && window_->isVisible()) window_->Refresh();
}

void StrangersOpener::ShowFile() { window_->SetNetwork(historyPath_, network_, title_); }

void StrangersOpener::Open() {
  if (!window_) {
    // A window of its own that the main window closes and deletes with itself.
    window_ = new StrangersWindow(&owner_);
    window_->SetMakerLookup(makerOf_);
    window_->SetWaker(wake_);
    ShowFile();
  } else if (!window_->isVisible()) {
    window_->Refresh();
  }
  ShowBeside(*window_, owner_);
}
