#pragma once

#include "history/historyrecords.h"
#include "history/hosthistory.h"

#include <optional>
#include <string>
#include <vector>

/// What a host was at a moment: the state its checks found, or nothing when no check ran
/// (its network was not checked, or the host was not in its file then).
enum class TimelineState { NotChecked, Alive, Dead, Unknown };

/// "alive", "dead" or "unknown" as recorded; anything else counts as unknown.
TimelineState TimelineStateOf(const std::string& state);

/// The word for a state: "alive", "dead", "unknown" or "no check".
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
  HistoryTime::duration alive{};    ///< checked and alive
  HistoryTime::duration checked{};  ///< checked, whatever the state
  /// Stretches that were not alive (dead or unknown), from a change away from alive to the
  /// next change back; one that began before the stretch or goes on after it counts too.
  /// Time without checks in between is not down time, and neither ends nor starts one.
  int outages = 0;
  HistoryTime::duration longestOutage{};  ///< its checked time within the stretch

  /// alive / checked; none when the host was never checked in the stretch.
  std::optional<double> Ratio() const;
};

/// How host did over [from, to): its state is the one its changes give, counted only where
/// one of its network's checked spans covers the time, after its first check and, once its
/// file no longer lists it, before its last. The spans may overlap.
HostUptime UptimeOver(const HostHistory& host, const std::vector<CheckedSpan>& spans,
                      HistoryTime from, HistoryTime to);
