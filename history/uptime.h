#pragma once

#include "history/historyrecords.h"
#include "history/hosthistory.h"

#include <optional>
#include <string>
#include <vector>

/// What a host was at a moment: the state its checks found (Present: present without
/// answering ping, on the local link), or nothing when no check ran (its network was not
/// checked, or the host was not in its file then).
enum class TimelineState { NotChecked, Alive, Present, Dead, Unknown };

/// The state recorded ("alive", "dead", "unknown"; anything else counts as unknown) and
/// whether the host was present then: a host present without being alive is Present.
TimelineState TimelineStateOf(const std::string& state, bool present);

/// Whether a host in this state was up: present, alive or not (as the grid and the
/// comings and goings count it).
bool IsUp(TimelineState state);

/// The word for a state: "alive", "present (no ping)", "dead", "unknown" or "no check".
const char* TimelineStateWord(TimelineState state);

/// A stretch of time [begin, end) in one state.
struct StateInterval {
  HistoryTime begin;
  HistoryTime end;
  TimelineState state = TimelineState::NotChecked;

  bool operator==(const StateInterval&) const = default;
};

/// How a host did over a stretch of time.
struct HostUptime {
  /// The whole stretch, oldest first; neighbours differ in state.
  std::vector<StateInterval> intervals;
  HistoryTime::duration up{};       ///< checked and up (IsUp: present)
  HistoryTime::duration checked{};  ///< checked, whatever the state
  /// Stretches that were not up (not present: dead or unknown), from a change away from up
  /// to the next change back; one that began before the stretch or goes on after it counts
  /// too. Time without checks in between is not down time, and neither ends nor starts
  /// one.
  int outages = 0;
  HistoryTime::duration longestOutage{};  ///< its checked time within the stretch

  /// up / checked; none when the host was never checked in the stretch.
  std::optional<double> Ratio() const;
};

/// stretches oldest first, the empty ones left out and those that touch or overlap joined.
std::vector<TimeStretch> JoinedStretches(std::vector<TimeStretch> stretches);

/// How host did over [from, to): its state and presence are those its changes give,
/// counted only where one of its network's checked spans covers the time, after its first
/// check and, once its file no longer lists it, before its last, and never while its file
/// did not list it (HostHistory::unlisted). The spans may overlap.
HostUptime UptimeOver(const HostHistory& host, const std::vector<CheckedSpan>& spans,
                      HistoryTime from, HistoryTime to);
