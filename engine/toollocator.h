#pragma once

#include "model/messages.h"

#include <string>
#include <string_view>
#include <vector>

/// Folders searched for the tools after the working directory, in order. A Windows
/// build searches the system folders; a Linux build the folders of our own stand-ins,
/// found from the program's location (beside it, then <prefix>/libexec/lanterix).
std::vector<std::string> ToolSearchFolders();

/// The program started as the command interpreter: "cmd" on Windows, our own
/// interpreter from the search folders on Linux.
std::string InterpreterProgram();

/// The working directory (UTF-8) as the interpreter's prompt shows it: no trailing
/// separator except at a root ("/", "C:\"). Throws std::filesystem::filesystem_error
/// when there is none (it was removed, say).
std::string WorkingDirectory();

/// text (UTF-8) in the bytes the interpreter prints it in. Windows' cmd writes to a pipe
/// in its hidden console's code page (the OEM code page) and replaces what that lacks, so
/// in a folder named outside ASCII its prompt is InterpreterText(WorkingDirectory()) + ">",
/// not the UTF-8 form. Our Linux interpreter prints UTF-8: the text stays unchanged.
std::string InterpreterText(const std::string& text);
/// The interpreter's output (the transcript) as UTF-8 text, for showing it.
std::string Utf8FromInterpreterText(std::string_view text);

/// Joins a folder and a file name with the platform's separator.
std::string JoinPath(const std::string& folder, const std::string& fileName);

/// Path of the executable of tool ("ping", "arp" or "nslookup"): the bare file name when
/// it lies in the working directory, else the first match in searchFolders. When none
/// is found, shows the "File error" box (error kind for ping, warning otherwise) and
/// returns an empty string. Only regular files count.
std::string FindWindowsCommand(const std::string& tool, IMessages& messages,
                               const std::vector<std::string>& searchFolders);

/// FindWindowsCommand over ToolSearchFolders().
std::string FindWindowsCommand(const std::string& tool, IMessages& messages);
