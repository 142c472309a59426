#pragma once

/// "Büro-日本-Ω" in UTF-8: a file name that no ANSI code page holds, so Windows opens it
/// only through the wide API.
inline constexpr const char* kWideName = "B\xC3\xBCro-\xE6\x97\xA5\xE6\x9C\xAC-\xCE\xA9";
