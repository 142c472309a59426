#pragma once

#include <string>

/// The exit status for trouble: a usage or data error, a file that cannot be read or
/// written, a tool that is missing.
inline constexpr int kExitTrouble = 2;

/// One line on standard error, behind the program's name.
void Complain(const std::string& message);
