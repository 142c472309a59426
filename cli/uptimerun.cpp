#include "cli/uptimerun.h"

#include "cli/atomicfile.h"
#include "cli/diagnostics.h"
#include "cli/timeargument.h"
#include "cli/uptimereport.h"
#include "history/historypath.h"
#include "history/historystore.h"

#include <cstdio>
#include <filesystem>

int ReportUptime(const CheckOptions& options, const NetworkDescription& network,
                 const std::string& historyPath, std::chrono::system_clock::time_point now) {
  // The options were read with an earlier now; a relative time is ago from this one.
  const auto since = options.since ? ParseTimeArgument(*options.since, now)
                                   : now - std::chrono::hours{24};
  const auto until = options.until ? ParseTimeArgument(*options.until, now) : now;
  if (!since || !until || *until <= *since) {
    Complain("--since must come before --until");
    return kExitTrouble;
  }
  std::error_code error;
  if (!std::filesystem::exists(historyPath, error)) {
    Complain("no history in \"" + historyPath + "\": checks recorded there make one");
    return kExitTrouble;
  }
  std::string text;
  try {
    const HistoryStore store(historyPath);
    const NetworkHistory history =
        ReadNetworkHistory(store, NetworkOfFile(options.file), *since, *until);
    text = WriteUptimeReport(options.format,
                             MakeUptimeReport(network.title, network.hosts, history, *since,
                                              *until));
  } catch (const HistoryError& failure) {
    Complain(failure.what());
    return kExitTrouble;
  }
  if (options.output) {
    try {
      WriteFileAtomically(*options.output, text);
    } catch (const FileWriteError& failure) {
      Complain(failure.what());
      return kExitTrouble;
    }
    return 0;
  }
  if (std::fwrite(text.data(), 1, text.size(), stdout) != text.size() || std::fflush(stdout) != 0) {
    Complain("cannot write to standard output");
    return kExitTrouble;
  }
  return 0;
}
