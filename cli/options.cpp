#include "cli/options.h"

#include "model/ipaddress.h"

#include <getopt.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <string_view>

namespace {

constexpr int kColourOption = 1000;
constexpr int kDnsOption = 1001;
constexpr int kListenOption = 1002;
constexpr int kWebUsersOption = 1003;
constexpr int kMaxConnectionsOption = 1004;

const option kLongOptions[] = {
    {"format", required_argument, nullptr, 'f'},
    {"output", required_argument, nullptr, 'o'},
    {"transcript", required_argument, nullptr, 't'},
    {"jobs", required_argument, nullptr, 'j'},
    {"watch", required_argument, nullptr, 'w'},
    {"dns", required_argument, nullptr, kDnsOption},
    {"quiet", no_argument, nullptr, 'q'},
    {"color", optional_argument, nullptr, kColourOption},
    {"colour", optional_argument, nullptr, kColourOption},
    {"help", no_argument, nullptr, 'h'},
    {"version", no_argument, nullptr, 'V'},
    {"history", optional_argument, nullptr, kHistoryOption},
    {"gone-after", required_argument, nullptr, kGoneAfterOption},
    {"keep-days", required_argument, nullptr, kKeepDaysOption},
    {"unsteady-loss", required_argument, nullptr, kUnsteadyLossOption},
    {"changes", no_argument, nullptr, kChangesOption},
    {"last-seen", no_argument, nullptr, kLastSeenOption},
    {"since", required_argument, nullptr, kSinceOption},
    {"uptime", no_argument, nullptr, kUptimeOption},
    {"until", required_argument, nullptr, kUntilOption},
    {"on-change", required_argument, nullptr, kOnChangeOption},
    {"wake", required_argument, nullptr, kWakeOption},
    {"wait", required_argument, nullptr, kWaitOption},
    {"port", required_argument, nullptr, kPortOption},
    {"password", optional_argument, nullptr, kPasswordOption},
    {"password-file", required_argument, nullptr, kPasswordFileOption},
    {"no-password", no_argument, nullptr, kNoPasswordOption},
    {"notify-test", no_argument, nullptr, kNotifyTestOption},
    {"notify-file", required_argument, nullptr, kNotifyFileOption},
    {"notify", required_argument, nullptr, kNotifyOption},
    {"quiet-hours", required_argument, nullptr, kQuietHoursOption},
    {"pause", required_argument, nullptr, kPauseOption},
    {"listen", required_argument, nullptr, kListenOption},
    {"web-users", required_argument, nullptr, kWebUsersOption},
    {"max-connections", required_argument, nullptr, kMaxConnectionsOption},
    {"strangers", no_argument, nullptr, kStrangersOption},
    {"list-strangers", no_argument, nullptr, kListStrangersOption},
    {"acknowledge", required_argument, nullptr, kAcknowledgeOption},
    {"leave-out-randomised", no_argument, nullptr, kLeaveOutRandomisedOption},
    {"away-days", required_argument, nullptr, kAwayDaysOption},
    {"no-stranger-names", no_argument, nullptr, kNoStrangerNamesOption},
    {nullptr, 0, nullptr, 0},
};

// The long option an argument such as "--out" or "--quiet=yes" names, when getopt stopped
// at it; nullptr for a short option (it may stand in a cluster such as -qx) or an unknown
// long one. getopt gives the option's letter in optopt.
const option* LongOptionStoppedAt(std::string_view argument) {
  if (optopt == 0 || !argument.starts_with("--")) return nullptr;
  std::string_view name = argument.substr(2);
  name = name.substr(0, name.find('='));
  for (const option* o = kLongOptions; o->name != nullptr; ++o) {
    if (o->val == optopt && !name.empty() && std::string_view(o->name).starts_with(name)) return o;
  }
  return nullptr;
}

// The option getopt stopped at, as the user knows it.
std::string OptionName(const char* argument) {
  if (const option* o = LongOptionStoppedAt(argument)) return std::string("--") + o->name;
  if (optopt != 0) return std::string("-") + static_cast<char>(optopt);
  const std::string text = argument;
  return text.substr(0, text.find('='));
}

std::optional<long> WholeNumber(const char* text) {
  char* end = nullptr;
  errno = 0;
  const long value = std::strtol(text, &end, 10);
  if (errno != 0 || end == text || *end != '\0') return std::nullopt;
  return value;
}

std::optional<double> Seconds(const char* text) {
  char* end = nullptr;
  errno = 0;
  const double value = std::strtod(text, &end);
  if (errno != 0 || end == text || *end != '\0' || !std::isfinite(value)) return std::nullopt;
  return value;
}

// --listen's companions need it, and it runs checks: no history query instead.
std::string CheckListenChoices(const CheckOptions& options) {
  if (!options.listen) {
    if (options.webUsers) return "--web-users goes with --listen";
    if (options.maxConnections) return "--max-connections goes with --listen";
    return {};
  }
  if (options.history.query != HistoryQuery::None)
    return "--listen runs checks: not with --changes, --last-seen or --uptime";
  return {};
}

}  // namespace

