#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

/// What a change of a host is. Every kind is one entry of the table in changekind.cpp,
/// which gives its word and the number the history file keeps it as; everything that
/// shows or hands on changes (the change log, --changes, --on-change, --watch, the window)
/// takes both from there, so a new kind is one entry there.
enum class ChangeKind {
  /// The host's state or presence differs from its previous check: what a check saw,
  /// announced to nobody.
  Changed,
  /// Present again, after it went (or at its first check present after never being so).
  Came,
  /// Not present in as many checks in a row as the history waits for.
  Went,
  /// Answers ping but lost at least the threshold of its requests in as many checks in
  /// a row as a going takes.
  Unsteady,
  /// The first check of an unsteady host that lost less than the threshold.
  Steady,
  /// A device the description file does not name, seen on the local link for the first
  /// time, or again after it was away long (StrangerRules).
  New,
  /// A listed host's card (its MAC address) seen at an address the file does not list.
  Moved,
};

/// The kind's word: "changed", "came", "went", "unsteady", "steady", "new", "moved".
std::string_view ChangeKindWord(ChangeKind kind);

/// Whether changes of this kind are announced (the window's notices, --on-change, the
/// went and came lines of --watch), not only logged.
bool IsAnnounced(ChangeKind kind);

/// The number the history file keeps for the kind; never reused for another.
std::int64_t ChangeKindCode(ChangeKind kind);

/// The kind kept as code; none for a code this version does not know.
std::optional<ChangeKind> ChangeKindOfCode(std::int64_t code);

/// Every announced kind as a set of bits, bit n for code n, for queries of the file.
std::int64_t AnnouncedKindCodes();
