// Prints the history store's figures beside their goals: recording one check of 50 and of
// 1,000 hosts, reading the last-seen records and the replies of 1,000 hosts, and the size of the file after
// a year of one-minute checks of 50 hosts, with their replies' times, that come and go as
// an office's do (written with
// a fake clock, as fast as it goes). The files go to a fresh folder under the system's
// temporary folder, the year's to one in /dev/shm where there is one (the disk's syncs
// would only slow the simulation down, not change the file); both are removed at the end.

#include "history/historystore.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::minutes;

const std::string kNetwork = "/etc/lanterix/office.nwd";
// A Monday, 00:00 UTC.
const HistoryTime kYearStart = std::chrono::sys_days{std::chrono::year{2024} / 1 / 1};

/// An office's hosts, one check a minute: servers that are up but for a monthly outage and
/// a lost answer now and then, desktops on during working hours on weekdays, laptops and
/// phones that come and go all day, devices on a poor link that miss one check in 200, and
/// now and then a check whose tools failed (every host unknown).
class Office {
public:
  explicit Office(int hostCount) : hosts_(hostCount) {
    for (int n = 0; n < hostCount; ++n) {
      hosts_[n].kind = n % 10 < 2 ? Kind::Server : n % 10 < 6 ? Kind::Desktop
                                                : n % 10 < 9 ? Kind::Mobile : Kind::Flaky;
      hosts_[n].address = "10.1." + std::to_string(n / 250) + "." + std::to_string(n % 250 + 1);
    }
  }

  std::vector<HostObservation> Check(long long minute) {
    const bool toolsFailed = Chance(1.0 / 2000);
    std::vector<HostObservation> seen;
    seen.reserve(hosts_.size());
    for (std::size_t n = 0; n < hosts_.size(); ++n) {
      Host& host = hosts_[n];
      const bool present = !toolsFailed && IsUp(host, minute);
      const char* state = present ? "alive" : toolsFailed || Chance(0.002) ? "unknown" : "dead";
      seen.push_back({host.address, "host-" + std::to_string(n), state, present,
                      present ? MacAddress(n) : "", "host-" + std::to_string(n) + ".office",
                      toolsFailed ? std::nullopt : std::optional(Replies(host, present))});
    }
    return seen;
  }

private:
  enum class Kind { Server, Desktop, Mobile, Flaky };
  struct Host {
    Kind kind = Kind::Server;
    std::string address;
    bool on = true;
    long long outageEnds = 0;
    int dayStart = 0;  ///< minute of the day a desktop is switched on, then off
    int dayEnd = 0;
  };

  bool Chance(double probability) {
    return std::uniform_real_distribution<double>(0, 1)(random_) < probability;
  }
  int Around(int minute, int spread) {
    return minute + std::uniform_int_distribution<int>(-spread, spread)(random_);
  }

  bool IsUp(Host& host, long long minute) {
    const long long day = minute / 1440;
    const int minuteOfDay = static_cast<int>(minute % 1440);
    switch (host.kind) {
    case Kind::Server:
      if (Chance(1.0 / (30 * 1440))) host.outageEnds = minute + Around(35, 25);
      return minute >= host.outageEnds && !Chance(0.001);
    case Kind::Desktop:
      if (minuteOfDay == 0) {
        host.dayStart = Around(8 * 60, 30);
        host.dayEnd = Around(17 * 60 + 30, 60);
      }
      return day % 7 < 5 && minuteOfDay >= host.dayStart && minuteOfDay < host.dayEnd;
    case Kind::Mobile: {
      const bool daytime = minuteOfDay >= 7 * 60 && minuteOfDay < 23 * 60;
      if (host.on ? Chance(1.0 / 90) : Chance(daytime ? 1.0 / 300 : 1.0 / 3000)) {
        host.on = !host.on;
      }
      return host.on;
    }
    case Kind::Flaky:
      return !Chance(1.0 / 200);
    }
    return false;
  }

  /// Four requests: none answered by a host away; a server answers in about a
  /// millisecond, the others in a few to tens of milliseconds, and a host on a poor link
  /// loses some.
  PingReplies Replies(const Host& host, bool present) {
    PingReplies replies{4, {}};
    if (!present) return replies;
    const double typical = host.kind == Kind::Server ? 0.8 : host.kind == Kind::Desktop ? 2 : 25;
    for (int n = 0; n < 4; ++n) {
      if (host.kind == Kind::Flaky && Chance(0.2)) continue;
      const double ms = std::lognormal_distribution<double>(std::log(typical), 0.6)(random_);
      replies.timesUs.push_back(ms < 1 ? kUnderOneMsUs : static_cast<std::int32_t>(ms) * 1000);
    }
    return replies;
  }

  static std::string MacAddress(std::size_t n) {
    char text[24];
    std::snprintf(text, sizeof text, "02-00-00-00-%02zx-%02zx", n >> 8 & 0xff, n & 0xff);
    return text;
  }

  std::vector<Host> hosts_;
  std::mt19937 random_{2024};
};

double Milliseconds(Clock::duration duration) {
  return std::chrono::duration<double, std::milli>(duration).count();
}

/// The office's check at minute (from the year's start).
CheckRecord OfficeCheck(Office& office, long long minute) {
  const HistoryTime started = kYearStart + minutes(minute);
  return {kNetwork, started, started + std::chrono::seconds(4), office.Check(minute)};
}

void PrintTimes(const char* what, std::vector<double> times, const char* goal) {
  std::sort(times.begin(), times.end());
  std::printf("%-44s %7.3f ms median, %7.3f ms at the 95th percentile%s\n", what,
              times[times.size() / 2], times[times.size() * 95 / 100], goal);
}

