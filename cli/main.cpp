// lanterix-check: the check of the Lanterix window, without a window, for scripts, cron
// jobs and monitoring. See UsageText() and the lanterix-check(1) manual page.
#include "model/atomicfile.h"
#include "cli/checkrunner.h"
#include "cli/desktopnotices.h"
#include "cli/diagnostics.h"
#include "cli/exporter.h"
#include "cli/filechange.h"
#include "cli/historyreading.h"
#include "cli/limits.h"
#include "cli/networksource.h"
#include "cli/notifytest.h"
#include "cli/options.h"
#include "cli/wakerunner.h"
#include "cli/signals.h"
#include "cli/standardstreams.h"
#include "engine/linkevidence.h"
#include "engine/toollocator.h"
#include "notify/notificationsfile.h"
#include "notify/sender.h"
#include "vendors/vendors.h"

#include <QCoreApplication>

#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <future>
#include <optional>
#include <vector>

namespace {

// Enough for 1,000 hosts at once: silent hosts then cost one ping time-out, not one per
// wave.
constexpr int kDefaultJobs = 1024;

/// The result files must be writable before a check that may take minutes begins.
bool ResultFilesReplaceable(const CheckOptions& options) {
  for (const auto& path : {options.output, options.transcript}) {
    if (!path) continue;
    try {
      CheckReplaceable(*path);
    } catch (const FileWriteError& error) {
      Complain(error.what());
      return false;
    }
  }
  return true;
}

/// The description file to read again under --watch when it changes; none for addresses
/// or standard input. Looked at before the first reading, so that a change made during
/// it is seen.
std::optional<FileChangeWatch> WatchOfTheFile(const CheckOptions& options) {
  if (!options.watchSeconds || !options.addresses.empty() || options.file == "-") return {};
  return FileChangeWatch(options.file);
}

/// The exporter of --listen, listening already; nullopt (after a message) when it cannot.
std::optional<std::unique_ptr<Exporter>> StartExporter(const CheckOptions& options) {
  if (!options.listen) return std::unique_ptr<Exporter>();
  ExporterSettings settings;
  settings.where = *options.listen;
  settings.usersFile = options.webUsers;
  settings.maxConnections = options.maxConnections.value_or(kDefaultMaxConnections);
  settings.version = LANTERIX_VERSION;
  try {
    auto exporter = std::make_unique<Exporter>(settings);
    if (!options.quiet) {
      Complain("serving http://" + HostAndPort(exporter->Listening()) +
               "/ (the status page) and /metrics");
    }
    return exporter;
  } catch (const std::exception& error) {
    Complain(error.what());
    return std::nullopt;
  }
}

bool UseColour(ColourChoice choice) {
  if (choice != ColourChoice::Auto) return choice == ColourChoice::Always;
  const char* noColour = std::getenv("NO_COLOR");
  return ::isatty(STDOUT_FILENO) && (noColour == nullptr || *noColour == '\0');
}

}  // namespace

