#include "app/timelinewidget.h"

#include "app/localtime.h"
#include "app/statelook.h"
#include "app/timelineaccess.h"
#include "history/uptimetext.h"

#include <QAccessible>
#include <QDateTime>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QToolTip>

#include <algorithm>
#include <cmath>

namespace {

constexpr int kMargin = 6;
constexpr int kGap = 12;


bool IsOutage(TimelineState state) {
  return state == TimelineState::Dead || state == TimelineState::Unknown;
}

// The uptime and the time it counts: "99.95 % of 23 h 50 min"; "-" for a host not checked.
QString UptimeText(const HostUptime& uptime) {
  const std::optional<double> ratio = uptime.Ratio();
  if (!ratio) return QStringLiteral("-");
  return QString::fromStdString(UptimePercentText(*ratio) + " of " + DurationText(uptime.checked));
}

// The widest uptime text, for its column.
const QString kWidestUptime = QStringLiteral("100.00 % of 23 h 59 min");

}  // namespace

QColor TimelineColour(TimelineState state, const QPalette& palette) {
  switch (state) {
    case TimelineState::Alive: return StateBackground(QStringLiteral("alive"), palette);
    // As the grid tints a host present without answering ping.
    case TimelineState::Present: return PresentWithoutPingBackground(palette);
    case TimelineState::Dead: return StateBackground(QStringLiteral("dead"), palette);
    case TimelineState::Unknown: return TintedBase(palette, QColor(230, 170, 0));
    case TimelineState::NotChecked: break;
  }
  return TintedBase(palette, palette.color(QPalette::Active, QPalette::Text));
}

TimelineWidget::TimelineWidget(QWidget* parent) : QAbstractScrollArea(parent) {
  // Screen readers reach the lines, which are painted, not widgets of their own.
  static const bool accessible = (QAccessible::installFactory(&TimelineAccessible), true);
  (void)accessible;
  setFocusPolicy(Qt::StrongFocus);
  setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  MeasureNames();
}

void TimelineWidget::SetSpan(HistoryTime from, HistoryTime to, HistoryTime now) {
  from_ = from;
  to_ = to;
  now_ = now;
  viewport()->update();
}

void TimelineWidget::SetLines(std::vector<TimelineLine> lines) {
  const QString chosen = current_ >= 0 ? lines_[current_].address : QString();
  lines_ = std::move(lines);
  current_ = -1;
  for (std::size_t n = 0; n < lines_.size() && !chosen.isEmpty(); ++n) {
    if (lines_[n].address == chosen) current_ = static_cast<int>(n);
  }
  MeasureNames();
  UpdateScrollRange();
  viewport()->update();
}

void TimelineWidget::SetCurrentLine(int line) {
  if (line < -1 || line >= static_cast<int>(lines_.size()) || line == current_) return;
  current_ = line;
  if (line >= 0) ScrollTo(line);
  viewport()->update();
  if (line >= 0 && QAccessible::isActive()) {
    QAccessibleEvent focus(this, QAccessible::Focus);
    focus.setChild(line);
    QAccessible::updateAccessibility(&focus);
  }
  emit currentLineChanged(line);
}

void TimelineWidget::ScrollTo(int line) {
  const int top = line * LineHeight();
  const int visible = viewport()->height() - HeaderHeight();
  QScrollBar& scroll = *verticalScrollBar();
  if (top < scroll.value()) scroll.setValue(top);
  if (top + LineHeight() > scroll.value() + visible) scroll.setValue(top + LineHeight() - visible);
}

void TimelineWidget::MeasureNames() {
  const QFontMetrics metrics(font());
  int widest = metrics.horizontalAdvance(QStringLiteral("Name"));
  for (const TimelineLine& line : lines_) {
    widest = std::max(widest, metrics.horizontalAdvance(line.name));
  }
  // A character more than the widest name, so that rounding never elides it.
  const int character = metrics.averageCharWidth();
  nameWidth_ = std::clamp(widest + character, 8 * character, 22 * character);
}

int TimelineWidget::LineHeight() const { return QFontMetrics(font()).height() + 8; }

int TimelineWidget::HeaderHeight() const { return QFontMetrics(font()).height() + 10; }

int TimelineWidget::LineTop(int line) const {
  return HeaderHeight() + line * LineHeight() - verticalScrollBar()->value();
}

