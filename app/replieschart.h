#pragma once

#include "history/historyrecords.h"
#include "history/replycolumns.h"

#include <QColor>
#include <QString>
#include <QWidget>

#include <vector>

class QPalette;

/// The colour of a loss step on the chart: its median line and the band under it, green
/// for none, yellow for some, amber for much, red for all; mostly the signal colour with
/// some of the palette's text colour, so it stands out from the base in light and dark
/// palettes alike.
QColor LossColour(LossStep step, const QPalette& palette);
/// The spread between the fastest and the slowest reply: a light grey of the base and the
/// text.
QColor SpreadColour(const QPalette& palette);

/// One host's round-trip times over a span, in the manner of SmokePing: a column of pixels
/// per stretch of time (ReplyColumns) with the spread between the fastest and the slowest
/// reply shaded, the median as a line over it and a band under it, both in the colour of
/// the column's loss (LossColour); a column whose requests were all lost is shaded in the
/// dead tint from top to bottom, and time without checks stays blank, with no line across
/// it. A y axis in milliseconds (ScaleOf) on the left, the local midnights marked, a
/// caption and the loss colours' key above. Hovering tells the figures under the pointer.
/// Its time axis runs between the columns SetTimeAxis gives, so that it lines up with the
/// timeline above it; until then, over its own width.
class RepliesChart final : public QWidget {
  Q_OBJECT

public:
  explicit RepliesChart(QWidget* parent = nullptr);

  /// The span shown, [from, to).
  void SetSpan(HistoryTime from, HistoryTime to);
  /// Shows a host's replies as the history keeps them (HistoryStore::Replies), checked
  /// being the time it was checked, under caption ("Round-trip times of router
  /// (192.168.1.1) in the last 24 hours").
  void SetReplies(const QString& caption, std::vector<KeptReplies> kept,
                  std::vector<TimeStretch> checked);
  /// Shows no host: only note, in the middle.
  void ShowNote(const QString& note);
  /// Draws the time axis from x = left to x = right (the widget's coordinates).
  void SetTimeAxis(int left, int right);

  QString Caption() const { return caption_; }
  QString Note() const { return note_; }
  /// Where the times are drawn, and the loss band below.
  QRect PlotRect() const;
  QRect LossBandRect() const;
  /// The y axis drawn.
  ReplyScale Scale() const;
  /// The middle of the column that holds time.
  QPoint PointAt(HistoryTime time) const;
  /// The column drawn at x; nullptr off the time axis or without a host.
  const ReplyColumn* ColumnAt(int x) const;
  /// The height at which a time is drawn, cut off at the plot's top.
  int YOf(std::int32_t timeUs) const;
  /// What is drawn at point, as the tooltip says it: "14:05: median 12 ms (9-31 ms), 3 of 4
  /// replies"; a column wider than a few minutes from its start to its end, "2 May 14:05
  /// to 14:52: not checked" (with the date when the span is longer than a day); empty off
  /// the time axis or without a host.
  QString ToolTipAt(const QPoint& point) const;

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void changeEvent(QEvent* event) override;
  bool event(QEvent* event) override;

private:
  /// The columns for the time axis as it is now, gathered when first needed after a change.
  const std::vector<ReplyColumn>& Columns() const;
  void Changed();
  void Describe();
  int CaptionHeight() const;
  int LabelWidth() const;
  void PaintKey(QPainter& painter) const;
  void PaintAxis(QPainter& painter) const;
  void PaintColumns(QPainter& painter) const;

  HistoryTime from_{};
  HistoryTime to_{};
  QString caption_;
  QString note_;
  std::vector<KeptReplies> kept_;
  std::vector<TimeStretch> checked_;
  int axisLeft_ = -1;
  int axisRight_ = -1;
  mutable std::vector<ReplyColumn> columns_;
  mutable ReplyScale scale_{};
  mutable bool gathered_ = false;
};
