#include "cli/options.h"
#include "cli/report.h"

#include <gtest/gtest.h>

#include <ostream>
#include <sstream>
#include <string>
#include <vector>

namespace {

ParsedCommandLine Parse(std::vector<std::string> arguments) {
  arguments.insert(arguments.begin(), "lanterix-check");
  return ParseCommandLine(arguments);
}

// ---- command lines that parse ----------------------------------------------------------

struct Accepted {
  const char* what;
  std::vector<std::string> arguments;
  CheckOptions expected;
};

CheckOptions With(void (*change)(CheckOptions&)) {
  CheckOptions options;
  options.file = "net.nwd";
  change(options);
  return options;
}

std::vector<Accepted> AcceptedLines() {
  return {
      {"the file alone: the defaults", {"net.nwd"}, With([](CheckOptions&) {})},
      {"long option with its value after '='",
       {"--format=json", "net.nwd"},
       With([](CheckOptions& o) { o.format = ReportFormat::Json; })},
      {"long option with its value as the next argument",
       {"--format", "csv", "net.nwd"},
       With([](CheckOptions& o) { o.format = ReportFormat::Csv; })},
      {"an unambiguous abbreviation of a long option",
       {"--form", "prometheus", "net.nwd"},
       With([](CheckOptions& o) { o.format = ReportFormat::Prometheus; })},
      {"short option with its value attached",
       {"-fjson", "net.nwd"},
       With([](CheckOptions& o) { o.format = ReportFormat::Json; })},
      {"output and transcript files",
       {"-o", "out.prom", "--transcript=t.txt", "net.nwd"},
       With([](CheckOptions& o) {
         o.output = "out.prom";
         o.transcript = "t.txt";
       })},
      {"a cluster of short options ending in one with a value",
       {"-qj4", "net.nwd"},
       With([](CheckOptions& o) {
         o.quiet = true;
         o.jobs = 4;
       })},
      {"options after the file",
       {"net.nwd", "--jobs", "1", "-w", "0.5"},
       With([](CheckOptions& o) {
         o.jobs = 1;
         o.watchSeconds = 0.5;
       })},
      {"-- ends the options: a file whose name begins with a dash",
       {"-q", "--", "-net.nwd"},
       [] {
         CheckOptions o;
         o.file = "-net.nwd";
         o.quiet = true;
         return o;
       }()},
      {"--color without a value means always",
       {"--color", "net.nwd"},
       With([](CheckOptions& o) { o.colour = ColourChoice::Always; })},
      {"--colour=never, the British spelling",
       {"--colour=never", "net.nwd"},
       With([](CheckOptions& o) { o.colour = ColourChoice::Never; })},
      {"the last of repeated options wins",
       {"-f", "csv", "-f", "table", "--color=yes", "--color=auto", "net.nwd"},
       With([](CheckOptions&) {})},
      {"--help wins over everything after it",
       {"--help", "--bogus"},
       [] {
         CheckOptions o;
         o.help = true;
         return o;
       }()},
      {"addresses instead of a file, with their DNS server",
       {"10.0.0.1", "--dns=10.0.0.9", "10.0.0.2"},
       [] {
         CheckOptions o;
         o.addresses = {"10.0.0.1", "10.0.0.2"};
         o.dnsServer = "10.0.0.9";
         return o;
       }()},
      {"standard input, with a DNS server for the addresses it may list",
       {"--dns", "10.0.0.9", "-"},
       [] {
         CheckOptions o;
         o.file = "-";
         o.dnsServer = "10.0.0.9";
         return o;
       }()},
      {"--listen with a port alone: loopback, a check every minute",
       {"--listen=9775", "net.nwd"},
       With([](CheckOptions& o) {
         o.listen = ListenAddress{"127.0.0.1", 9775};
         o.watchSeconds = 60;
       })},
      {"--listen with an address, --watch and its companions",
       {"--listen", "[::]:9775", "-w", "15", "--web-users=users", "--max-connections=3",
        "net.nwd"},
       With([](CheckOptions& o) {
         o.listen = ListenAddress{"::", 9775};
         o.watchSeconds = 15;
         o.webUsers = "users";
         o.maxConnections = 3;
       })},
      {"--version needs no file",
       {"-V"},
       [] {
         CheckOptions o;
         o.version = true;
         return o;
       }()},
  };
}

std::string Describe(const CheckOptions& o) {
  std::ostringstream text;
  text << "file=" << o.file << " addresses=";
  for (const std::string& address : o.addresses) text << address << ';';
  text << " dns=" << o.dnsServer.value_or("-") << " format=" << static_cast<int>(o.format)
       << " output=" << o.output.value_or("-") << " transcript=" << o.transcript.value_or("-")
       << " jobs=" << (o.jobs ? std::to_string(*o.jobs) : "-")
       << " watch=" << (o.watchSeconds ? std::to_string(*o.watchSeconds) : "-")
       << " quiet=" << o.quiet << " colour=" << static_cast<int>(o.colour) << " help=" << o.help
       << " version=" << o.version
       << " listen=" << (o.listen ? o.listen->address + "/" + std::to_string(o.listen->port) : "-")
       << " users=" << o.webUsers.value_or("-")
       << " connections=" << (o.maxConnections ? std::to_string(*o.maxConnections) : "-");
  return text.str();
}

void PrintTo(const Accepted& c, std::ostream* os) { *os << c.what; }

class AcceptedTest : public testing::TestWithParam<Accepted> {};

TEST_P(AcceptedTest, Parses) {
  const ParsedCommandLine parsed = Parse(GetParam().arguments);
  EXPECT_EQ(parsed.error, "") << GetParam().what;
  EXPECT_EQ(Describe(parsed.options), Describe(GetParam().expected)) << GetParam().what;
}

INSTANTIATE_TEST_SUITE_P(CommandLines, AcceptedTest, testing::ValuesIn(AcceptedLines()));

// ---- usage errors ----------------------------------------------------------------------

struct Rejected {
  std::vector<std::string> arguments;
  std::string error;  ///< the whole message
};

std::vector<Rejected> RejectedLines() {
  return {
      {{}, "no description file or address given"},
      {{"-q"}, "no description file or address given"},
      {{"a.nwd", "b.nwd"}, "one description file at a time, or addresses only, not 2 operands"},
      {{"10.0.0.1", "a.nwd"},
       "one description file at a time, or addresses only, not 2 operands"},
      {{"10.0.0.1", "-"}, "one description file at a time, or addresses only, not 2 operands"},
      // --color takes its value only after '=': the word is a second file.
      {{"--color", "always", "a.nwd"},
       "one description file at a time, or addresses only, not 2 operands"},
      {{"--dns=10.0.0.9", "a.nwd"},
       "--dns is for addresses; a description file names its DNS server itself"},
      {{"--dns=10.0.0.300", "10.0.0.1"}, "--dns takes an IPv4 address, not '10.0.0.300'"},
      {{"--format", "xml", "a.nwd"}, "unknown format 'xml' (table, csv, json or prometheus)"},
      {{"-fJSON", "a.nwd"}, "unknown format 'JSON' (table, csv, json or prometheus)"},
      {{"-j", "0", "a.nwd"}, "--jobs takes a whole number of at least 1, not '0'"},
      {{"--jobs=4x", "a.nwd"}, "--jobs takes a whole number of at least 1, not '4x'"},
      {{"--jobs=", "a.nwd"}, "--jobs takes a whole number of at least 1, not ''"},
      {{"-j", "99999999999999999999", "a.nwd"},
       "--jobs takes a whole number of at least 1, not '99999999999999999999'"},
      {{"--watch", "0", "a.nwd"}, "--watch takes a number of seconds greater than 0, not '0'"},
      {{"--watch=-1", "a.nwd"}, "--watch takes a number of seconds greater than 0, not '-1'"},
      {{"-w", "nan", "a.nwd"}, "--watch takes a number of seconds greater than 0, not 'nan'"},
      {{"-w", "inf", "a.nwd"}, "--watch takes a number of seconds greater than 0, not 'inf'"},
      {{"--color=sometimes", "a.nwd"}, "--color takes auto, always or never, not 'sometimes'"},
      {{"--bogus", "a.nwd"}, "unknown option '--bogus'"},
      {{"--bogus=1", "a.nwd"}, "unknown option '--bogus'"},
      {{"-x", "a.nwd"}, "unknown option '-x'"},
      {{"-qx", "a.nwd"}, "unknown option '-x'"},
      {{"--format=json", "-xq", "a.nwd"}, "unknown option '-x'"},
      {{"--quiet=yes", "a.nwd"}, "option '--quiet' takes no value"},
      {{"--vers=2", "a.nwd"}, "option '--version' takes no value"},
      {{"a.nwd", "--output"}, "option '--output' needs a value"},
      {{"a.nwd", "-o"}, "option '-o' needs a value"},
      {{"-o", "", "a.nwd"}, "--output takes a file name, not ''"},
      {{"--transcript=", "a.nwd"}, "--transcript takes a file name, not ''"},
      {{"--notify-test", "a.nwd"},
       "--notify-test sends a test message and checks nothing: it takes no description file "
       "or address"},
      {{"--notify-file=n", "a.nwd"}, "--notify-file goes with --history and a check"},
      {{"--notify=ntfy://n/t", "--history", "--changes", "a.nwd"},
       "--notify goes with --history and a check"},
      {{"--pause=1h", "--history", "a.nwd"}, "--quiet-hours and --pause go with --notify or --notify-file"},
      {{"--notify=ntfy://n/t token=tk", "--history", "a.nwd"},
       "--notify takes a channel without a secret (a token, a password, a webhook's query): put "
       "that one in a notifications file (--notify-file)"},
      {{"--notify=gotify://g/AppToken", "a.nwd"},
       "--notify takes a channel without a secret (a token, a password, a webhook's query): put "
       "that one in a notifications file (--notify-file)"},
      {{"--notify=ntfy.sh/t", "a.nwd"}, "--notify: not a channel's URL (it starts with ntfy://, "
       "ntfys://, gotify://, gotifys://, http://, https://, smtp:// or smtps://, or is desktop)"},
      {{"--pause=2024-05-01", "--notify=ntfy://n/t", "--history", "a.nwd"},
       "--pause takes a time such as 30m, 2h or 1d, not '2024-05-01'"},
      {{"--quiet-hours=22-7", "a.nwd"},
       "--quiet-hours takes a stretch of the day such as 22:00-07:00, not '22-7'"},
      {{"--notify-test", "--notify-file="}, "--notify-file takes a file name, not ''"},
      {{"--listen=:9775", "a.nwd"},
       "--listen takes [ADDRESS:]PORT: ':9775' names no address: write 0.0.0.0:9775 to listen "
       "on every IPv4 address, or the port alone for loopback"},
      {{"--listen=localhost:9775", "a.nwd"},
       "--listen takes [ADDRESS:]PORT: 'localhost' is no IPv4 address (an IPv6 address goes "
       "in brackets)"},
      {{"--listen=::1:9775", "a.nwd"},
       "--listen takes [ADDRESS:]PORT: '::1' is no IPv4 address (an IPv6 address goes in "
       "brackets)"},
      {{"--listen=[::1]", "a.nwd"}, "--listen takes [ADDRESS:]PORT: '[::1]' is no [IPv6 address]:PORT"},
      {{"--listen=[10.0.0.1]:80", "a.nwd"},
       "--listen takes [ADDRESS:]PORT: '[10.0.0.1]:80' is no [IPv6 address]:PORT"},
      {{"--listen=65536", "a.nwd"}, "--listen takes [ADDRESS:]PORT: '65536' is no port number (0 to 65535)"},
      {{"--listen=10.0.0.1:", "a.nwd"}, "--listen takes [ADDRESS:]PORT: '' is no port number (0 to 65535)"},
      {{"--listen=10.0.0.1:http", "a.nwd"},
       "--listen takes [ADDRESS:]PORT: 'http' is no port number (0 to 65535)"},
      {{"--web-users=u", "a.nwd"}, "--web-users goes with --listen"},
      {{"--max-connections=5", "a.nwd"}, "--max-connections goes with --listen"},
      {{"--listen=1", "--max-connections=0", "a.nwd"},
       "--max-connections takes a whole number of at least 1, not '0'"},
      {{"--listen=1", "--wake=pc", "a.nwd"}, "--wake does not go with --listen"},
      {{"--listen=1", "--changes", "a.nwd"},
       "--listen runs checks: not with --changes, --last-seen or --uptime"},
  };
}

void PrintTo(const Rejected& c, std::ostream* os) {
  *os << "'";
  for (std::size_t n = 0; n < c.arguments.size(); ++n) *os << (n ? " " : "") << c.arguments[n];
  *os << "'";
}

class RejectedTest : public testing::TestWithParam<Rejected> {};

TEST_P(RejectedTest, NamesTheProblem) {
  EXPECT_EQ(Parse(GetParam().arguments).error, GetParam().error);
}

INSTANTIATE_TEST_SUITE_P(CommandLines, RejectedTest, testing::ValuesIn(RejectedLines()));

TEST(ParseCommandLine, StartsAfreshEachTime) {
  // getopt keeps its place between calls; a second parse must not begin where it stopped.
  ASSERT_EQ(Parse({"-q", "a.nwd"}).error, "");
  const ParsedCommandLine again = Parse({"-j", "3", "b.nwd"});
  EXPECT_EQ(again.error, "");
  EXPECT_EQ(again.options.file, "b.nwd");
  EXPECT_EQ(again.options.jobs, 3);
  EXPECT_FALSE(again.options.quiet);
}

TEST(ParseCommandLine, NotifyTestNeedsNoFile) {
  const ParsedCommandLine alone = Parse({"--notify-test"});
  EXPECT_EQ(alone.error, "");
  EXPECT_TRUE(alone.options.notify.test);
  EXPECT_FALSE(alone.options.notify.file);
  const ParsedCommandLine withFile = Parse({"--notify-file", "my notifications", "--notify-test"});
  EXPECT_EQ(withFile.error, "");
  EXPECT_EQ(withFile.options.notify.file, "my notifications");
}

TEST(UsageText, ListsEveryOption) {
  const std::string usage = UsageText();
  for (const char* option : {"--format", "-f,", "--output", "-o,", "--transcript", "-t,",
                             "--jobs", "-j,", "--watch", "-w,", "--quiet", "-q,", "--color",
                             "--dns", "--help", "-h,", "--version", "-V,", "NO_COLOR",
                             "--notify-test", "--notify-file", "--listen", "--web-users",
                             "--max-connections"})
    EXPECT_NE(usage.find(option), std::string::npos) << option;
}

// ---- report and exit status ------------------------------------------------------------

TComputers Hosts(std::size_t count) {
  TComputers hosts(count);
  for (std::size_t n = 0; n < count; ++n) {
    hosts[n].Name = "h" + std::to_string(n + 1);
    hosts[n].IPAddress = "10.0.0." + std::to_string(n + 1);
    hosts[n].State = "unknown";
  }
  return hosts;
}

CheckReport Report(const TComputers& hosts, const HostResults& results,
                   const VendorLookup& vendorOf = nullptr) {
  return MakeReport("Net", "10.0.0.1", hosts, results, {}, std::chrono::duration<double>(1.5),
                    vendorOf);
}

TEST(MakeReport, HostsBeyondTheResultsHaveNoValues) {
  const CheckReport report = Report(Hosts(3), {{"alive", "02-00-00-00-00-01", "a.lan"}});
  ASSERT_EQ(report.rows.size(), 3u);
  EXPECT_EQ(report.rows[0].number, 1);
  EXPECT_EQ(report.rows[0].state, "alive");
  EXPECT_EQ(report.rows[2].number, 3);
  EXPECT_EQ(report.rows[2].address, "10.0.0.3");
  EXPECT_FALSE(report.rows[2].state || report.rows[2].macAddress || report.rows[2].dnsName);
}

TEST(MakeReport, AsksForTheVendorOnlyOfHostsWithAMacAddress) {
  std::vector<std::string> asked;
  const VendorLookup vendorOf = [&asked](const std::string& mac) -> std::optional<std::string> {
    asked.push_back(mac);
    return "Maker of " + mac;
  };
  const CheckReport report =
      Report(Hosts(2), {{"alive", "02-00-00-00-00-01", {}}, {"dead", {}, {}}}, vendorOf);
  EXPECT_EQ(asked, std::vector<std::string>{"02-00-00-00-00-01"});
  EXPECT_EQ(report.rows[0].vendor, "Maker of 02-00-00-00-00-01");
  EXPECT_FALSE(report.rows[1].vendor);
}

TEST(ExitStatusOf, IsZeroOnlyWhenEveryHostIsPresent) {
  const struct {
    HostResults results;
    int status;
  } cases[] = {
      {{{"alive", {}, {}, false}, {"alive", {}, {}, false}}, 0},
      {{{"alive", {}, {}, false}, {"dead", {}, {}, false}}, 1},
      {{{"unknown", {}, {}, false}, {"alive", {}, {}, false}}, 1},
      {{{"alive", {}, {}, false}}, 1},  // the second host has no result
      {{{"alive", {}, {}, false}, {std::nullopt, {}, {}, false}}, 1},
      // Dropped ping, but answered on the local link: present.
      {{{"alive", {}, {}, false}, {"dead", {}, {}, true}}, 0},
      {{{"unknown", {}, {}, true}, {"dead", {}, {}, true}}, 0},
  };
  for (std::size_t k = 0; k < std::size(cases); ++k)
    EXPECT_EQ(ExitStatusOf(Report(Hosts(2), cases[k].results)), cases[k].status) << k;
}

TEST(MakeReport, APresentHostAnsweredPingOrTheLocalLink) {
  const CheckReport report = Report(
      Hosts(4), {{"alive", {}, {}, false}, {"dead", {}, {}, true}, {"dead", {}, {}, false}});
  ASSERT_EQ(report.rows.size(), 4u);
  EXPECT_TRUE(report.rows[0].present);
  EXPECT_TRUE(report.rows[1].present);
  EXPECT_EQ(report.rows[1].state, "dead");  // the state stays what ping found
  EXPECT_FALSE(report.rows[2].present);
  EXPECT_FALSE(report.rows[3].present);  // no result
}

}  // namespace
