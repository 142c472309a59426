#pragma once

#include <string>
#include <string_view>

// Windows build only: the Win32 API speaks UTF-16, the core UTF-8.

/// The UTF-16 form of UTF-8 text; invalid bytes become U+FFFD.
std::wstring WideFromUtf8(const std::string& text);

/// The UTF-8 form of UTF-16 text; unpaired surrogates become U+FFFD.
std::string Utf8FromWide(const std::wstring& text);

/// UTF-8 text in the code page codePage, characters it lacks replaced as
/// WideCharToMultiByte replaces them by default (best fit, else "?").
std::string CodePageFromUtf8(const std::string& text, unsigned codePage);

/// Text in the code page codePage as UTF-8.
std::string Utf8FromCodePage(std::string_view text, unsigned codePage);

/// The system's message for a Win32 error code, in UTF-8, without a trailing line break.
std::string SystemErrorText(unsigned long errorCode);
