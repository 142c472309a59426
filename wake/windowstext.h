#pragma once

#include <string>

// Windows build only: the Win32 API speaks UTF-16, this program UTF-8.

/// The UTF-8 form of a zero-terminated UTF-16 text; empty for none.
std::string Utf8FromUtf16(const wchar_t* text);

/// The system's message for a Win32 or Winsock error code, in UTF-8, with the code.
std::string WindowsErrorText(unsigned long code);
