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
#include <optional>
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

/// The replies of host number i to four requests at a time, in state: none of a dead
/// host, no ping run of an unknown one (its answer was unreadable). Wired hosts answer in
/// a millisecond or two, a server more slowly while the office works; laptops and phones
/// over Wi-Fi in 3 to 40 ms and lose a request now and then, more in a bad hour.
inline std::optional<PingReplies> RepliesAt(int i, HistoryTime at, const char* state) {
  if (state[0] == 'u') return std::nullopt;
  PingReplies replies{4, {}};
  if (state[0] != 'a') return replies;
  const auto day = std::chrono::floor<days>(at);
  const double hour = std::chrono::duration<double, std::ratio<3600>>(at - day).count();
  const auto minute = static_cast<std::uint64_t>(
      std::chrono::floor<minutes>(at.time_since_epoch()).count());
  const bool working = hour >= 8.5 && hour < 17.5;
  const bool wifi = i % 8 == 4 || i % 8 == 5 || i % 8 == 6;
  const bool badHour = wifi && Chance(i, minute / 60, 10) < 0.08;
  int lost = 0;
  const double loss = Chance(i, minute, 11);
  if (wifi) lost = loss < (badHour ? 0.35 : 0.05) ? 1 + static_cast<int>(loss * 8) % 3 : 0;
  else if (i % 8 == 0 && working) lost = loss < 0.03 ? 1 : 0;
  for (int request = lost; request < 4; ++request) {
    const double jitter = Chance(i, minute, 12 + static_cast<std::uint64_t>(request));
    double ms = 0;
    if (wifi) {
      ms = 3 + 12 * jitter * jitter + (badHour ? 25 * jitter : 0);
    } else if (i % 8 == 0) {
      ms = 0.6 + (working ? 2.5 + 9 * jitter * jitter * jitter : 0.8 * jitter);
    } else {
      ms = 0.5 + 2 * jitter;
    }
    replies.timesUs.push_back(ms < 1 ? kUnderOneMsUs : static_cast<std::int32_t>(ms) * 1000);
  }
  return replies;
}

/// Records a check of hosts every interval over [from, to) into store, as network; with
/// their replies (RepliesAt) when withReplies.
inline void WriteOfficeHistory(HistoryStore& store, const std::string& network,
                               const TComputers& hosts, HistoryTime from, HistoryTime to,
                               minutes interval, bool withReplies = false) {
  std::vector<HostObservation> seen(hosts.size());
  for (HistoryTime at = from; at < to; at += interval) {
    if (MachineOff(at)) continue;
    for (std::size_t i = 0; i < hosts.size(); ++i) {
      const char* state = StateAt(static_cast<int>(i), at);
      const bool alive = state[0] == 'a';
      seen[i] = {hosts[i].IPAddress, hosts[i].Name, state, alive,
                 alive ? "02-00-00-00-" + std::to_string(10 + i / 90) + "-" + std::to_string(10 + i % 90) : "",
                 hosts[i].Name + ".office"};
      if (withReplies) seen[i].replies = RepliesAt(static_cast<int>(i), at, state);
    }
    store.Record({network, at, at + std::chrono::seconds{20}, seen});
  }
}

}  // namespace office_history
