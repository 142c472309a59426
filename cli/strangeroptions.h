#pragma once

#include "strangers/sighting.h"

#include <optional>
#include <string>

struct CheckOptions;

/// The watch for strangers on lanterix-check's command line: devices on the local links
/// that the description file does not name, kept in the history.
struct StrangerChoices {
  bool watch = false;  ///< --strangers: watch during the checks
  bool list = false;   ///< --list-strangers: print what the history knows, without a check
  /// --acknowledge=MAC[,NOTE]: the device (colon form) and its note
  std::optional<std::pair<std::string, std::string>> acknowledge;
  StrangerRules rules;  ///< --leave-out-randomised, --away-days
  bool awayGiven = false;
  /// Ask the file's DNS server for the strangers' names (reverse lookups); off with
  /// --no-stranger-names.
  bool names = true;
};

inline constexpr int kDefaultAwayDays = 30;

/// getopt_long's values of the options.
enum StrangerOptionCode : int {
  kStrangersOption = 1600,
  kListStrangersOption,
  kAcknowledgeOption,
  kLeaveOutRandomisedOption,
  kAwayDaysOption,
  kNoStrangerNamesOption,
};

/// Takes the value of the option code into choices; returns the usage error, or an empty
/// text.
std::string TakeStrangerOption(int code, const char* value, StrangerChoices& choices);

/// The usage error of stranger options that do not go together, or not with the rest of
/// the command line; an empty text when they do.
std::string CheckStrangerChoices(const CheckOptions& options);

/// The strangers' part of --help.
std::string StrangerUsageText();
