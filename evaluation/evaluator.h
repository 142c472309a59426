#pragma once

#include "evaluation/grid.h"
#include "model/computer.h"
#include "tools/transcript.h"

#include <string>

/// Reads the transcript of a finished check into the grid's State, MAC address and DNS
/// name columns. cwd is the working directory's path that the interpreter's prompt
/// holds. Cells are only written, never cleared; hosts beyond the grid's rows are walked
/// but not written.
void EvaluateResults(const Transcript& transcript, const TComputers& hosts,
                     const std::string& arpPath, const std::string& nslookupPath,
                     const std::string& dnsServer, const std::string& cwd, IGrid& grid);