TimelineWidget::Columns TimelineWidget::LaidOut() const {
  const QFontMetrics metrics(font());
  Columns columns;
  columns.name = kMargin;
  columns.address = columns.name + nameWidth_ + kGap;
  columns.bar =
      columns.address + metrics.horizontalAdvance(QStringLiteral("255.255.255.255")) + kGap;
  columns.percent =
      viewport()->width() - kMargin - metrics.horizontalAdvance(kWidestUptime);
  columns.barEnd = std::max(columns.bar + 60, columns.percent - kGap);
  return columns;
}

double TimelineWidget::XAt(HistoryTime time, const Columns& columns) const {
  const double span = static_cast<double>((to_ - from_).count());
  if (span <= 0) return columns.bar;
  return columns.bar + static_cast<double>((time - from_).count()) / span *
                           (columns.barEnd - columns.bar);
}

std::pair<int, int> TimelineWidget::PixelsOf(const StateInterval& interval,
                                             const Columns& columns, bool widened) const {
  int first = static_cast<int>(std::lround(XAt(interval.begin, columns)));
  int last = static_cast<int>(std::lround(XAt(interval.end, columns)));
  // An outage shorter than a pixel still shows.
  if (widened && last <= first) {
    first = std::min(first, columns.barEnd - 1);
    last = first + 1;
  }
  return {std::clamp(first, columns.bar, columns.barEnd),
          std::clamp(last, columns.bar, columns.barEnd)};
}

int TimelineWidget::LineAt(const QPoint& point) const {
  if (point.y() < HeaderHeight()) return -1;
  const int line = (point.y() - HeaderHeight() + verticalScrollBar()->value()) / LineHeight();
  return line < static_cast<int>(lines_.size()) ? line : -1;
}

QRect TimelineWidget::BarRect(int line) const {
  const Columns columns = LaidOut();
  return QRect(columns.bar, LineTop(line) + 3, columns.barEnd - columns.bar, LineHeight() - 6);
}

std::pair<int, int> TimelineWidget::BarExtent() const {
  const Columns columns = LaidOut();
  return {columns.bar, columns.barEnd};
}

QPoint TimelineWidget::PointAt(int line, HistoryTime time) const {
  return QPoint(static_cast<int>(std::floor(XAt(time, LaidOut()))), BarRect(line).center().y());
}

const StateInterval* TimelineWidget::IntervalAt(int line, int x) const {
  const Columns columns = LaidOut();
  const StateInterval* found = nullptr;
  // As drawn: every interval, then the outages over them.
  for (const bool outages : {false, true}) {
    for (const StateInterval& interval : lines_[line].uptime.intervals) {
      if (outages && !IsOutage(interval.state)) continue;
      const auto [first, last] = PixelsOf(interval, columns, outages);
      if (x >= first && x < last) found = &interval;
    }
  }
  return found;
}

QColor TimelineWidget::ColourAt(const QPoint& point) const {
  const int line = LineAt(point);
  if (line < 0 || !BarRect(line).contains(point)) return {};
  const StateInterval* interval = IntervalAt(line, point.x());
  return interval ? TimelineColour(interval->state, palette()) : QColor();
}

QString TimelineWidget::TimeText(HistoryTime time, bool withDate) const {
  return LocalQDateTime(time).toString(withDate ? QStringLiteral("d MMM HH:mm")
                                               : QStringLiteral("HH:mm"));
}

QString TimelineWidget::ToolTipAt(const QPoint& point) const {
  const int line = LineAt(point);
  if (line < 0 || !BarRect(line).contains(point)) return {};
  const StateInterval* interval = IntervalAt(line, point.x());
  if (!interval) return {};
  const bool crossesMidnight =
      LocalQDateTime(interval->begin).date() != LocalQDateTime(interval->end).date();
  const bool longSpan = to_ - from_ > std::chrono::hours{24} + std::chrono::minutes{1};
  const QString end = interval->end == now_ ? QStringLiteral("now")
                                            : TimeText(interval->end, crossesMidnight);
  return QString::fromUtf8(TimelineStateWord(interval->state)) + ' ' +
         TimeText(interval->begin, longSpan || crossesMidnight) + " to " + end + " (" +
         QString::fromStdString(DurationText(interval->end - interval->begin)) + ')';
}

QSize TimelineWidget::sizeHint() const {
  const int lines = std::clamp(static_cast<int>(lines_.size()), 4, 15);
  return QSize(900, HeaderHeight() + lines * LineHeight() + 2 * frameWidth());
}

void TimelineWidget::UpdateScrollRange() {
  const int visible = std::max(0, viewport()->height() - HeaderHeight());
  const int total = static_cast<int>(lines_.size()) * LineHeight();
  verticalScrollBar()->setRange(0, std::max(0, total - visible));
  verticalScrollBar()->setPageStep(visible);
  verticalScrollBar()->setSingleStep(LineHeight());
}

