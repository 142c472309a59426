#pragma once

#include "evaluation/grid.h"
#include "evaluation/hostresult.h"
#include "model/computer.h"
#include "transcript/plannedcommand.h"
#include "transcript/transcript.h"

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

/// Reads the transcript of a finished check into a result per host: its state, MAC
/// address and DNS name, each present only where the transcript gives it. runEnds holds
/// the line that ends each command's output, as the sequencer recorded it; cwd is the
/// working directory's path that the interpreter's prompt holds. MAC addresses are read
/// only when arp was located, DNS names only when nslookup was located too and the DNS
/// server (the host whose address is dnsServer) is alive.
HostResults EvaluateResults(const Transcript& transcript, const std::vector<std::size_t>& runEnds,
                            const TComputers& hosts, const ToolPaths& tools,
                            const std::string& dnsServer, const std::string& cwd);

/// The state of the DNS server among the results: that of the last host whose address is
/// dnsServer, "unknown" when there is none.
std::string DnsServerState(const TComputers& hosts, const HostResults& results,
                           const std::string& dnsServer);

/// The host whose state is the DNS server's: the last whose address is dnsServer.
std::optional<std::size_t> DnsServerHost(const TComputers& hosts, const std::string& dnsServer);

/// The run ends of a transcript kept without its record (a recorded or saved one): lines
/// that end with the prompt, and notes of stopped commands.
std::vector<std::size_t> FindRunEnds(const Transcript& transcript, const std::string& cwd);

/// Writes the results of hosts 1 to kGridHostRows into the grid's rows; a cell is written
/// only where the result has a value, so the others keep what they held.
void WriteResults(const HostResults& results, IGrid& grid);
