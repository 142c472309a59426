// Prints how long the History window's chart takes to draw 30 days of one host's checks,
// one a minute, into an image of the size it has in the window, beside the goal (under
// 100 ms): as the history keeps them (the hours of the first 28 days, then every check of
// the last 48 hours), and with every check kept singly, the most it could be given. The
// times are made up as a Wi-Fi host's: a few milliseconds, slower in the day, now and then
// a reply lost, and a night in seven with the checking machine off. Each figure is the
// median of several runs, each from the replies to the finished picture. Headless unless
// QT_QPA_PLATFORM says otherwise.
#include "app/replieschart.h"
#include "support/officehistory.h"

#include <QApplication>
#include <QImage>
#include <QPainter>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

using namespace std::chrono;
using Clock = steady_clock;

constexpr int kRuns = 9;

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

/// A check at `at`: four requests, one lost now and then, times of a few ms, more by day.
KeptReplies CheckAt(HistoryTime at, long long n) {
  const double chance = office_history::Chance(n, 7);
  const int hour = static_cast<int>(floor<hours>(at - floor<days>(at)).count());
  const int base = (hour >= 8 && hour < 18 ? 6000 : 3000) + static_cast<int>(4000 * chance);
  KeptReplies check{at, at, 1, 4, chance < 0.03 ? 3 : 4};
  check.medianUs = base;
  check.minimumUs = base - 1500;
  check.maximumUs = base + static_cast<int>(20000 * chance * chance);
  return check;
}

struct Replies {
  std::vector<KeptReplies> kept;
  std::vector<TimeStretch> checked;
};

/// 30 days before now of checks every minute; the first 28 days by the hour when byHour.
Replies MadeUp(HistoryTime now, bool byHour) {
  Replies replies;
  const HistoryTime from = now - days{30};
  const HistoryTime singlyFrom = byHour ? now - hours{48} : from;
  long long n = 0;
  for (HistoryTime hour = from; hour < now; hour += hours{1}) {
    if (office_history::MachineOff(hour)) continue;
    replies.checked.push_back({hour, hour + hours{1}});
    if (hour < singlyFrom) {
      KeptReplies folded{hour, hour + hours{1}, 60, 240, 0};
      for (int minute = 0; minute < 60; ++minute) {
        const KeptReplies check = CheckAt(hour + minutes{minute}, n++);
        folded.received += check.received;
        folded.minimumUs = std::min(folded.minimumUs.value_or(*check.minimumUs), *check.minimumUs);
        folded.maximumUs = std::max(folded.maximumUs.value_or(0), *check.maximumUs);
        if (minute == 30) folded.medianUs = check.medianUs;
      }
      replies.kept.push_back(folded);
    } else {
      for (int minute = 0; minute < 60; ++minute) replies.kept.push_back(CheckAt(hour + minutes{minute}, n++));
    }
  }
  return replies;
}

double DrawMilliseconds(RepliesChart& chart, const Replies& replies, QImage& image) {
  const auto start = Clock::now();
  chart.SetReplies(QStringLiteral("Round-trip times of laptop-5 (10.20.0.5) in the last 30 days"),
                   replies.kept, replies.checked);
  image.fill(Qt::transparent);
  QPainter painter(&image);
  chart.render(&painter);
  painter.end();
  return duration<double, std::milli>(Clock::now() - start).count();
}

}  // namespace

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QApplication application(argc, argv);
  const HistoryTime now = floor<days>(system_clock::now()) + hours{14};
  // As wide as in a window 1,000 pixels wide, and as tall as it opens.
  RepliesChart chart;
  chart.resize(980, 200);
  chart.SetSpan(now - days{30}, now);
  QImage image(chart.size(), QImage::Format_ARGB32_Premultiplied);

  std::printf("Round-trip chart of one host, 30 days of one-minute checks, %dx%d pixels\n",
              chart.width(), chart.height());
  for (const bool byHour : {true, false}) {
    const Replies replies = MadeUp(now, byHour);
    std::vector<double> runs;
    for (int run = 0; run < kRuns; ++run) runs.push_back(DrawMilliseconds(chart, replies, image));
    std::printf("%-40s %6zu kept: %6.1f ms median of %d (goal: under 100 ms)\n",
                byHour ? "as kept (hours, then the last 48 hours)" : "every check kept singly",
                replies.kept.size(), Median(runs), kRuns);
  }
  return 0;
}
