// Makes the README's picture of the history window: a made-up office of 14 hosts checked
// every five minutes for 30 days (tests/support/officehistory.h), with their replies' times,
// shown over 7 days, with a server's outage chosen and its tooltip, and the server's
// round-trip times in the chart below. Run by scripts/screenshots under Xvfb.
// Usage: history_screenshot OUTPUT_FOLDER
#include "app/historywindow.h"
#include "app/timelinewidget.h"
#include "support/officehistory.h"

#include <QApplication>
#include <QComboBox>
#include <QCursor>
#include <QElapsedTimer>
#include <QScreen>
#include <QTemporaryDir>
#include <QToolTip>

#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace {

using namespace std::chrono;

void Settle(int milliseconds) {
  QElapsedTimer clock;
  clock.start();
  while (clock.elapsed() < milliseconds) QApplication::processEvents(QEventLoop::AllEvents, 50);
}

// The line and time of the latest outage of a server, else of anything not alive.
std::pair<int, HistoryTime> AnOutage(const TimelineWidget& timeline) {
  std::pair<int, HistoryTime> found{-1, {}};
  for (const bool serversOnly : {true, false}) {
    for (std::size_t n = 0; n < timeline.Lines().size() && found.first < 0; ++n) {
      const TimelineLine& line = timeline.Lines()[n];
      if (serversOnly && !line.name.startsWith(QLatin1String("server"))) continue;
      for (const StateInterval& interval : line.uptime.intervals) {
        if (interval.state == TimelineState::Dead || interval.state == TimelineState::Unknown) {
          found = {static_cast<int>(n), interval.begin + (interval.end - interval.begin) / 2};
        }
      }
    }
  }
  return found;
}

}  // namespace

int main(int argc, char** argv) {
  // The office's clock is UTC, and so is the picture's.
  setenv("TZ", "UTC0", 1);
  tzset();
  QApplication application(argc, argv);
  if (argc < 2) {
    std::fprintf(stderr, "usage: history_screenshot OUTPUT_FOLDER\n");
    return 2;
  }
  QTemporaryDir folder;
  const std::string historyFile = folder.filePath(QStringLiteral("history.sqlite")).toStdString();
  const std::string network = "/etc/lanterix/office.nwd";
  const TComputers hosts = office_history::OfficeHosts(14);
  // A Thursday afternoon.
  const HistoryTime now = sys_days{2024y / 5 / 16} + 14h + 20min;
  {
    HistoryStore store(historyFile);
    office_history::WriteOfficeHistory(store, network, hosts, now - days{30}, now, minutes{5},
                                       true);
  }

  HistoryWindow window;
  window.SetClock([now] { return now; });
  QComboBox& span = *window.findChild<QComboBox*>(QStringLiteral("span"));
  span.setCurrentIndex(span.findText(QStringLiteral("7 days")));
  window.SetNetwork(historyFile, network, QStringLiteral("Office network, first floor"), hosts);
  window.resize(1100, 700);
  window.show();
  Settle(500);

  TimelineWidget& timeline = window.Timeline();
  QRect area = window.frameGeometry();
  const auto [line, time] = AnOutage(timeline);
  if (line >= 0) {
    timeline.SetCurrentLine(line);
    const QPoint point = timeline.PointAt(line, time);
    // The pointer over the outage, as it would be to show the tooltip.
    QCursor::setPos(timeline.viewport()->mapToGlobal(point));
    Settle(300);  // the pointer's move arrives before the tooltip, which it would hide
    QToolTip::showText(timeline.viewport()->mapToGlobal(point + QPoint(0, 8)),
                       timeline.ToolTipAt(point), timeline.viewport(), timeline.BarRect(line));
    Settle(500);
    for (QWidget* widget : QApplication::topLevelWidgets()) {
      if (widget->isVisible() && widget->inherits("QTipLabel")) area = area.united(widget->geometry());
    }
  }
  const QString file = QString::fromLocal8Bit(argv[1]) + "/history-window.png";
  QPixmap picture = QGuiApplication::primaryScreen()->grabWindow(0, area.x(), area.y(),
                                                                  area.width(), area.height());
  // A platform without a screen to grab (offscreen) gives the window alone.
  if (picture.isNull()) picture = window.grab();
  if (!picture.save(file)) {
    std::fprintf(stderr, "could not save %s\n", qPrintable(file));
    return 1;
  }
  return 0;
}
