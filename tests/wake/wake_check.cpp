// lanterix-check --wake as the program runs it, with the MAC addresses given on the
// command line where the program takes them from the history: for the lab test
// (wake_lab.py), which runs it inside a network namespace.
// Usage: wake_check ADDRESS=MAC[,ADDRESS=MAC...] LANTERIX_CHECK_ARGUMENTS...
#include "cli/diagnostics.h"
#include "cli/networksource.h"
#include "cli/options.h"
#include "cli/wakerunner.h"
#include "engine/toollocator.h"
#include "support/recordingmessages.h"

#include <QCoreApplication>

#include <map>

namespace {

std::map<std::string, std::string> MacTable(const std::string& list) {
  std::map<std::string, std::string> macs;
  for (std::size_t start = 0; start < list.size();) {
    const std::size_t comma = std::min(list.find(',', start), list.size());
    const std::string pair = list.substr(start, comma - start);
    const std::size_t equals = pair.find('=');
    macs[pair.substr(0, equals)] = pair.substr(equals + 1);
    start = comma + 1;
  }
  return macs;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    Complain("usage: wake_check ADDRESS=MAC[,ADDRESS=MAC...] LANTERIX_CHECK_ARGUMENTS...");
    return kExitTrouble;
  }
  const std::map<std::string, std::string> macs = MacTable(argv[1]);
  std::vector<std::string> arguments = {argv[0]};
  arguments.insert(arguments.end(), argv + 2, argv + argc);
  const ParsedCommandLine parsed = ParseCommandLine(arguments);
  if (!parsed.error.empty() || parsed.options.wake.hosts.empty()) {
    Complain("bad command line: " + parsed.error);
    return kExitTrouble;
  }
  QCoreApplication application(argc, argv);
  RecordingMessages messages;
  const std::optional<NetworkDescription> network = LoadNetwork(parsed.options, messages);
  ToolPaths tools;
  tools.ping = FindWindowsCommand("ping", messages);
  tools.arp = FindWindowsCommand("arp", messages);
  if (!network || tools.ping.empty()) {
    Complain("cannot read the file or find ping");
    return kExitTrouble;
  }
  WakeMemory memory;
  memory.macAddress = [&macs](const std::string& address) -> std::optional<std::string> {
    const auto known = macs.find(address);
    if (known == macs.end()) return std::nullopt;
    return known->second;
  };
  WakeRunner waker(parsed.options.wake, network->hosts, tools, memory, parsed.options.quiet);
  if (!waker.UsageError().empty()) {
    Complain(waker.UsageError());
    return kExitTrouble;
  }
  QObject::connect(&waker, &WakeRunner::finished, &application, &QCoreApplication::exit);
  waker.Begin();
  return QCoreApplication::exec();
}
