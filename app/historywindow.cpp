#include "app/historywindow.h"

#include "app/replieschart.h"
#include "app/timelinewidget.h"
#include "evaluation/checksummary.h"
#include "history/changekind.h"
#include "history/historyerror.h"
#include "history/historystore.h"
#include "history/uptime.h"
#include "model/addressrows.h"
#include "model/valuetext.h"

#include <QComboBox>
#include <QDateTime>
#include <QEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShortcut>
#include <QSignalBlocker>
#include <QSplitter>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <filesystem>

namespace {

using std::chrono::days;
using std::chrono::hours;

// The spans offered, in the order of the choice at the top.
constexpr HistoryTime::duration kSpans[] = {hours{1}, hours{6}, hours{24}, days{7}, days{30}};
const char* const kSpanNames[] = {"1 hour", "6 hours", "24 hours", "7 days", "30 days"};
// Until the user chooses a span, the shortest that holds every check, but no longer than
// this one: a first hour of checks fills the bars, and a long history starts with a day.
constexpr int kLongestFitted = 2;
enum SortColumn { kByName, kByAddress, kByUptime };

QString Text(const std::string& text) { return QString::fromStdString(text); }

// An IPv4 address as a number, to sort 10.0.0.9 before 10.0.0.10.
quint64 AddressKey(const QString& address) {
  quint64 key = 0;
  for (const QString& part : address.split(QLatin1Char('.'))) key = key * 256 + part.toUInt();
  return key;
}

// Names as people sort them: case aside, and numbers by their value (pc-2 before pc-10).
bool NameBefore(const QString& a, const QString& b) {
  qsizetype i = 0;
  qsizetype j = 0;
  while (i < a.size() && j < b.size()) {
    if (a[i].isDigit() && b[j].isDigit()) {
      const qsizetype startA = i;
      const qsizetype startB = j;
      while (i < a.size() && a[i].isDigit()) ++i;
      while (j < b.size() && b[j].isDigit()) ++j;
      const QString numberA = a.mid(startA, i - startA);
      const QString numberB = b.mid(startB, j - startB);
      const int order = numberA.toULongLong() < numberB.toULongLong()   ? -1
                        : numberA.toULongLong() > numberB.toULongLong() ? 1
                                                                        : 0;
      if (order != 0) return order < 0;
      continue;
    }
    const QChar ca = a[i].toCaseFolded();
    const QChar cb = b[j].toCaseFolded();
    if (ca != cb) return ca < cb;
    ++i;
    ++j;
  }
  return a.size() - i < b.size() - j;
}

void SortLines(std::vector<TimelineLine>& lines, int order) {
  const auto byName = [](const TimelineLine& a, const TimelineLine& b) {
    return NameBefore(a.name, b.name);
  };
  if (order == kByName) {
    std::stable_sort(lines.begin(), lines.end(), byName);
  } else if (order == kByAddress) {
    std::stable_sort(lines.begin(), lines.end(), [](const TimelineLine& a, const TimelineLine& b) {
      return AddressKey(a.address) < AddressKey(b.address);
    });
  } else {
    // The least up first, where trouble shows; hosts never checked last.
    std::stable_sort(lines.begin(), lines.end(), [&](const TimelineLine& a, const TimelineLine& b) {
      const auto ra = a.uptime.Ratio();
      const auto rb = b.uptime.Ratio();
      if (ra.has_value() != rb.has_value()) return ra.has_value();
      if (ra && *ra != *rb) return *ra < *rb;
      return byName(a, b);
    });
  }
}

QString LocalTimeText(HistoryTime time) { return QString::fromStdString(LocalDateTime(time)); }

}  // namespace

