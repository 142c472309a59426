#include "engine/commandplan.h"
#include "model/ipaddress.h"
#include "model/text.h"

namespace {

// Both interpreters split a command line at blanks and tabs unless double quotes group it.
constexpr std::string_view kBlanks = " \t";

// The tools read a part with a leading 0 as octal ("010" as 8); they get the address as
// the address check understood it. Text that is no address is handed on as it is.
std::string ToolAddress(const std::string& address) {
  return DottedDecimal(address).value_or(address);
}

std::string ToolCommand(const std::string& path, const std::string& argument) {
  return EncloseInQuotesIfAny(path, kBlanks) + " " + argument + std::string(kLineBreak);
}

}  // namespace

std::string EncloseInQuotesIfAny(const std::string& text, std::string_view characters) {
  if (text.find_first_of(characters) == std::string::npos) return text;
  return '"' + text + '"';
}

std::string QuoteAfterLeadingBlanks(const std::string& argument, std::string_view characters) {
  const std::size_t start = std::min(argument.find_first_not_of(kBlanks), argument.size());
  return argument.substr(0, start) + EncloseInQuotesIfAny(argument.substr(start), characters);
}

// A valid address never holds a double quote (the address check admits only digits,
// signs, radix prefixes, blanks and tabs besides the dots), so enclosing it is enough.
std::string QuoteForWindowsInterpreter(const std::string& argument) {
  return QuoteAfterLeadingBlanks(argument, "&|<>^%\"() \t");
}

std::vector<PlannedCommand> PlanCheck(const TComputers& hosts, const ToolPaths& tools) {
  std::vector<PlannedCommand> plan;
  if (hosts.empty()) return plan;
  plan.reserve(2 * hosts.size() + 1);
  auto perHost = [&](CommandKind kind, const std::string& path, const char* name) {
    for (std::size_t host = 0; host < hosts.size(); ++host) {
      const std::string& address = hosts[host].IPAddress;
      plan.push_back({kind, host,
                      path.empty() ? std::string()
                                   : ToolCommand(path, QuoteArgumentForInterpreter(
                                                           ToolAddress(address))),
                      std::string(name) + " " + address});
    }
  };
  perHost(CommandKind::Ping, tools.ping, "ping");
  // A blank stands after -a, as the command has always been written.
  plan.push_back({CommandKind::Arp, 0, tools.arp.empty() ? std::string() : ToolCommand(tools.arp, "-a "),
                  "arp -a"});
  perHost(CommandKind::Nslookup, tools.nslookup, "nslookup");
  return plan;
}
