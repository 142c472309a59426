#include "app/replieschart.h"

#include "app/localtime.h"
#include "app/statelook.h"
#include "app/timelineaccess.h"

#include <QAccessible>
#include <QHelpEvent>
#include <QPainter>
#include <QToolTip>

#include <algorithm>
#include <cmath>

namespace {

constexpr int kMargin = 6;
constexpr int kBandHeight = 5;
constexpr int kBandGap = 3;
// How much of the signal goes into a loss colour: enough to tell the steps apart, with
// the text colour's lightness or darkness under it.
constexpr double kLossShare = 0.8;

// The loss steps' signal colours and their names in the key, in the order of LossStep.
const QColor kLossSignals[] = {QColor(0, 170, 60), QColor(210, 190, 0), QColor(235, 120, 0),
                               QColor(220, 30, 30)};
const char* const kLossNames[] = {"none", "under half", "half or more", "all"};

QString MillisecondsLabel(std::int32_t timeUs) {
  return QString::number(timeUs / 1000) + QStringLiteral(" ms");
}

}  // namespace

QColor LossColour(LossStep step, const QPalette& palette) {
  return Blend(palette.color(QPalette::Active, QPalette::Text),
               kLossSignals[static_cast<int>(step)], kLossShare);
}

QColor SpreadColour(const QPalette& palette) {
  // Lighter than the timeline's grey of time without checks, which it must not resemble.
  return Blend(palette.color(QPalette::Active, QPalette::Base),
               palette.color(QPalette::Active, QPalette::Text), 0.14);
}

RepliesChart::RepliesChart(QWidget* parent) : QWidget(parent) {
  // Screen readers find a chart, named, its figures over the span as its description.
  static const bool accessible = (QAccessible::installFactory(&RepliesChartAccessible), true);
  (void)accessible;
  setAccessibleName(tr("Round-trip times"));
  setAttribute(Qt::WA_OpaquePaintEvent);
}

void RepliesChart::SetSpan(HistoryTime from, HistoryTime to) {
  from_ = from;
  to_ = to;
  Changed();
}

void RepliesChart::SetReplies(const QString& caption, std::vector<KeptReplies> kept,
                              std::vector<TimeStretch> checked) {
  caption_ = caption;
  note_.clear();
  kept_ = std::move(kept);
  checked_ = std::move(checked);
  Changed();
}

void RepliesChart::ShowNote(const QString& note) {
  caption_.clear();
  note_ = note;
  kept_.clear();
  checked_.clear();
  Changed();
}

void RepliesChart::SetTimeAxis(int left, int right) {
  if (left == axisLeft_ && right == axisRight_) return;
  axisLeft_ = left;
  axisRight_ = right;
  gathered_ = false;
  update();
}

void RepliesChart::Changed() {
  gathered_ = false;
  Describe();
  update();
}

void RepliesChart::Describe() {
  if (caption_.isEmpty()) {
    setAccessibleDescription(note_);
    return;
  }
  // The whole span as one column.
  const ReplyColumn whole = ReplyColumns(kept_, checked_, from_, to_, 1).front();
  setAccessibleDescription(caption_ + QStringLiteral(": ") +
                           QString::fromStdString(ReplyColumnText(whole)));
}

int RepliesChart::CaptionHeight() const { return QFontMetrics(font()).height() + 6; }

int RepliesChart::LabelWidth() const {
  return QFontMetrics(font()).horizontalAdvance(QStringLiteral("4000 ms")) + 8;
}

QRect RepliesChart::PlotRect() const {
  const int lineHeight = QFontMetrics(font()).height();
  const int left = axisLeft_ >= 0 ? axisLeft_ : kMargin + LabelWidth();
  const int right = axisRight_ > left ? axisRight_ : width() - kMargin;
  const int top = kMargin + CaptionHeight() + lineHeight / 2;
  const int bottom = height() - kMargin - kBandHeight - kBandGap;
  return QRect(left, top, std::max(1, right - left), std::max(1, bottom - top));
}

QRect RepliesChart::LossBandRect() const {
  const QRect plot = PlotRect();
  return QRect(plot.left(), plot.bottom() + 1 + kBandGap, plot.width(), kBandHeight);
}

const std::vector<ReplyColumn>& RepliesChart::Columns() const {
  if (!gathered_) {
    const QRect plot = PlotRect();
    columns_ = caption_.isEmpty() ? std::vector<ReplyColumn>{}
                                  : ReplyColumns(kept_, checked_, from_, to_, plot.width());
    const int mostSteps = std::max(1, plot.height() / (2 * QFontMetrics(font()).height()));
    scale_ = ScaleOf(columns_, mostSteps);
    gathered_ = true;
  }
  return columns_;
}