ParsedCommandLine ParseCommandLine(const std::vector<std::string>& arguments) {
  ParsedCommandLine parsed;
  CheckOptions& options = parsed.options;
  std::vector<char*> argv;
  std::vector<std::string> copies(arguments);  // getopt may permute its argument list
  for (std::string& argument : copies) argv.push_back(argument.data());
  argv.push_back(nullptr);
  const int argc = static_cast<int>(copies.size());

  optind = 0;  // start afresh: the parser keeps state between calls
  opterr = 0;  // errors are reported by the caller, in its own words
  auto fail = [&](std::string message) {
    parsed.error = std::move(message);
    return parsed;
  };
  int c;
  while ((c = getopt_long(argc, argv.data(), ":f:o:t:j:w:qhV", kLongOptions, nullptr)) != -1) {
    switch (c) {
      case 'f':
        if (const auto format = ParseReportFormat(optarg)) {
          options.format = *format;
        } else {
          return fail("unknown format '" + std::string(optarg) +
                      "' (table, csv, json or prometheus)");
        }
        break;
      case 'o':
      case 't':
        if (*optarg == '\0')
          return fail(std::string(c == 'o' ? "--output" : "--transcript") +
                      " takes a file name, not ''");
        (c == 'o' ? options.output : options.transcript) = optarg;
        break;
      case 'j': {
        const auto jobs = WholeNumber(optarg);
        if (!jobs || *jobs < 1 || *jobs > 100000)
          return fail("--jobs takes a whole number of at least 1, not '" + std::string(optarg) +
                      "'");
        options.jobs = static_cast<int>(*jobs);
        break;
      }
      case 'w': {
        const auto seconds = Seconds(optarg);
        if (!seconds || *seconds <= 0 || *seconds > 31536000)
          return fail("--watch takes a number of seconds greater than 0, not '" +
                      std::string(optarg) + "'");
        options.watchSeconds = *seconds;
        break;
      }
      case 'q':
        options.quiet = true;
        break;
      case kDnsOption:
        if (!IsValidIPAddress(optarg))
          return fail("--dns takes an IPv4 address, not '" + std::string(optarg) + "'");
        options.dnsServer = optarg;
        break;
      case kColourOption: {
        const std::string when = optarg ? optarg : "always";
        if (when == "auto") {
          options.colour = ColourChoice::Auto;
        } else if (when == "always" || when == "yes") {
          options.colour = ColourChoice::Always;
        } else if (when == "never" || when == "no") {
          options.colour = ColourChoice::Never;
        } else {
          return fail("--color takes auto, always or never, not '" + when + "'");
        }
        break;
      }
      case kWakeOption:
      case kWaitOption:
      case kPortOption:
      case kPasswordOption:
      case kPasswordFileOption:
      case kNoPasswordOption:
        if (std::string error = ReadWakeOption(c, optarg ? optarg : "", options.wake);
            !error.empty())
          return fail(std::move(error));
        break;
      case kNotifyTestOption:
      case kNotifyFileOption:
      case kNotifyOption:
      case kQuietHoursOption:
      case kPauseOption:
        if (std::string error = TakeNotifyOption(c, optarg, options.notify); !error.empty())
          return fail(std::move(error));
        break;
      case kListenOption: {
        std::string error;
        options.listen = ParseListenAddress(optarg, error);
        if (!options.listen) return fail("--listen takes [ADDRESS:]PORT: " + error);
        break;
      }
      case kWebUsersOption:
        if (*optarg == '\0') return fail("--web-users takes a file name, not ''");
        options.webUsers = optarg;
        break;
      case kMaxConnectionsOption: {
        const auto connections = WholeNumber(optarg);
        if (!connections || *connections < 1 || *connections > 100000)
          return fail("--max-connections takes a whole number of at least 1, not '" +
                      std::string(optarg) + "'");
        options.maxConnections = static_cast<int>(*connections);
        break;
      }
      case 'h':
        options.help = true;
        return parsed;
      case 'V':
        options.version = true;
        return parsed;
      case ':':
        return fail("option '" + OptionName(argv[optind - 1]) + "' needs a value");
      case kStrangersOption:
      case kListStrangersOption:
      case kAcknowledgeOption:
      case kLeaveOutRandomisedOption:
      case kAwayDaysOption:
      case kNoStrangerNamesOption:
        if (std::string error = TakeStrangerOption(c, optarg, options.strangers); !error.empty())
          return fail(std::move(error));
        break;
      case kHistoryOption:
      case kGoneAfterOption:
      case kKeepDaysOption:
      case kUnsteadyLossOption:
      case kChangesOption:
      case kLastSeenOption:
      case kSinceOption:
      case kUptimeOption:
      case kUntilOption:
      case kOnChangeOption:
        if (std::string error = TakeHistoryOption(c, optarg, options.history); !error.empty())
          return fail(std::move(error));
        break;
      default:
        // A known long option stops getopt only when it was given a value it takes none of.
        if (LongOptionStoppedAt(argv[optind - 1]) != nullptr)
          return fail("option '" + OptionName(argv[optind - 1]) + "' takes no value");
        return fail("unknown option '" + OptionName(argv[optind - 1]) + "'");
    }
  }
  const std::vector<std::string> operands(argv.begin() + optind, argv.begin() + argc);
  if (options.notify.test && operands.empty()) {
    if (std::string error = CheckNotifyChoices(options); !error.empty()) return fail(error);
    return parsed;
  }
  if (operands.empty()) return fail("no description file or address given");
  if (std::all_of(operands.begin(), operands.end(),
                  [](const std::string& operand) { return IsValidIPAddress(operand); })) {
    options.addresses = operands;
  } else {
    if (operands.size() > 1)
      return fail("one description file at a time, or addresses only, not " +
                  std::to_string(operands.size()) + " operands");
    options.file = operands.front();
    if (options.dnsServer && options.file != "-")
      return fail("--dns is for addresses; a description file names its DNS server itself");
  }
  if (std::string error = CheckListenChoices(options); !error.empty()) return fail(error);
  const char* checkOnly = options.listen         ? "--listen"
                          : options.watchSeconds ? "--watch"
                          : options.output     ? "--output"
                          : options.transcript ? "--transcript"
                          : options.jobs       ? "--jobs"
                                               : nullptr;
  if (std::string error = WakeChoiceError(options.wake, checkOnly); !error.empty())
    return fail(std::move(error));
  if (options.file == "-" && options.wake.passwordFile == "-")
    return fail("--password-file=- and the description file from standard input: one or the "
                "other");
  if (std::string error = CheckHistoryChoices(options); !error.empty()) return fail(error);
  if (std::string error = CheckStrangerChoices(options); !error.empty()) return fail(error);
  if (std::string error = CheckNotifyChoices(options); !error.empty()) return fail(error);
  if (options.listen && !options.watchSeconds) options.watchSeconds = kListenDefaultWatchSeconds;
  return parsed;
}

