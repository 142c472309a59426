#pragma once

#include <string_view>

namespace platform {

inline constexpr std::string_view kCrLf = "\r\n";

/// Writes all of text to fd with write(2), retrying after interrupts and short writes.
/// Returns false when the descriptor refuses the data (for example a closed pipe).
bool WriteAll(int fd, std::string_view text);

/// WriteAll to standard output / standard error.
bool Out(std::string_view text);
bool Err(std::string_view text);

}  // namespace platform
