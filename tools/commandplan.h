#pragma once

#include "model/computer.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

/// The located tools; an empty path means the tool was not found.
struct ToolPaths {
  std::string ping;
  std::string arp;
  std::string nslookup;
};

enum class CommandKind { Ping, Arp, Nslookup };

/// One command of a check: what it is for and the bytes written to its interpreter.
struct PlannedCommand {
  CommandKind kind = CommandKind::Ping;
  /// Index of the host it is for (ping and nslookup); 0 for arp.
  std::size_t host = 0;
  /// The command line with its CR LF; empty when the tool was not located, so nothing is
  /// written and the fresh interpreter's first prompt ends the step.
  std::string line;
  /// How the user sees it: "ping 192.168.1.20", "arp -a", "nslookup 192.168.1.20".
  std::string description;
};

/// The commands of a check in the order they run: ping for every host, arp -a once,
/// nslookup for every host. Empty without hosts.
std::vector<PlannedCommand> PlanCheck(const TComputers& hosts, const ToolPaths& tools);

/// The text enclosed in double quotes when it holds any of characters, else unchanged.
std::string EncloseInQuotesIfAny(const std::string& text, std::string_view characters);

/// How a command line hands an address to the Windows interpreter, which treats
/// & | < > ^ % " ( ) specially: such an address is enclosed in double quotes. Leading
/// blanks and tabs stay outside the quotes (the interpreter drops them); a blank or tab
/// after other characters ("1. 2.3.4") is enclosed, since it would split the address.
std::string QuoteForWindowsInterpreter(const std::string& argument);
/// The platform's choice: Windows: QuoteForWindowsInterpreter; Linux, whose interpreter
/// treats the special characters as plain ones: the same rule for blanks and tabs only.
std::string QuoteArgumentForInterpreter(const std::string& argument);
/// Leading blanks and tabs unquoted, the rest enclosed in double quotes when it holds any
/// of characters.
std::string QuoteAfterLeadingBlanks(const std::string& argument, std::string_view characters);
