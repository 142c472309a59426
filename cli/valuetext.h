#pragma once

#include <chrono>
#include <string>

// Times and numbers as the reports write them: independent of the locale, so a report
// reads the same on every machine.

/// RFC 3339 in UTC with milliseconds, e.g. "2024-05-01T10:00:00.250Z".
std::string Rfc3339Utc(std::chrono::system_clock::time_point time);

/// Seconds since the Unix epoch with milliseconds, e.g. "1714557600.25".
std::string UnixSeconds(std::chrono::system_clock::time_point time);

/// The shortest decimal that reads back as the same double ("inf", "-inf", "nan" for
/// values that are not finite).
std::string Decimal(double value);

/// value with a fixed number of decimal places, at most 100.
std::string FixedDecimal(double value, int places);