int main(int argc, char** argv) {
  OpenNullInPlaceOfClosedStandardStreams();
  const ParsedCommandLine parsed = ParseCommandLine(std::vector<std::string>(argv, argv + argc));
  if (!parsed.error.empty()) {
    // One line, like every other complaint, so that a log shows it whole.
    Complain(parsed.error + " (see lanterix-check --help)");
    return kExitTrouble;
  }
  const CheckOptions& options = parsed.options;
  if (options.help) {
    std::fputs(UsageText().c_str(), stdout);
    return 0;
  }
  if (options.version) {
    std::printf("lanterix-check %s\n", LANTERIX_VERSION);
    return 0;
  }

  QCoreApplication application(argc, argv);
  if (options.notify.test)
    return RunNotifyTest(options.notify,
                         std::make_shared<DesktopNoticeSender>(std::make_shared<CurlSender>()));
  StderrMessages messages(options.file);
  std::optional<FileChangeWatch> fileWatch = WatchOfTheFile(options);
  std::optional<NetworkDescription> network;
  try {
    network = LoadNetwork(options, messages);
  } catch (const std::exception& error) {
    Complain(error.what());
    return kExitTrouble;
  }
  if (!network) return kExitTrouble;
  if (network->hosts.empty()) {
    Complain(options.file + ": lists no hosts");
    return kExitTrouble;
  }
  if (!ResultFilesReplaceable(options)) return kExitTrouble;
  if (options.history.query != HistoryQuery::None)
    return PrintHistory(options, network->title, network->hosts);
  if (options.strangers.list || options.strangers.acknowledge)
    return StrangerCommand(options, network->title);

  ToolPaths tools;
  tools.ping = FindWindowsCommand("ping", messages);
  if (tools.ping.empty()) return kExitTrouble;
  tools.arp = FindWindowsCommand("arp", messages);
  tools.nslookup = FindWindowsCommand("nslookup", messages);

  if (!options.wake.hosts.empty()) {
    WakeChoice wake = options.wake;
    if (const std::string error = ReadWakePassword(wake); !error.empty()) {
      Complain(error);
      return kExitTrouble;
    }
    // With --history, the MAC addresses that earlier checks read.
    WakeRunner waker(wake, network->hosts, tools,
                     HistoryWakeMemory(options.history, options.file), options.quiet);
    if (!waker.UsageError().empty()) {
      Complain(waker.UsageError() + " (see lanterix-check --help)");
      return kExitTrouble;
    }
    // As a check does: a woken host that drops ping answers on the link.
    waker.SetLinkEvidence([] { return std::make_unique<SystemLinkEvidence>(); });
    QObject::connect(&waker, &WakeRunner::finished, &application, &QCoreApplication::exit);
    if (!CatchSignals(application, [&waker](int signal) { waker.Interrupt(signal); })) {
      Complain("cannot catch SIGINT and SIGTERM");
      return kExitTrouble;
    }
    waker.Begin();
    return QCoreApplication::exec();
  }

  const JobLimit limit = RaiseLimitsForJobs(options.jobs.value_or(kDefaultJobs));
  if (options.jobs && limit.jobs < *options.jobs)
    Complain("warning: running " + std::to_string(limit.jobs) + " commands at once, not " +
             std::to_string(*options.jobs) + ", within " + limit.reason);

  OutputSettings output;
  output.colour = UseColour(options.colour);
  output.progress = !options.quiet && ::isatty(STDERR_FILENO);
  const VendorLookup vendorOf = [](const std::string& mac) {
    return VendorDirectory::Installed().Describe(mac);
  };
  // The registry lists are read while the first check waits for its pings, not after it,
  // and at the lowest priority, so that they never hold up the interpreters' start.
  const std::future<void> vendorsRead = std::async(std::launch::async, [] {
    ::setpriority(PRIO_PROCESS, static_cast<id_t>(::gettid()), 19);
    VendorDirectory::Installed();
  });
  std::unique_ptr<CheckNotifications> notifications;
  if (options.notify.Sending()) {
    try {
      notifications = std::make_unique<CheckNotifications>(
          options.notify, options.watchSeconds.has_value(),
          std::make_shared<DesktopNoticeSender>(std::make_shared<CurlSender>()),
          HistoryPath(options.history));
    } catch (const NotificationsFileError& error) {
      Complain(error.what());
      return kExitTrouble;
    }
  }
  std::optional<std::unique_ptr<Exporter>> exporter = StartExporter(options);
  if (!exporter) return kExitTrouble;
  CheckRunner runner(options, std::move(*network), std::move(fileWatch), tools, limit.jobs,
                     output, vendorOf, std::move(notifications));
  std::function<void()> reload;
  if (Exporter* server = exporter->get()) {
    runner.OnCheckEnded([server](const CheckReport* report, auto ended) {
      if (report) server->CheckFinished(*report, ended);
      else server->CheckFailed();
    });
    reload = [server, &runner] {
      runner.ReadFileAgain();
      if (const std::string trouble = server->ReadUsersAgain(); !trouble.empty()) Complain(trouble);
    };
  }
  if (!CatchSignals(application, [&runner](int signal) { runner.Interrupt(signal); }, reload)) {
    Complain("cannot catch SIGINT, SIGTERM, SIGHUP and SIGPIPE");
    return kExitTrouble;
  }
  runner.Begin();
  const int status = QCoreApplication::exec();
  if (runner.EndsByBrokenPipe()) EndAsByBrokenPipe();
  return status;
}
