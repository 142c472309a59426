#pragma once

class QAccessibleInterface;
class QObject;
class QString;

/// What a screen reader finds in a TimelineWidget: a list whose items are its lines, each
/// named by TimelineWidget::LineText (the host, its state at the last check, its uptime),
/// the current line selected and focused. Installed as an accessibility factory.
QAccessibleInterface* TimelineAccessible(const QString& className, QObject* object);

/// What a screen reader finds in a RepliesChart: a chart, named and described as the
/// widget is (its caption and the figures over the whole span). Installed as an
/// accessibility factory.
QAccessibleInterface* RepliesChartAccessible(const QString& className, QObject* object);
