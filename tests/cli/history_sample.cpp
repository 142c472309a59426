// Writes a known history for the description file of check_uptime.py: a check every five
// minutes, ten seconds each, from 2024-04-30 00:00 UTC to 2024-05-02 00:00 UTC, none from
// 10:00 to 12:00 on May 1. 192.168.1.1 is dead from 02:10 to 02:55 on May 1, 192.168.1.3
// joins the file at 18:00 that day; 192.168.1.4 never appears.
// Usage: history_sample HISTORY_FILE DESCRIPTION_FILE
#include "history/historypath.h"
#include "history/historystore.h"

#include <cstdio>
#include <exception>

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fputs("usage: history_sample HISTORY_FILE DESCRIPTION_FILE\n", stderr);
    return 2;
  }
  using namespace std::chrono;
  const sys_days may1{2024y / 5 / 1};
  try {
    HistoryStore store(argv[1]);
    for (HistoryTime at = may1 - days{1}; at < may1 + days{1}; at += 5min) {
      if (at >= may1 + 10h && at < may1 + 12h) continue;
      const bool routerDown = at >= may1 + 2h + 10min && at < may1 + 2h + 55min;
      std::vector<HostObservation> hosts = {
          {"192.168.1.1", "router", routerDown ? "dead" : "alive", !routerDown, "", ""},
          {"192.168.1.2", "server", "alive", true, "", ""}};
      if (at >= may1 + 18h) hosts.push_back({"192.168.1.3", "laptop", "alive", true, "", ""});
      store.Record({NetworkOfFile(argv[2]), at, at + 10s, hosts});
    }
  } catch (const std::exception& error) {
    std::fprintf(stderr, "history_sample: %s\n", error.what());
    return 1;
  }
  return 0;
}
