#pragma once

// A history made for the History window's tests: four hosts checked every five minutes
// over two days, with their states and round-trip times known, and the window over it.
#include "app/historywindow.h"
#include "app/timelinewidget.h"
#include "history/historystore.h"
#include "support/timezone.h"
#include "testsupport.h"
#include "windowparts.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QLayout>

#include <chrono>
#include <stdexcept>
#include <string>
#include <vector>

// Now is noon of 2 May 2024, in UTC.
const HistoryTime kMay2 = std::chrono::sys_days{std::chrono::year{2024} / 5 / 2};
const HistoryTime kNow = kMay2 + std::chrono::hours{12};
const std::string kNetwork = "/srv/office.nwd";

inline HistoryTime May2(int hour, int minute) {
  return kMay2 + std::chrono::hours{hour} + std::chrono::minutes{minute};
}

inline TComputer Host(const std::string& name, const std::string& address) {
  TComputer host;
  host.Name = name;
  host.IPAddress = address;
  return host;
}

const TComputers kHosts = {Host("router", "192.168.1.1"), Host("nas", "192.168.1.2"),
                           Host("laptop", "192.168.1.4"), Host("printer", "192.168.1.10")};

/// The router's replies to its four requests at a time: 1 to 3 ms, one lost from 03:00 to
/// 04:00, two lost at 04:00 and 04:05 (too few checks in a row to make it unsteady), none
/// from 02:10 to 02:55, when it is dead.
inline std::vector<std::int32_t> RouterTimes(HistoryTime at) {
  if (at >= May2(2, 10) && at < May2(2, 55)) return {};
  if (at >= May2(3, 0) && at < May2(4, 0)) return {1000, 2000, 3000};
  if (at >= May2(4, 0) && at < May2(4, 10)) return {2000, 4000};
  return {1000, 2000, 2000, 3000};
}

/// Checks every five minutes, ten seconds each, over the two days before now, none from
/// 08:00 to 09:00 today: the router is dead from 02:10 to 02:55, the nas unknown from
/// 06:00 to 07:00, the laptop joins at 10:00, the printer is never checked. Their replies
/// to four requests each: the router's RouterTimes, the nas' 18 to 25 ms (median 20 ms;
/// none while unknown), the laptop's 5 to 8 ms.
inline void WriteHistory(const std::string& path) {
  HistoryStore store(path);
  for (HistoryTime at = kNow - std::chrono::days{2}; at < kNow; at += std::chrono::minutes{5}) {
    if (at >= May2(8, 0) && at < May2(9, 0)) continue;
    const bool routerDead = at >= May2(2, 10) && at < May2(2, 55);
    const bool nasUnknown = at >= May2(6, 0) && at < May2(7, 0);
    std::vector<HostObservation> seen = {
        {"192.168.1.1", "router", routerDead ? "dead" : "alive", !routerDead,
         routerDead ? "" : "00-11-22-33-44-55", "router.lan", PingReplies{4, RouterTimes(at)}},
        {"192.168.1.2", "nas", nasUnknown ? "unknown" : "alive", !nasUnknown, "", ""}};
    if (!nasUnknown) seen.back().replies = PingReplies{4, {18000, 20000, 20000, 25000}};
    if (at >= May2(10, 0)) {
      seen.push_back({"192.168.1.4", "laptop", "alive", true, "", "",
                      PingReplies{4, {5000, 6000, 7000, 8000}}});
    }
    store.Record({kNetwork, at, at + std::chrono::seconds{10}, seen});
  }
}

class HistoryTimelineTest : public testing::Test {
protected:
  HistoryTimelineTest() {
    const std::string path = (folder.path() / "history.sqlite").string();
    WriteHistory(path);
    window.SetClock([] { return kNow; });
    window.SetNetwork(path, kNetwork, "Office", kHosts);
    window.show();
    window.layout()->activate();
  }

  TimelineWidget& timeline() { return window.Timeline(); }
  QComboBox& combo(const char* name) { return *Child<QComboBox>(window, name); }

  int LineOf(const std::string& name) {
    const auto& lines = timeline().Lines();
    for (std::size_t n = 0; n < lines.size(); ++n) {
      if (lines[n].name == QString::fromStdString(name)) return static_cast<int>(n);
    }
    throw std::logic_error("no line " + name);
  }

  std::vector<std::string> Names() {
    std::vector<std::string> names;
    for (const TimelineLine& line : timeline().Lines()) names.push_back(line.name.toStdString());
    return names;
  }

  QPoint At(const std::string& name, HistoryTime time) {
    return timeline().PointAt(LineOf(name), time);
  }

  LocalTimeZone zone{"UTC0"};
  TempFolder folder;
  HistoryWindow window;
};