void TimelineWidget::paintEvent(QPaintEvent*) {
  QPainter painter(viewport());
  const Columns columns = LaidOut();
  painter.fillRect(viewport()->rect(), palette().color(QPalette::Base));
  const int scrolled = verticalScrollBar()->value();
  const int count = static_cast<int>(lines_.size());
  const int first = scrolled / LineHeight();
  const int last = std::min(count, (scrolled + viewport()->height()) / LineHeight() + 1);
  for (int line = first; line < last; ++line) PaintLine(painter, line, columns);
  PaintMarks(painter, columns, std::min(viewport()->height(), LineTop(count)));
  PaintHeader(painter, columns);
}

void TimelineWidget::PaintLine(QPainter& painter, int line, const Columns& columns) const {
  const TimelineLine& shown = lines_[line];
  const QRect row(0, LineTop(line), viewport()->width(), LineHeight());
  const bool chosen = line == current_;
  if (chosen) painter.fillRect(row, palette().color(QPalette::Highlight));
  painter.setPen(palette().color(chosen ? QPalette::HighlightedText : QPalette::Text));
  const QFontMetrics metrics(font());
  const int nameWidth = columns.address - kGap - columns.name;
  painter.drawText(QRect(columns.name, row.top(), nameWidth, row.height()), Qt::AlignVCenter,
                   metrics.elidedText(shown.name, Qt::ElideRight, nameWidth));
  painter.drawText(QRect(columns.address, row.top(), columns.bar - kGap - columns.address,
                         row.height()),
                   Qt::AlignVCenter, shown.address);
  painter.drawText(QRect(columns.percent, row.top(), viewport()->width() - kMargin - columns.percent,
                         row.height()),
                   Qt::AlignVCenter | Qt::AlignRight, UptimeText(shown.uptime));

  const QRect bar = BarRect(line);
  for (const bool outages : {false, true}) {
    for (const StateInterval& interval : shown.uptime.intervals) {
      if (outages && !IsOutage(interval.state)) continue;
      const auto [left, right] = PixelsOf(interval, columns, outages);
      if (right > left) {
        painter.fillRect(QRect(left, bar.top(), right - left, bar.height()),
                         TimelineColour(interval.state, palette()));
      }
    }
  }
}

QRect TimelineWidget::LineRect(int line) const {
  return QRect(0, LineTop(line), viewport()->width(), LineHeight());
}

QString TimelineWidget::LineText(int line) const {
  if (line < 0 || line >= static_cast<int>(lines_.size())) return {};
  const TimelineLine& shown = lines_[static_cast<std::size_t>(line)];
  QString text = shown.name.isEmpty() ? shown.address : shown.name + ", " + shown.address;
  // The state of the last check within the span.
  const auto& intervals = shown.uptime.intervals;
  const auto last = std::find_if(intervals.rbegin(), intervals.rend(), [](const StateInterval& i) {
    return i.state != TimelineState::NotChecked;
  });
  if (last == intervals.rend()) return text + tr(": not checked in this span");
  return text + ": " + TimelineStateWord(last->state) + tr(" at the last check; up ") +
         UptimeText(shown.uptime) + tr(" checked");
}

void TimelineWidget::PaintMarks(QPainter& painter, const Columns& columns, int bottom) const {
  QColor dayLine = palette().color(QPalette::Text);
  dayLine.setAlpha(110);
  painter.setPen(QPen(dayLine, 1));
  for (const HistoryTime midnight : LocalMidnights(from_, to_)) {
    const int x = static_cast<int>(std::floor(XAt(midnight, columns)));
    painter.drawLine(x, HeaderHeight() - 4, x, bottom);
  }
  if (now_ < from_ || now_ > to_) return;
  const int x = std::min(static_cast<int>(std::floor(XAt(now_, columns))), columns.barEnd - 1);
  painter.fillRect(QRect(x - 1, HeaderHeight() - 4, 2, bottom - HeaderHeight() + 4),
                   palette().color(QPalette::Highlight));
}

