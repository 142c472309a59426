#pragma once

#include <filesystem>

/// The user's home folder: $HOME, else the password database's entry, else "/".
std::filesystem::path HomeFolder();

/// A folder of the XDG base directories: $variable when it is an absolute path, else
/// fallback under the home folder (XdgFolder("XDG_STATE_HOME", ".local/state")).
std::filesystem::path XdgFolder(const char* variable, const std::filesystem::path& fallback);