HistoryWindow::HistoryWindow(QWidget* parent)
    : QWidget(parent, Qt::Window),
      now_([] { return std::chrono::system_clock::now(); }),
      span_(new QComboBox(this)),
      sortBy_(new QComboBox(this)),
      filter_(new QLineEdit(this)),
      note_(new QLabel(this)),
      timeline_(new TimelineWidget(this)),
      chart_(new RepliesChart(this)),
      changesTitle_(new QLabel(this)),
      changes_(new QTableWidget(0, 6, this)),
      close_(new QPushButton(tr("Close"), this)) {
  setObjectName(QStringLiteral("historyWindow"));
  setWindowTitle(tr("History"));
  span_->setObjectName(QStringLiteral("span"));
  for (const char* name : kSpanNames) span_->addItem(tr(name));
  span_->setCurrentIndex(kLongestFitted);
  sortBy_->setObjectName(QStringLiteral("sortBy"));
  sortBy_->addItems({tr("Name"), tr("Address"), tr("Uptime")});
  filter_->setObjectName(QStringLiteral("filter"));
  filter_->setPlaceholderText(tr("Filter by name or address"));
  filter_->setClearButtonEnabled(true);
  note_->setObjectName(QStringLiteral("note"));
  note_->setWordWrap(true);
  note_->hide();
  timeline_->setObjectName(QStringLiteral("timeline"));
  chart_->setObjectName(QStringLiteral("replies"));
  changesTitle_->setObjectName(QStringLiteral("changesTitle"));
  changes_->setObjectName(QStringLiteral("changes"));
  changes_->setHorizontalHeaderLabels(
      {tr("Time"), tr("Change"), tr("From"), tr("To"), tr("MAC address then"),
       tr("DNS name then")});
  changes_->verticalHeader()->hide();
  changes_->horizontalHeader()->setStretchLastSection(true);
  changes_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  changes_->setSelectionBehavior(QAbstractItemView::SelectRows);

  auto* choices = new QHBoxLayout;
  auto* spanLabel = new QLabel(tr("&Last"), this);
  spanLabel->setBuddy(span_);
  auto* sortLabel = new QLabel(tr("&Sort by"), this);
  sortLabel->setBuddy(sortBy_);
  choices->addWidget(spanLabel);
  choices->addWidget(span_);
  choices->addSpacing(16);
  choices->addWidget(sortLabel);
  choices->addWidget(sortBy_);
  choices->addSpacing(16);
  choices->addWidget(filter_, 1);

  auto* below = new QWidget(this);
  auto* belowLayout = new QVBoxLayout(below);
  belowLayout->setContentsMargins(0, 0, 0, 0);
  belowLayout->addWidget(changesTitle_);
  belowLayout->addWidget(changes_);
  auto* splitter = new QSplitter(Qt::Vertical, this);
  splitter->addWidget(timeline_);
  splitter->addWidget(chart_);
  splitter->addWidget(below);
  // The change list gets room for several changes at once.
  splitter->setStretchFactor(0, 3);
  splitter->setStretchFactor(1, 2);
  splitter->setStretchFactor(2, 2);
  // At first the timelines get the most of the height, then the chart; the changes what
  // their least height asks.
  splitter->setSizes({380, 220, 100});
  changes_->setMinimumHeight(changes_->horizontalHeader()->sizeHint().height() +
                             6 * changes_->verticalHeader()->defaultSectionSize());

  close_->setObjectName(QStringLiteral("btClose"));
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(close_);

  auto* layout = new QVBoxLayout(this);
  layout->addLayout(choices);
  layout->addWidget(note_);
  layout->addWidget(splitter, 1);
  layout->addLayout(buttons);
  resize(1000, 700);
  // As the console and the help window: Close and Escape.
  connect(close_, &QPushButton::clicked, this, &QWidget::close);
  connect(new QShortcut(QKeySequence::Cancel, this), &QShortcut::activated, this, &QWidget::close);
  // A span chosen stays, for this file and the next; until then it is fitted to the checks
  // (FitSpan's own choice is made with the signals blocked).
  connect(span_, &QComboBox::currentIndexChanged, this, [this] { spanChosen_ = true; });

  connect(span_, &QComboBox::currentIndexChanged, this, &HistoryWindow::ShowLines);
  connect(sortBy_, &QComboBox::currentIndexChanged, this, &HistoryWindow::ShowLines);
  connect(filter_, &QLineEdit::textChanged, this, &HistoryWindow::ShowLines);
  connect(timeline_, &TimelineWidget::currentLineChanged, this, &HistoryWindow::ShowChanges);
  connect(timeline_, &TimelineWidget::currentLineChanged, this, &HistoryWindow::ShowReplies);
  // The chart's time axis follows the bars as either widget changes its width.
  timeline_->viewport()->installEventFilter(this);
  chart_->installEventFilter(this);
  ShowReplies();
}