/// A check of 50 or 1,000 hosts, timed 300 times after 30 to warm up; then, for 1,000,
/// the last-seen records read 100 times.
void TimeRecording(const fs::path& folder, int hostCount) {
  HistoryStore store((folder / ("record-" + std::to_string(hostCount) + ".sqlite")).string());
  Office office(hostCount);
  std::vector<double> times;
  for (long long minute = 0; minute < 330; ++minute) {
    const CheckRecord check = OfficeCheck(office, minute);
    const auto start = Clock::now();
    store.Record(check);
    if (minute >= 30) times.push_back(Milliseconds(Clock::now() - start));
  }
  if (hostCount < 1000) {
    PrintTimes("record one check of 50 hosts:", times, " (goal: under 2 ms)");
    return;
  }
  PrintTimes("record one check of 1,000 hosts:", times, " (goal: under 20 ms)");
  times.clear();
  for (int round = 0; round < 100; ++round) {
    const auto start = Clock::now();
    if (store.LastSeen(kNetwork).size() != 1000) throw std::runtime_error("hosts missing");
    times.push_back(Milliseconds(Clock::now() - start));
  }
  PrintTimes("read last seen of 1,000 hosts:", times, " (goal: under 10 ms)");
  // What the window's Wake entry asks whenever the chosen row or its cells change.
  times.clear();
  for (int round = 0; round < 1000; ++round) {
    const std::string address = "10.1." + std::to_string(round / 250) + "." +
                                std::to_string(round % 250 + 1);
    const auto start = Clock::now();
    store.LastMacAddress(kNetwork, address);
    times.push_back(Milliseconds(Clock::now() - start));
  }
  PrintTimes("look up a MAC address among 1,000 hosts:", times, " (goal: under 0.1 ms)");
  // What the history window and --uptime read: every host's replies of the 330 checks.
  times.clear();
  for (int round = 0; round < 20; ++round) {
    const auto start = Clock::now();
    if (store.NetworkReplies(kNetwork, kYearStart, kYearStart + minutes(330)).empty())
      throw std::runtime_error("replies missing");
    times.push_back(Milliseconds(Clock::now() - start));
  }
  PrintTimes("read 330 checks' replies of 1,000 hosts:", times, "");
}

/// What lanterix-check started by a timer does: open the history, record one check of 50
/// hosts, close it.
void TimeOpeningAndRecording(const fs::path& folder) {
  const std::string file = (folder / "timer.sqlite").string();
  Office office(50);
  std::vector<double> times;
  for (long long minute = 0; minute < 100; ++minute) {
    const CheckRecord check = OfficeCheck(office, minute);
    const auto start = Clock::now();
    HistoryStore(file).Record(check);
    times.push_back(Milliseconds(Clock::now() - start));
  }
  PrintTimes("open, record 50 hosts, close (a timer's run):", times, "");
}

std::uintmax_t FileSize(const fs::path& path) {
  std::error_code error;
  const std::uintmax_t size = fs::file_size(path, error);
  return error ? 0 : size;
}

void SimulateYear(const fs::path& folder) {
  const fs::path file = folder / "year.sqlite";
  constexpr long long kChecks = 365LL * 24 * 60;
  Office office(50);
  std::size_t announced = 0;
  const auto start = Clock::now();
  const std::clock_t processorStart = std::clock();
  {
    HistoryStore store(file.string());
    for (long long minute = 0; minute < kChecks; ++minute) {
      announced += store.Record(OfficeCheck(office, minute)).size();
    }
  }
  const double seconds = Milliseconds(Clock::now() - start) / 1000;
  const double processorSeconds = double(std::clock() - processorStart) / CLOCKS_PER_SEC;
  const HistoryStore store(file.string(), HistoryAccess::Read);
  const std::size_t logged = store.Changes(kNetwork, kYearStart).size();
  const std::size_t spans =
      store.CheckedSpans(kNetwork, kYearStart, kYearStart + minutes(kChecks)).size();
  const std::uintmax_t bytes = FileSize(file) + FileSize(file.string() + "-wal");
  const std::size_t kept =
      store.Replies(kNetwork, "10.1.0.1", kYearStart, kYearStart + minutes(kChecks)).size();
  std::printf("a year of one-minute checks of 50 hosts with their replies: file of %.2f MB "
              "(goal: under 20 MB)\n"
              "  replies kept of one host: %zu entries (every check of the last two days, then "
              "an hour each)\n"
              "  %lld checks recorded in %.0f s (%.0f s of processor time); %zu changes "
              "logged, %zu of them announced as came or went; %zu checked span(s)\n",
              bytes / 1e6, kept, kChecks, seconds, processorSeconds, logged, announced, spans);
}

/// A fresh folder under parent; removed when it goes.
class ScratchFolder {
public:
  explicit ScratchFolder(const fs::path& parent) {
    std::string pattern = (parent / "lanterix-history-bench-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) {
      throw std::runtime_error("cannot make a folder in " + parent.string());
    }
    path_ = pattern;
  }
  ~ScratchFolder() { fs::remove_all(path_); }
  const fs::path& Path() const { return path_; }

private:
  fs::path path_;
};

}  // namespace

int main() {
  try {
    const ScratchFolder folder(fs::temp_directory_path());
    std::printf("History store, files in %s\n", folder.Path().c_str());
    TimeRecording(folder.Path(), 50);
    TimeRecording(folder.Path(), 1000);
    TimeOpeningAndRecording(folder.Path());
    const ScratchFolder yearFolder(fs::is_directory("/dev/shm") ? "/dev/shm" : folder.Path());
    SimulateYear(yearFolder.Path());
  } catch (const std::exception& error) {
    std::fprintf(stderr, "%s\n", error.what());
    return 1;
  }
  return 0;
}
