#pragma once

#include "cli/timeargument.h"

#include <optional>
#include <string>
#include <vector>

struct CheckOptions;

/// What lanterix-check reads from the history instead of running a check.
enum class HistoryQuery { None, Changes, LastSeen, Uptime };

/// The history options of lanterix-check's command line.
struct HistoryChoices {
  std::optional<std::string> file;  ///< --history[=FILE]; empty: the default file
  std::optional<int> goneAfter;     ///< --gone-after=N: checks missed before a host went
  std::optional<int> keepDays;      ///< --keep-days=N: how long the history keeps changes
  /// --unsteady-loss=PERCENT: the loss at or above which a check counts toward unsteady
  std::optional<int> unsteadyLossPercent;
  HistoryQuery query = HistoryQuery::None;
  std::optional<TimeArgument> since;  ///< --since=TIME, with --changes or --uptime
  std::optional<TimeArgument> until;  ///< --until=TIME, with --uptime
  std::vector<std::string> onChange;  ///< --on-change=COMMAND as program and arguments
};

inline constexpr int kDefaultGoneAfter = 3;
inline constexpr int kDefaultKeepDays = 400;

/// getopt_long's values of the history options.
enum HistoryOptionCode : int {
  kHistoryOption = 1200,
  kGoneAfterOption,
  kKeepDaysOption,
  kChangesOption,
  kLastSeenOption,
  kSinceOption,
  kOnChangeOption,
  kUptimeOption,
  kUntilOption,
  kUnsteadyLossOption,
};

/// Takes the value of the history option code into choices; returns the usage error, or
/// an empty text.
std::string TakeHistoryOption(int code, const char* value, HistoryChoices& choices);

/// The usage error of history options that do not go together, or not with the rest of
/// the command line; an empty text when they do.
std::string CheckHistoryChoices(const CheckOptions& options);

/// The history's part of --help.
std::string HistoryUsageText();