bool HistoryWindow::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::Resize) AlignChart();
  return QWidget::eventFilter(watched, event);
}

void HistoryWindow::AlignChart() {
  const auto [left, right] = timeline_->BarExtent();
  const QPoint origin = timeline_->viewport()->mapTo(this, QPoint(0, 0));
  const int shift = chart_->mapFrom(this, origin).x();
  chart_->SetTimeAxis(left + shift, right + shift);
}

void HistoryWindow::SetNetwork(std::string historyPath, std::string network,
                               const QString& title, const TComputers& hosts) {
  historyPath_ = std::move(historyPath);
  network_ = std::move(network);
  setWindowTitle(title.isEmpty() ? tr("History") : tr("History of %1").arg(title));
  hosts_.clear();
  for (const std::size_t row : FirstRowOfEachAddress(hosts))
    hosts_.emplace_back(Text(hosts[row].Name), Text(hosts[row].IPAddress));
  Refresh();
}

void HistoryWindow::Refresh() {
  readAt_ = now_();
  history_ = {};
  log_.clear();
  replies_.clear();
  note_->hide();
  std::error_code missing;
  if (!std::filesystem::exists(historyPath_, missing)) {
    note_->setText(tr("No history of this file yet: checks are kept once Options > Keep a "
                      "history is on."));
    note_->show();
  } else {
    try {
      const HistoryStore store(historyPath_, HistoryAccess::Read);
      const HistoryTime since = readAt_ - kSpans[std::size(kSpans) - 1];
      history_ = ReadNetworkHistory(store, network_, since, readAt_);
      // The change list shows the comings and goings too, which the timelines need not.
      log_ = store.Changes(network_, since, ChangeSelection::All);
      // The history knows a file by its path: a copy elsewhere has none yet.
      const std::vector<std::string> networks = store.Networks();
      if (!std::binary_search(networks.begin(), networks.end(), network_)) {
        note_->setText(Text(NoHistoryYet(network_, networks)));
        note_->show();
      }
    } catch (const HistoryError& error) {
      note_->setText(Text(error.what()));
      note_->show();
    }
  }
  if (!spanChosen_) FitSpan();
  ShowLines();
}

void HistoryWindow::FitSpan() {
  HistoryTime first = readAt_;
  for (const CheckedSpan& span : history_.spans) first = std::min(first, span.started);
  int fitted = 0;
  while (fitted < kLongestFitted && readAt_ - kSpans[fitted] > first) ++fitted;
  const QSignalBlocker quiet(span_);
  span_->setCurrentIndex(fitted);
}

HistoryTime HistoryWindow::SpanStart() const {
  return readAt_ - kSpans[std::max(0, span_->currentIndex())];
}

void HistoryWindow::ShowLines() {
  const HistoryTime from = SpanStart();
  const QString filter = filter_->text().trimmed();
  std::vector<TimelineLine> lines;
  for (const auto& [name, address] : hosts_) {
    if (!filter.isEmpty() && !name.contains(filter, Qt::CaseInsensitive) &&
        !address.contains(filter, Qt::CaseInsensitive)) {
      continue;
    }
    const HostHistory* known = history_.Find(address.toStdString());
    HostUptime uptime;
    if (known) {
      uptime = UptimeOver(*known, history_.spans, from, readAt_);
    } else {
      uptime.intervals = {{from, readAt_, TimelineState::NotChecked}};
    }
    lines.push_back({name, address, std::move(uptime)});
  }
  SortLines(lines, sortBy_->currentIndex());
  timeline_->SetSpan(from, readAt_, readAt_);
  timeline_->SetLines(std::move(lines));
  AlignChart();
  ShowChanges();
  ShowReplies();
}

