// lanterix-check: the check of the Lanterix window, without a window, for scripts, cron
// jobs and monitoring. See UsageText() and the lanterix-check(1) manual page.
#include "cli/checkrunner.h"
#include "cli/diagnostics.h"
#include "cli/limits.h"
#include "cli/networksource.h"
#include "cli/options.h"
#include "vendors/vendors.h"
#include "engine/toollocator.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <future>
#include <vector>

namespace {

// Enough for 1,000 hosts at once: silent hosts then cost one ping time-out, not one per
// wave.
constexpr int kDefaultJobs = 1024;

/// The reader's and the locator's message boxes, as lines on standard error.
class StderrMessages final : public IMessages {
public:
  explicit StderrMessages(std::string file) : file_(std::move(file)) {}
  void Show(MessageKind kind, const std::string& caption, const std::string& text) override {
    if (caption == "Data error") {
      Complain(file_ + ": " + text);
    } else {
      Complain((kind == MessageKind::Warning ? "warning: " : "") + text);
    }
  }
  /// A data error's details say where it is: the file, line and column, the text found.
  void ShowWithDetails(MessageKind kind, const std::string& caption, const std::string& text,
                       const std::string& details) override {
    if (details.empty()) {
      Show(kind, caption, text);
    } else {
      Complain(details);
    }
  }

private:
  std::string file_;
};

// SIGINT and SIGTERM reach the event loop through a pipe.
int signalPipe[2] = {-1, -1};

void OnSignal(int signal) {
  const unsigned char number = static_cast<unsigned char>(signal);
  [[maybe_unused]] const ssize_t written = ::write(signalPipe[1], &number, 1);
}

bool CatchSignals(QObject& parent, CheckRunner& runner) {
  if (::pipe2(signalPipe, O_CLOEXEC | O_NONBLOCK) != 0) return false;
  auto* notifier = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, &parent);
  QObject::connect(notifier, &QSocketNotifier::activated, &parent, [&runner] {
    unsigned char number = 0;
    if (::read(signalPipe[0], &number, 1) == 1) runner.Interrupt(number);
  });
  struct sigaction action {};
  action.sa_handler = OnSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  return ::sigaction(SIGINT, &action, nullptr) == 0 && ::sigaction(SIGTERM, &action, nullptr) == 0;
}

bool UseColour(ColourChoice choice) {
  if (choice != ColourChoice::Auto) return choice == ColourChoice::Always;
  const char* noColour = std::getenv("NO_COLOR");
  return ::isatty(STDOUT_FILENO) && (noColour == nullptr || *noColour == '\0');
}

}  // namespace

int main(int argc, char** argv) {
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
  StderrMessages messages(options.file);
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

  ToolPaths tools;
  tools.ping = FindWindowsCommand("ping", messages);
  if (tools.ping.empty()) return kExitTrouble;
  tools.arp = FindWindowsCommand("arp", messages);
  tools.nslookup = FindWindowsCommand("nslookup", messages);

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
  CheckRunner runner(options, std::move(*network), tools, limit.jobs, output, vendorOf);
  if (!CatchSignals(application, runner)) {
    Complain("cannot catch SIGINT and SIGTERM");
    return kExitTrouble;
  }
  runner.Begin();
  return QCoreApplication::exec();
}
