#pragma once

#include <string>

/// Where the history lives unless told otherwise:
/// $XDG_STATE_HOME/lanterix/history.sqlite, or ~/.local/state/lanterix/history.sqlite when
/// XDG_STATE_HOME is unset or not an absolute path. The folder is made by the first write
/// (HistoryStore).
std::string DefaultHistoryPath();

/// The name a network has in the history: its description file's absolute path, with
/// symbolic links resolved as far as the path exists.
std::string NetworkOfFile(const std::string& descriptionFile);