ReplyScale RepliesChart::Scale() const {
  Columns();
  return scale_;
}

int RepliesChart::YOf(std::int32_t timeUs) const {
  const QRect plot = PlotRect();
  const double share = std::min(1.0, static_cast<double>(timeUs) / std::max(1, Scale().topUs));
  return plot.bottom() - static_cast<int>(std::lround(share * (plot.height() - 1)));
}

QPoint RepliesChart::PointAt(HistoryTime time) const {
  const QRect plot = PlotRect();
  const int column = ColumnGrid(from_, to_, plot.width()).ColumnOf(time);
  return QPoint(plot.left() + std::min(column, plot.width() - 1), plot.center().y());
}

const ReplyColumn* RepliesChart::ColumnAt(int x) const {
  const std::vector<ReplyColumn>& columns = Columns();
  const int column = x - PlotRect().left();
  if (column < 0 || column >= static_cast<int>(columns.size())) return nullptr;
  return &columns[static_cast<std::size_t>(column)];
}

QString RepliesChart::ToolTipAt(const QPoint& point) const {
  const QRect plot = PlotRect();
  if (point.y() < plot.top() || point.y() > LossBandRect().bottom()) return {};
  const ReplyColumn* column = ColumnAt(point.x());
  if (!column) return {};
  const ColumnGrid grid(from_, to_, plot.width());
  const int index = point.x() - plot.left();
  const HistoryTime start = grid.StartOf(index);
  const HistoryTime end = grid.StartOf(index + 1);
  const bool longSpan = to_ - from_ > std::chrono::hours{24} + std::chrono::minutes{1};
  const auto text = [&](HistoryTime time, bool withDate) {
    return LocalQDateTime(time).toString(withDate ? QStringLiteral("d MMM HH:mm")
                                                  : QStringLiteral("HH:mm"));
  };
  // A column of a few seconds by the minute nearest to it; a wider one from its start to
  // its end.
  QString when;
  if (end - start < std::chrono::minutes{2}) {
    when = text(std::chrono::round<std::chrono::minutes>(start + (end - start) / 2), longSpan);
  } else {
    const bool crossesMidnight = LocalQDateTime(start).date() != LocalQDateTime(end).date();
    when = text(start, longSpan) + QStringLiteral(" to ") + text(end, crossesMidnight);
  }
  return when + QStringLiteral(": ") + QString::fromStdString(ReplyColumnText(*column));
}

QSize RepliesChart::sizeHint() const {
  return QSize(900, CaptionHeight() + 9 * QFontMetrics(font()).height());
}

QSize RepliesChart::minimumSizeHint() const {
  return QSize(LabelWidth() + 100, CaptionHeight() + 6 * QFontMetrics(font()).height());
}

void RepliesChart::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), palette().color(QPalette::Base));
  painter.setPen(palette().color(QPalette::Text));
  if (caption_.isEmpty()) {
    painter.drawText(rect(), Qt::AlignCenter | Qt::TextWordWrap, note_);
    return;
  }
  PaintKey(painter);
  PaintAxis(painter);
  PaintColumns(painter);
}

void RepliesChart::PaintKey(QPainter& painter) const {
  const QFontMetrics metrics(font());
  const int swatch = metrics.height() / 2 + 2;
  const QString lost = tr("Lost:");
  int keyWidth = metrics.horizontalAdvance(lost);
  for (const char* name : kLossNames) keyWidth += 10 + swatch + 4 + metrics.horizontalAdvance(tr(name));
  const QRect line(kMargin, kMargin, width() - 2 * kMargin, metrics.height());
  const bool withKey = metrics.horizontalAdvance(caption_) + 24 + keyWidth <= line.width();
  const int captionWidth = withKey ? line.width() - keyWidth - 24 : line.width();
  painter.drawText(QRect(line.left(), line.top(), captionWidth, line.height()), Qt::AlignVCenter,
                   metrics.elidedText(caption_, Qt::ElideRight, captionWidth));
  if (!withKey) return;
  int x = line.right() + 1 - keyWidth;
  painter.drawText(QRect(x, line.top(), keyWidth, line.height()), Qt::AlignVCenter, lost);
  x += metrics.horizontalAdvance(lost);
  for (int step = 0; step < 4; ++step) {
    x += 10;
    painter.fillRect(QRect(x, line.center().y() - swatch / 2, swatch, swatch),
                     LossColour(static_cast<LossStep>(step), palette()));
    x += swatch + 4;
    const QString name = tr(kLossNames[step]);
    painter.drawText(QRect(x, line.top(), keyWidth, line.height()), Qt::AlignVCenter, name);
    x += metrics.horizontalAdvance(name);
  }
}

