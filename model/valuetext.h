#pragma once

#include <chrono>
#include <string>

// Times and numbers as the reports write them: independent of the locale, so a report
// reads the same on every machine.

/// ISO 8601 (and RFC 3339) in local time with milliseconds and the UTC offset, e.g.
/// "2024-05-01T12:00:00.250+02:00": what a reader needs to place the time, and what the
/// person at the machine recognises.
std::string Iso8601Local(std::chrono::system_clock::time_point time);

/// The local time of day, as the window shows it: "12:00:00".
std::string LocalClockTime(std::chrono::system_clock::time_point time);

/// Local date and time for a person: "2024-05-01 12:00:03".
std::string LocalDateTime(std::chrono::system_clock::time_point time);

/// The local time of day when time falls on the local day of reference, else the date
/// and time: "12:00:03" or "2024-05-01 12:00:03".
std::string LocalTimeBeside(std::chrono::system_clock::time_point time,
                            std::chrono::system_clock::time_point reference);

/// Seconds since the Unix epoch with milliseconds, e.g. "1714557600.25".
std::string UnixSeconds(std::chrono::system_clock::time_point time);

/// The shortest decimal that reads back as the same double ("inf", "-inf", "nan" for
/// values that are not finite).
std::string Decimal(double value);

/// value with a fixed number of decimal places, at most 100.
std::string FixedDecimal(double value, int places);
