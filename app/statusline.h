#pragma once

#include <string>
#include <vector>

// The main window's status line after a check, composed in one place: first what the check
// found, then what changed, each kind of change in its place in the order below.

/// One host's change as the status line names it: "laptop went".
struct StatusChange {
  std::string name;     ///< the host's name, or its address when it has none
  std::string address;  ///< told beside the name where two changes share one
  std::string what;     ///< "went", "came"
};

/// A device the watch for strangers announced new: "New device: 10.0.0.57 (maker)".
struct StatusDevice {
  std::string address;
  std::string maker;  ///< empty when unknown
};

struct StatusLine {
  /// What the check found: "Checked at 10:41:02: 2 alive, 1 dead".
  std::string checked;
  /// The hosts alive but losing many requests, after the counts: "1 alive, unsteady (50 %
  /// loss or more)"; empty when none is.
  std::string unsteady;
  /// While the repetition waits: "10:42:02".
  std::string nextCheckAt;
  /// Why a column was not filled: "DNS names not read: ...", each a sentence.
  std::vector<std::string> notes;

  // The changes, in this order, each kind a sentence of its own. Later kinds join after
  // the comings and goings: new devices, then hosts that moved.

  /// The hosts that came or went as the history announces them.
  std::vector<StatusChange> comingsAndGoings;
  /// The devices the watch for strangers announced new.
  std::vector<StatusDevice> newDevices;
  /// The listed hosts whose card was seen at an address the file does not list: name and
  /// that address ("printer moved to 10.0.0.57").
  std::vector<StatusChange> moved;

  /// Last, what the notifications have to say: " Notifications paused until 10:50.".
  std::string notifications;
};

/// "laptop went; printer came; nas went; and 4 more.": went before came, at most three by
/// name; empty when none changed.
std::string ChangesSentence(std::vector<StatusChange> changes);

/// "New device: 10.0.0.57 (maker)." (the maker only when known); several: "New devices:
/// 10.0.0.57 (maker), 10.0.0.58, 10.0.0.60; and 2 more."; empty when none.
std::string NewDevicesSentence(const std::vector<StatusDevice>& devices);

/// "printer moved to 10.0.0.57; nas moved to 10.0.0.60.", at most three by name; empty
/// when none moved.
std::string MovedSentence(const std::vector<StatusChange>& moved);

/// The whole line: "Checked at 10:41:02: 2 alive; 1 alive, unsteady (50 % loss or more);
/// next check at 10:42:02. DNS names not
/// read: .... laptop went." followed by the notifications' part. Without a check, only the
/// notifications' part (trimmed).
std::string ComposeStatusLine(const StatusLine& line);