void RepliesChart::PaintAxis(QPainter& painter) const {
  const QRect plot = PlotRect();
  const QRect band = LossBandRect();
  const ReplyScale scale = Scale();
  const QFontMetrics metrics(font());
  QColor gridLine = palette().color(QPalette::Text);
  gridLine.setAlpha(40);
  QColor baseLine = gridLine;
  baseLine.setAlpha(110);
  for (std::int32_t value = 0; value <= scale.topUs; value += scale.stepUs) {
    const int y = YOf(value);
    painter.setPen(value == 0 ? baseLine : gridLine);
    painter.drawLine(plot.left(), y, plot.right(), y);
    painter.setPen(palette().color(QPalette::Text));
    painter.drawText(QRect(plot.left() - 8 - LabelWidth(), y - metrics.height() / 2, LabelWidth(),
                           metrics.height()),
                     Qt::AlignRight | Qt::AlignVCenter,
                     value == 0 ? QStringLiteral("0") : MillisecondsLabel(value));
  }
  // Midnights, as the timeline marks them.
  QColor dayLine = palette().color(QPalette::Text);
  dayLine.setAlpha(110);
  painter.setPen(dayLine);
  const ColumnGrid grid(from_, to_, plot.width());
  for (const HistoryTime midnight : LocalMidnights(from_, to_)) {
    const int x = plot.left() + grid.ColumnOf(midnight);
    painter.drawLine(x, plot.top(), x, band.bottom());
  }
}

void RepliesChart::PaintColumns(QPainter& painter) const {
  const std::vector<ReplyColumn>& columns = Columns();
  const QRect plot = PlotRect();
  const QRect band = LossBandRect();
  const QColor spread = SpreadColour(palette());
  const QColor allLost = StateBackground(QStringLiteral("dead"), palette());
  QColor loss[4];
  for (int step = 0; step < 4; ++step) loss[step] = LossColour(static_cast<LossStep>(step), palette());
  bool anyChecked = false;
  for (std::size_t n = 0; n < columns.size(); ++n) {
    const ReplyColumn& column = columns[n];
    if (!column.checked) continue;
    anyChecked = true;
    const int x = plot.left() + static_cast<int>(n);
    const LossStep step = column.Loss();
    if (step == LossStep::All) {
      painter.fillRect(QRect(x, plot.top(), 1, plot.height()), allLost);
    } else if (column.minimumUs && column.maximumUs) {
      const int top = YOf(*column.maximumUs);
      painter.fillRect(QRect(x, top, 1, YOf(*column.minimumUs) - top + 1), spread);
    }
    painter.fillRect(QRect(x, band.top(), 1, band.height()), loss[static_cast<int>(step)]);
  }
  // The median over the spread, two pixels thick, joined from column to column but never
  // across one without a median.
  constexpr int kNone = -1;  // no median in the column before
  int previous = kNone;
  for (std::size_t n = 0; n < columns.size(); ++n) {
    const ReplyColumn& column = columns[n];
    if (!column.medianUs) {
      previous = kNone;
      continue;
    }
    const int x = plot.left() + static_cast<int>(n);
    const int y = YOf(*column.medianUs);
    const QColor& colour = loss[static_cast<int>(column.Loss())];
    const int from = previous == kNone ? y : std::min(previous, y);
    const int to = previous == kNone ? y : std::max(previous, y);
    painter.fillRect(QRect(x, from - 1, 1, to - from + 2), colour);
    previous = y;
  }
  if (!anyChecked) {
    painter.setPen(palette().color(QPalette::Text));
    painter.drawText(plot, Qt::AlignCenter, tr("No round-trip times kept in this span."));
  }
}

void RepliesChart::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  gathered_ = false;
}

void RepliesChart::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  if (event->type() == QEvent::FontChange) gathered_ = false;
  if (event->type() == QEvent::FontChange || event->type() == QEvent::PaletteChange) update();
}

bool RepliesChart::event(QEvent* event) {
  if (event->type() != QEvent::ToolTip) return QWidget::event(event);
  const auto* help = static_cast<QHelpEvent*>(event);
  const QString text = ToolTipAt(help->pos());
  if (text.isEmpty()) {
    QToolTip::hideText();
  } else {
    QToolTip::showText(help->globalPos(), text, this);
  }
  return true;
}
