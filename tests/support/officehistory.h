#pragma once

// A made-up history of an office's hosts, for the timeline's benchmark and the README's
// picture of the history window: servers up but for an outage now and then, desktops on
// during working hours on weekdays, laptops and phones that come and go, printers on
// during the day that now and then give no readable answer (unknown), and now and then a
// night when the checking machine was off (no checks at all).
#include "history/historystore.h"
#include "model/computer.h"

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

namespace office_history {

using std::chrono::days;
using std::chrono::hours;
using std::chrono::minutes;

/// A number in [0, 1) that depends only on its arguments.
inline double Chance(std::uint64_t a, std::uint64_t b, std::uint64_t c = 0) {
  std::uint64_t x = a * 0x9E3779B97F4A7C15ull ^ (b + 0x632BE59BD9B4E019ull) * 0xBF58476D1CE4E5B9ull ^
                    c * 0x94D049BB133111EBull;
  x ^= x >> 31;
  x *= 0xD6E8FEB86969EB27ull;
  x ^= x >> 29;
  return static_cast<double>(x >> 11) / 9007199254740992.0;
}

/// n hosts named by their kind, addresses 10.20.x.y from 10.20.0.1 on.
inline TComputers OfficeHosts(int n) {
  static const char* const kKinds[] = {"server", "desktop", "desktop", "desktop",
                                       "laptop", "laptop",  "phone",   "printer"};
  TComputers hosts(static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i) {
    hosts[i].Name = std::string(kKinds[i % 8]) + "-" + std::to_string(i + 1);
    hosts[i].IPAddress = "10.20." + std::to_string((i + 1) / 256) + "." + std::to_string((i + 1) % 256);
  }
  return hosts;
}

/// The state of host number i at a time (UTC standing in for the office's clock).
inline const char* StateAt(int i, HistoryTime at) {
  const auto day = std::chrono::floor<days>(at);
  const long long dayNumber = day.time_since_epoch().count();
  const double hour = std::chrono::duration<double, std::ratio<3600>>(at - day).count();
  const bool weekday = std::chrono::weekday(std::chrono::sys_days(day)).iso_encoding() <= 5;
  const auto slot = [&](int hoursLong) {
    return static_cast<std::uint64_t>(dayNumber * 24 + static_cast<long long>(hour) / hoursLong);
  };
  switch (i % 8) {
    case 0: {  // a server: an outage of 10 to 90 minutes on one day in five
      if (Chance(i, dayNumber, 1) >= 0.2) return "alive";
      const double start = 24 * Chance(i, dayNumber, 2);
      const double length = (10 + 80 * Chance(i, dayNumber, 3)) / 60;
      return hour >= start && hour < start + length ? "dead" : "alive";
    }
    case 4:
    case 5:  // a laptop: in the office on weekdays, in and out by the hour
      return weekday && hour >= 8 && hour < 18 && Chance(i, slot(1), 4) < 0.7 ? "alive" : "dead";
    case 6:  // a phone: comes and goes every two hours, all week
      return hour >= 7 && hour < 23 && Chance(i, slot(2), 5) < 0.6 ? "alive" : "dead";
    case 7:  // a printer: on during the day, now and then unreadable
      if (!weekday || hour < 7 || hour >= 19) return "dead";
      return Chance(i, slot(1), 6) < 0.05 ? "unknown" : "alive";
    default: {  // a desktop: switched on and off on weekdays, at times of its own
      const double on = 7.5 + 1.5 * Chance(i, dayNumber, 7);
      const double off = 16 + 3 * Chance(i, dayNumber, 8);
      return weekday && hour >= on && hour < off ? "alive" : "dead";
    }
  }
}

/// Whether the checking machine was off: from 20:00 to 06:00 on one night in seven.
inline bool MachineOff(HistoryTime at) {
  // Days that begin at 20:00: the first ten hours of one in seven.
  const HistoryTime shifted = at - hours{20};
  const auto day = std::chrono::floor<days>(shifted);
  return Chance(0, static_cast<std::uint64_t>(day.time_since_epoch().count()), 9) < 1.0 / 7 &&
         shifted - day < hours{10};
}

/// Records a check of hosts every interval over [from, to) into store, as network.
inline void WriteOfficeHistory(HistoryStore& store, const std::string& network,
                               const TComputers& hosts, HistoryTime from, HistoryTime to,
                               minutes interval) {
  std::vector<HostObservation> seen(hosts.size());
  for (HistoryTime at = from; at < to; at += interval) {
    if (MachineOff(at)) continue;
    for (std::size_t i = 0; i < hosts.size(); ++i) {
      const char* state = StateAt(static_cast<int>(i), at);
      const bool alive = state[0] == 'a';
      seen[i] = {hosts[i].IPAddress, hosts[i].Name, state, alive,
                 alive ? "02-00-00-00-" + std::to_string(10 + i / 90) + "-" + std::to_string(10 + i % 90) : "",
                 hosts[i].Name + ".office"};
    }
    store.Record({network, at, at + std::chrono::seconds{20}, seen});
  }
}

}  // namespace office_history
