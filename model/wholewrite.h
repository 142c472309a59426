#pragma once

#include <string_view>

/// Writes all of text to fd with write(2), retrying after interrupts and short writes.
/// Returns false when the descriptor refuses the data (for example a closed pipe).
bool WriteAll(int fd, std::string_view text);
