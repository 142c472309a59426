#pragma once

#include "history/uptime.h"

#include <QAbstractScrollArea>
#include <QColor>
#include <QString>

#include <utility>
#include <vector>

class QPainter;
class QPalette;

/// The colour of a state on a timeline: alive, present without ping and dead as the grid
/// tints them, unknown in a yellow tint of the same base, and "no check" a neutral grey of
/// the base and the text colour, so that time without checks is not mistaken for an
/// outage. Light and dark palettes alike.
QColor TimelineColour(TimelineState state, const QPalette& palette);

/// One host's line: who it is and how it did over the widget's span.
struct TimelineLine {
  QString name;
  QString address;
  HostUptime uptime;
};

/// Hosts' timelines, one line each: name, address, a bar over the span coloured by state,
/// and the uptime in percent of the time checked, beside that time. A header above the
/// lines (it stays while they scroll) marks the days' boundaries and the current time,
/// which are drawn across the bars too.
/// Hovering a bar tells the interval under the pointer; a click or the arrow keys choose a
/// line. Positions are in the viewport's coordinates.
class TimelineWidget final : public QAbstractScrollArea {
  Q_OBJECT

public:
  explicit TimelineWidget(QWidget* parent = nullptr);

  /// The span the bars show, [from, to), and the current time to mark.
  void SetSpan(HistoryTime from, HistoryTime to, HistoryTime now);
  /// The lines in the order to show them; the current line is kept when its address still
  /// has a line, else there is none.
  void SetLines(std::vector<TimelineLine> lines);
  const std::vector<TimelineLine>& Lines() const { return lines_; }

  /// The chosen line; -1 when none.
  int CurrentLine() const { return current_; }
  void SetCurrentLine(int line);

  /// The line at a point; -1 for the header and below the last line.
  int LineAt(const QPoint& point) const;
  /// Where a line's bar is drawn.
  QRect BarRect(int line) const;
  /// Where the bars run: from x = first to x = second, in the viewport's coordinates.
  std::pair<int, int> BarExtent() const;
  /// Where a line is drawn, the whole width.
  QRect LineRect(int line) const;
  /// A line in words, as a screen reader says it: "router, 192.168.1.1: alive at the last
  /// check; up 99.95 % of 23 h 50 min checked".
  QString LineText(int line) const;
  /// The middle of line's bar at time.
  QPoint PointAt(int line, HistoryTime time) const;
  /// The colour the bar shows at point; an invalid colour off the bars.
  QColor ColourAt(const QPoint& point) const;
  /// The interval at point in words, as the tooltip shows it: "dead 02:10 to 02:55
  /// (45 min)", with dates when the span is longer than a day or the interval crosses
  /// midnight; empty off the bars.
  QString ToolTipAt(const QPoint& point) const;

  QSize sizeHint() const override;

signals:
  void currentLineChanged(int line);

protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  bool viewportEvent(QEvent* event) override;
  void changeEvent(QEvent* event) override;

private:
  struct Columns {
    int name = 0;     ///< left of the name
    int address = 0;  ///< left of the address
    int bar = 0;      ///< left of the bar
    int barEnd = 0;   ///< right of the bar
    int percent = 0;  ///< left of the uptime and the time checked
  };
  Columns LaidOut() const;
  int LineHeight() const;
  int HeaderHeight() const;
  int LineTop(int line) const;
  double XAt(HistoryTime time, const Columns& columns) const;
  /// The pixel columns [first, last) an interval covers; outages at least one wide.
  std::pair<int, int> PixelsOf(const StateInterval& interval, const Columns& columns,
                               bool widened) const;
  /// The interval drawn at x on line's bar, as paintEvent draws it; nullptr when none.
  const StateInterval* IntervalAt(int line, int x) const;
  void UpdateScrollRange();
  void MeasureNames();
  void ScrollTo(int line);
  void PaintHeader(QPainter& painter, const Columns& columns) const;
  void PaintLine(QPainter& painter, int line, const Columns& columns) const;
  void PaintMarks(QPainter& painter, const Columns& columns, int bottom) const;
  QString TimeText(HistoryTime time, bool withDate) const;

  std::vector<TimelineLine> lines_;
  HistoryTime from_{};
  HistoryTime to_{};
  HistoryTime now_{};
  int current_ = -1;
  int nameWidth_ = 0;
};
