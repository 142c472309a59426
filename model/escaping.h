#pragma once

#include <string>
#include <string_view>

// Every field of a report is a byte string taken unchanged from the description file or
// the tools' output, so it may hold invalid UTF-8 and control characters. Each output
// format first replaces ill-formed UTF-8 by U+FFFD (see ValidUtf8) and then escapes by
// its own rules, so that the output always parses.

/// A JSON string literal with its quotes: quote, backslash and control characters
/// escaped; other characters as UTF-8.
std::string JsonString(std::string_view bytes);

/// A CSV field (RFC 4180): quoted, with quotes doubled, when it holds a comma, a quote,
/// a CR or an LF; otherwise as it is.
std::string CsvField(std::string_view bytes);

/// A Prometheus label value without its quotes: backslash, quote and LF escaped as the
/// text exposition format requires.
std::string PrometheusLabelValue(std::string_view bytes);

/// Text that is safe to print on a terminal: control characters (C0, DEL, C1), which
/// could move the cursor or start an escape sequence, become U+FFFD as well.
std::string TerminalText(std::string_view bytes);
