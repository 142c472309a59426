#pragma once

#include "cli/networksource.h"
#include "cli/options.h"

#include <chrono>
#include <string>

/// lanterix-check --uptime: reads the history of options.file at historyPath, writes the
/// uptime report where the options say and returns the exit status (0, or kExitTrouble
/// after a message on standard error). A missing history is trouble and is not created.
int ReportUptime(const CheckOptions& options, const NetworkDescription& network,
                 const std::string& historyPath, std::chrono::system_clock::time_point now);