const std::vector<KeptReplies>& HistoryWindow::RepliesOf(const std::string& address) {
  const auto known = replies_.find(address);
  if (known != replies_.end()) return known->second;
  std::vector<KeptReplies> kept;
  std::error_code missing;
  if (std::filesystem::exists(historyPath_, missing)) {
    try {
      const HistoryStore store(historyPath_, HistoryAccess::Read);
      kept = store.Replies(network_, address, readAt_ - kSpans[std::size(kSpans) - 1], readAt_);
    } catch (const HistoryError&) {
      // The note above the timelines says what is wrong with the file.
    }
  }
  return replies_.emplace(address, std::move(kept)).first->second;
}

void HistoryWindow::ShowReplies() {
  const int line = timeline_->CurrentLine();
  if (line < 0) {
    chart_->ShowNote(tr("Click a host to see its round-trip times."));
    return;
  }
  const TimelineLine& shown = timeline_->Lines()[static_cast<std::size_t>(line)];
  std::vector<TimeStretch> checked;
  for (const StateInterval& interval : shown.uptime.intervals) {
    if (interval.state != TimelineState::NotChecked) checked.push_back({interval.begin, interval.end});
  }
  chart_->SetSpan(SpanStart(), readAt_);
  chart_->SetReplies(tr("Round-trip times of %1 (%2) in the last %3")
                         .arg(shown.name, shown.address, span_->currentText()),
                     RepliesOf(shown.address.toStdString()), std::move(checked));
}

void HistoryWindow::ShowHost(const std::string& address) {
  const QString wanted = Text(address);
  const auto find = [&] {
    const std::vector<TimelineLine>& lines = timeline_->Lines();
    for (std::size_t n = 0; n < lines.size(); ++n) {
      if (lines[n].address == wanted) return static_cast<int>(n);
    }
    return -1;
  };
  if (find() < 0) filter_->clear();
  timeline_->SetCurrentLine(find());
}

void HistoryWindow::ShowChanges() {
  changes_->setRowCount(0);
  const int line = timeline_->CurrentLine();
  if (line < 0) {
    changesTitle_->setText(tr("Click a host to see its changes."));
    return;
  }
  const TimelineLine& shown = timeline_->Lines()[static_cast<std::size_t>(line)];
  std::vector<const LoggedChange*> within;
  const std::string address = shown.address.toStdString();
  const HistoryTime from = SpanStart();
  for (const LoggedChange& change : log_) {
    if (change.address == address && change.at >= from && change.at <= readAt_)
      within.push_back(&change);
  }
  changesTitle_->setText(tr("Changes of %1 (%2) in the last %3: %4")
                             .arg(shown.name, shown.address, span_->currentText())
                             .arg(within.size()));
  // Newest first.
  changes_->setRowCount(static_cast<int>(within.size()));
  for (int row = 0; row < static_cast<int>(within.size()); ++row) {
    const LoggedChange& change = *within[within.size() - 1 - static_cast<std::size_t>(row)];
    const QString cells[] = {LocalTimeText(change.at),
                             Text(std::string(ChangeKindWord(change.kind))),
                             Text(StateWithPresence(change.fromState, change.wasPresent)),
                             Text(StateWithPresence(change.toState, change.isPresent)),
                             Text(change.macAddress), Text(change.dnsName)};
    for (int column = 0; column < changes_->columnCount(); ++column) {
      changes_->setItem(row, column, new QTableWidgetItem(cells[column]));
    }
  }
  changes_->resizeColumnsToContents();
}
