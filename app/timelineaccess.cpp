#include "app/timelineaccess.h"

#include "app/replieschart.h"
#include "app/timelinewidget.h"

#include <QAccessibleWidget>
#include <QPointer>
#include <QWindow>

#include <map>

namespace {

/// One line of a timeline; it reads the line when asked, so it follows what is shown.
class LineAccessible final : public QAccessibleInterface {
public:
  LineAccessible(TimelineWidget* timeline, int line) : timeline_(timeline), line_(line) {}

  bool isValid() const override {
    return timeline_ && line_ < static_cast<int>(timeline_->Lines().size());
  }
  QObject* object() const override { return nullptr; }
  QWindow* window() const override {
    return timeline_ ? timeline_->window()->windowHandle() : nullptr;
  }
  QAccessibleInterface* focusChild() const override { return nullptr; }
  QAccessibleInterface* childAt(int, int) const override { return nullptr; }
  QAccessibleInterface* parent() const override {
    return QAccessible::queryAccessibleInterface(timeline_.data());
  }
  QAccessibleInterface* child(int) const override { return nullptr; }
  int childCount() const override { return 0; }
  int indexOfChild(const QAccessibleInterface*) const override { return -1; }
  QString text(QAccessible::Text kind) const override {
    if (kind != QAccessible::Name || !isValid()) return {};
    return timeline_->LineText(line_);
  }
  void setText(QAccessible::Text, const QString&) override {}
  QRect rect() const override {
    if (!isValid()) return {};
    const QRect local = timeline_->LineRect(line_);
    return QRect(timeline_->viewport()->mapToGlobal(local.topLeft()), local.size());
  }
  QAccessible::Role role() const override { return QAccessible::ListItem; }
  QAccessible::State state() const override {
    QAccessible::State state;
    state.selectable = true;
    state.focusable = true;
    const bool current = isValid() && timeline_->CurrentLine() == line_;
    state.selected = current;
    state.focused = current && timeline_->hasFocus();
    if (!isValid()) state.invisible = true;
    return state;
  }
  int Line() const { return line_; }

private:
  QPointer<TimelineWidget> timeline_;
  int line_;
};

/// The timeline as a list of its lines.
class TimelineListAccessible final : public QAccessibleWidget {
public:
  explicit TimelineListAccessible(TimelineWidget* timeline)
      : QAccessibleWidget(timeline, QAccessible::List) {}
  ~TimelineListAccessible() override {
    for (const auto& [line, id] : lines_) QAccessible::deleteAccessibleInterface(id);
  }

  int childCount() const override { return static_cast<int>(Timeline()->Lines().size()); }
  QAccessibleInterface* child(int index) const override {
    if (index < 0 || index >= childCount()) return nullptr;
    // One interface per line for as long as the timeline lives, as the accessibility
    // framework expects of a child asked for twice.
    auto found = lines_.find(index);
    if (found == lines_.end()) {
      const QAccessible::Id id =
          QAccessible::registerAccessibleInterface(new LineAccessible(Timeline(), index));
      found = lines_.emplace(index, id).first;
    }
    return QAccessible::accessibleInterface(found->second);
  }
  int indexOfChild(const QAccessibleInterface* child) const override {
    for (const auto& [line, id] : lines_) {
      if (QAccessible::accessibleInterface(id) == child) return line;
    }
    return -1;
  }
  QAccessibleInterface* childAt(int x, int y) const override {
    const QPoint point = Timeline()->viewport()->mapFromGlobal(QPoint(x, y));
    return child(Timeline()->LineAt(point));
  }
  QAccessibleInterface* focusChild() const override { return child(Timeline()->CurrentLine()); }

private:
  TimelineWidget* Timeline() const { return static_cast<TimelineWidget*>(widget()); }

  mutable std::map<int, QAccessible::Id> lines_;
};

}  // namespace

QAccessibleInterface* TimelineAccessible(const QString& className, QObject* object) {
  if (className != QLatin1String(TimelineWidget::staticMetaObject.className())) return nullptr;
  auto* timeline = qobject_cast<TimelineWidget*>(object);
  return timeline ? new TimelineListAccessible(timeline) : nullptr;
}

QAccessibleInterface* RepliesChartAccessible(const QString& className, QObject* object) {
  if (className != QLatin1String(RepliesChart::staticMetaObject.className())) return nullptr;
  auto* chart = qobject_cast<RepliesChart*>(object);
  return chart ? new QAccessibleWidget(chart, QAccessible::Chart) : nullptr;
}