std::optional<long> WholeNumberIn(const char* text, long lowest, long highest) {
  const std::optional<long> value = WholeNumber(text);
  if (!value || *value < lowest || *value > highest) return std::nullopt;
  return value;
}

std::string UsageText() {
  return R"(Usage: lanterix-check [OPTIONS] FILE.nwd
       lanterix-check [OPTIONS] [--dns=ADDRESS] ADDRESS...
       lanterix-check [OPTIONS] [--dns=ADDRESS] -
       lanterix-check --changes [--since=TIME] [--history=HISTORY] FILE.nwd
       lanterix-check --last-seen [--history=HISTORY] FILE.nwd
       lanterix-check --uptime [--since=TIME] [--until=TIME] [--history=HISTORY] FILE.nwd
       lanterix-check --wake=HOST[,HOST...] [OPTIONS] FILE.nwd
       lanterix-check --notify-test [--notify-file=FILE]
Checks which computers of a network description file are present: pings every listed
address, reads the ARP table and looks up every address in the DNS, through the same
interpreter and tools as the Lanterix window, and prints each host's state, whether it is
present (it answered a ping, or answered on the local link during the check), its MAC
address and DNS name.
Addresses may be given instead of a file, on the command line or on standard input
("-": one address a line, or a description file); each host is then named by its
address. An operand that is an IPv4 address is checked as one (write ./NAME for a file
of that name).

Options:
  -f, --format=FORMAT     table (the default), csv, json or prometheus
  -o, --output=FILE       write the results to FILE, replacing it whole, not to
                          standard output
  -t, --transcript=FILE   write everything the tools printed to FILE
  -j, --jobs=N            run N commands at once (default: 1024, fewer when the
                          limits on open files or processes ask for it); 1 runs
                          them one after another, as the window does
  -w, --watch=SECONDS     check again every SECONDS until interrupted, reading
                          FILE again when it has changed; a table then shows the
                          hosts whose state or presence changed (marked changed),
                          with --history those that came or went (marked came or
                          went), and a line for each check; JSON one object a
                          line, CSV its header once
      --dns=ADDRESS       the DNS server of addresses given instead of a file;
                          without it no DNS names are read
  -q, --quiet             show no progress on standard error
      --color[=WHEN]      colour the states: auto (on a terminal, unless NO_COLOR
                          is set; the default), always or never
)" + WakeOptionsUsage() + R"(      --listen=[ADDRESS:]PORT  run as a Prometheus exporter: check every --watch
                          seconds (default 60) and serve the last finished check
                          over HTTP at ADDRESS (default 127.0.0.1): /metrics, a
                          status page at /, /api/hosts (JSON) and /healthz.
                          SIGHUP reads FILE and the --web-users file again
      --web-users=FILE    ask for HTTP basic authentication (all but /healthz):
                          NAME:HASH lines with bcrypt hashes (htpasswd -B); the
                          file must be readable by its owner only
      --max-connections=N serve at most N clients at once (default 64); more
                          wait, and a client that has sent no request for a
                          quarter of a second makes room for them
  -h, --help              show this help and exit
  -V, --version           show the version and exit
)" + HistoryUsageText() + StrangerUsageText() + NotifyUsageText() + R"(
Exit status:
  0  every host is present (--changes, --last-seen, --uptime: printed;
     --notify-test: every channel took the message)
  1  some host is not present (--notify-test: some channel did not)
  2  trouble: a usage error, a data error in FILE, FILE unreadable, ping not
     found, or a result file that cannot be written (with --watch: the first);
     with --changes, --last-seen or --uptime, a history file that cannot be
     read; with --notify-test, a notifications file that cannot be used or
     names no channel. A history file that cannot be used for recording is
     reported on standard error, and the status stays the check's
  129, 130, 143  interrupted by SIGHUP, SIGINT or SIGTERM before a check finished
     (with --listen, SIGINT and SIGTERM end it with 0, and SIGHUP reloads)
  141  (from a shell) standard output's reader went away: ended by SIGPIPE
)" + WakeExitStatusUsage();
}
