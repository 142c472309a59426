#pragma once

#include <cstddef>
#include <string>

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