void TimelineWidget::PaintHeader(QPainter& painter, const Columns& columns) const {
  const int height = HeaderHeight();
  const QRect header(0, 0, viewport()->width(), height);
  painter.fillRect(header, palette().color(QPalette::Window));
  painter.setPen(palette().color(QPalette::Mid));
  painter.drawLine(0, height - 1, header.width(), height - 1);
  painter.setPen(palette().color(QPalette::WindowText));
  const QFontMetrics metrics(font());
  const QRect text(0, 0, header.width(), height - 4);
  painter.drawText(text.adjusted(columns.name, 0, 0, 0), Qt::AlignVCenter, tr("Name"));
  painter.drawText(text.adjusted(columns.address, 0, 0, 0), Qt::AlignVCenter, tr("Address"));
  painter.drawText(text.adjusted(0, 0, -kMargin, 0), Qt::AlignVCenter | Qt::AlignRight,
                   tr("Uptime"));

  // "now" at its mark; labels of days (or, over a day, of every third hour) left of it.
  const QString nowText = tr("now");
  const int nowX = static_cast<int>(std::floor(XAt(std::clamp(now_, from_, to_), columns)));
  const int labelsEnd = nowX - metrics.horizontalAdvance(nowText) - 8;
  painter.drawText(QRect(nowX - 200 - 3, 0, 200, height - 4), Qt::AlignVCenter | Qt::AlignRight,
                   nowText);
  const bool oneDay = to_ - from_ <= std::chrono::hours{25};
  std::vector<std::pair<HistoryTime, QString>> labels;
  if (oneDay) {
    const QDateTime start = LocalQDateTime(from_);
    QDateTime mark(start.date(), QTime(start.time().hour() / 3 * 3, 0));
    for (mark = mark.addSecs(3 * 3600); MomentOf(mark) < to_; mark = mark.addSecs(3 * 3600)) {
      const bool midnight = mark.time().hour() == 0;
      labels.emplace_back(MomentOf(mark), mark.toString(midnight ? QStringLiteral("d MMM")
                                                               : QStringLiteral("HH:mm")));
    }
  } else {
    const std::vector<HistoryTime> midnights = LocalMidnights(from_, to_);
    const QString format = to_ - from_ <= std::chrono::days{8} ? QStringLiteral("ddd d MMM")
                                                                : QStringLiteral("d MMM");
    const double dayWidth =
        (columns.barEnd - columns.bar) * 86400.0 /
        std::max(1.0, std::chrono::duration<double>(to_ - from_).count());
    const int widest = metrics.horizontalAdvance(QStringLiteral("Wed 30 Sep")) + 10;
    const std::size_t step = static_cast<std::size_t>(std::ceil(widest / std::max(1.0, dayWidth)));
    for (std::size_t n = 0; n < midnights.size(); n += step) {
      labels.emplace_back(midnights[n], LocalQDateTime(midnights[n]).toString(format));
    }
  }
  for (const auto& [time, label] : labels) {
    const int x = static_cast<int>(std::floor(XAt(time, columns)));
    painter.drawLine(x, height - 5, x, height - 1);
    if (x + 3 + metrics.horizontalAdvance(label) > labelsEnd) continue;
    painter.drawText(QRect(x + 3, 0, metrics.horizontalAdvance(label), height - 4),
                     Qt::AlignVCenter, label);
  }
}

void TimelineWidget::resizeEvent(QResizeEvent* event) {
  QAbstractScrollArea::resizeEvent(event);
  UpdateScrollRange();
}

void TimelineWidget::mousePressEvent(QMouseEvent* event) {
  const int line = LineAt(event->position().toPoint());
  if (line >= 0) SetCurrentLine(line);
}

void TimelineWidget::keyPressEvent(QKeyEvent* event) {
  const int count = static_cast<int>(lines_.size());
  if (count == 0) return QAbstractScrollArea::keyPressEvent(event);
  switch (event->key()) {
    case Qt::Key_Up: SetCurrentLine(std::max(0, current_ - 1)); return;
    case Qt::Key_Down: SetCurrentLine(std::min(count - 1, current_ + 1)); return;
    case Qt::Key_Home: SetCurrentLine(0); return;
    case Qt::Key_End: SetCurrentLine(count - 1); return;
    default: QAbstractScrollArea::keyPressEvent(event);
  }
}

bool TimelineWidget::viewportEvent(QEvent* event) {
  if (event->type() != QEvent::ToolTip) return QAbstractScrollArea::viewportEvent(event);
  const auto* help = static_cast<QHelpEvent*>(event);
  const QString text = ToolTipAt(help->pos());
  if (text.isEmpty()) {
    QToolTip::hideText();
  } else {
    QToolTip::showText(help->globalPos(), text, viewport());
  }
  return true;
}

void TimelineWidget::changeEvent(QEvent* event) {
  QAbstractScrollArea::changeEvent(event);
  if (event->type() == QEvent::FontChange) {
    MeasureNames();
    UpdateScrollRange();
  }
  if (event->type() == QEvent::FontChange || event->type() == QEvent::PaletteChange) {
    viewport()->update();
  }
}
