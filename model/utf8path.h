#pragma once

#include <filesystem>
#include <string>

// File names are UTF-8 byte strings everywhere in the core. Going through these helpers
// makes the Windows build open files with the wide API, so a name with characters
// outside the ANSI code page works; on Linux the bytes pass unchanged.

/// The path named by a UTF-8 file name. On Windows, a name that is not valid UTF-8
/// throws std::system_error.
std::filesystem::path PathFromUtf8(const std::string& fileName);

/// The UTF-8 form of a path.
std::string Utf8FromPath(const std::filesystem::path& path);

/// A folder as the command interpreter's prompt shows it: the platform's separators,
/// and no trailing separator except at a root ("/", "C:\").
std::string FolderName(const std::filesystem::path& folder);

/// The folder of fileName (UTF-8) as FolderName gives it; currentDirectory when the
/// name has no folder part.
std::string FolderOfFile(const std::string& fileName, const std::string& currentDirectory);
