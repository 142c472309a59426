// Prints the history window's figures beside their goals, over a history of 250 hosts and
// a year of checks every half hour (a few changes a day each, made up as an office's;
// written first, in /dev/shm where there is one, and removed at the end): opening the
// window on the 30-day view until it is drawn, switching between the spans, and how much
// the process grows for it. Headless unless QT_QPA_PLATFORM says otherwise.
#include "app/historywindow.h"
#include "app/timelinewidget.h"
#include "support/officehistory.h"

#include <QApplication>
#include <QComboBox>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

using Clock = std::chrono::steady_clock;

double MillisecondsSince(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

long ResidentKilobytes() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);)
    if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
  return -1;
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

fs::path FreshFolder() {
  const fs::path base = fs::is_directory("/dev/shm") ? fs::path("/dev/shm") : fs::temp_directory_path();
  std::string pattern = (base / "lanterix-timeline-bench-XXXXXX").string();
  if (!mkdtemp(pattern.data())) throw std::runtime_error("cannot make a folder in " + base.string());
  return pattern;
}

}  // namespace

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QApplication application(argc, argv);
  const fs::path folder = FreshFolder();
  const std::string historyFile = (folder / "history.sqlite").string();
  const std::string network = "/etc/lanterix/office.nwd";
  const TComputers hosts = office_history::OfficeHosts(250);
  const HistoryTime now = std::chrono::floor<std::chrono::days>(std::chrono::system_clock::now());

  std::printf("History window, 250 hosts and a year of checks every 30 minutes, in %s\n",
              folder.c_str());
  const auto written = Clock::now();
  {
    HistoryOptions options;
    options.longestCheckGap = std::chrono::minutes{40};  // checks every half hour are one span
    HistoryStore store(historyFile, options);
    office_history::WriteOfficeHistory(store, network, hosts, now - std::chrono::days{365}, now,
                                       std::chrono::minutes{30});
    std::printf("  written in %.0f s: %zu changes in the last 30 days, %zu in the year\n",
                MillisecondsSince(written) / 1000,
                store.Changes(network, now - std::chrono::days{30}, ChangeSelection::StateOrPresence).size(),
                store.Changes(network, now - std::chrono::days{365}, ChangeSelection::StateOrPresence).size());
  }

  const long before = ResidentKilobytes();
  std::vector<double> opened;
  std::unique_ptr<HistoryWindow> window;
  for (int run = 0; run < 5; ++run) {
    window.reset();
    const auto start = Clock::now();
    window = std::make_unique<HistoryWindow>();
    window->SetClock([now] { return now; });
    QComboBox& span = *window->findChild<QComboBox*>(QStringLiteral("span"));
    span.setCurrentIndex(span.findText(QStringLiteral("30 days")));
    window->SetNetwork(historyFile, network, QStringLiteral("Office"), hosts);
    window->show();
    window->grab();  // drawn whole
    opened.push_back(MillisecondsSince(start));
  }
  std::printf("open and draw the 30-day view:  %7.1f ms first, %7.1f ms median (goal: under 200 ms)\n",
              opened.front(), Median(opened));

  QComboBox& span = *window->findChild<QComboBox*>(QStringLiteral("span"));
  std::vector<double> switched;
  for (int round = 0; round < 10; ++round) {
    for (int index = 0; index < span.count(); ++index) {
      const auto start = Clock::now();
      span.setCurrentIndex(index);
      window->grab();
      switched.push_back(MillisecondsSince(start));
    }
  }
  std::printf("switch spans and draw:          %7.1f ms median, %7.1f ms at most (goal: under 100 ms)\n",
              Median(switched), *std::max_element(switched.begin(), switched.end()));
  std::printf("process growth:                 %7.1f MB (goal: under 30 MB)\n",
              (ResidentKilobytes() - before) / 1024.0);
  window.reset();
  fs::remove_all(folder);
  return 0;
}
