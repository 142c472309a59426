#pragma once

#include "cli/options.h"
#include "model/computer.h"
#include "wake/wakememory.h"

#include <string>

// What lanterix-check reads from the history without recording a check.

/// The history file the options name: --history's FILE, or the default file.
std::string HistoryPath(const HistoryChoices& choices);

/// What --wake takes from the history (--history's file, or the default one): the MAC
/// address last read for an address in the network of descriptionFile, and the SecureOn
/// password kept for a card in the file beside the history (WakePasswordFileOf); with
/// --history it also keeps the password given. A missing history file knows nothing; one
/// that cannot be used is reported in one line and knows nothing either.
WakeMemory HistoryWakeMemory(const HistoryChoices& choices, const std::string& descriptionFile);

/// --changes, --last-seen and --uptime: prints what the history knows of the description file's
/// hosts to standard output or --output, after one line on standard error when it has no
/// history of the file (NoHistoryYet); returns the exit status (0, or 2 after a message
/// when the history file is missing or cannot be read, or the output cannot be written).
int PrintHistory(const CheckOptions& options, const std::string& title, const TComputers& hosts);

/// --list-strangers: prints the strangers the history knows of the description file's
/// network (StrangerListReport) to standard output or --output; --acknowledge: marks one
/// acknowledged with its note (the history file opened to write). Returns the exit status
/// (0, or 2 after a message: no history, an unknown device, a file that cannot be used).
int StrangerCommand(const CheckOptions& options, const std::string& title);
