#pragma once

#include <cstddef>
#include <string>
#include <string_view>

/// Where a description file breaks its rules and what stands there, for a person who has
/// to correct it: line and column as an editor counts them, the text found, and for the
/// common slips what to do.
struct DataError {
  std::size_t line = 0;    ///< from 1, counting every line of the file; 0: the file as a whole
  std::size_t column = 0;  ///< from 1, in bytes, where the text found begins; 0: none
  std::string problem;     ///< e.g. "\"10.0.0.300\" is not an IPv4 address"
  std::string hint;        ///< what to do, for a common slip; empty otherwise
};

/// "office.nwd:7:17: "10.0.0.300" is not an IPv4 address", with "; " and the hint after it
/// when there is one: one line, as compilers report errors.
std::string DescribeDataError(std::string_view fileName, const DataError& error);

/// The error of a host line whose address (columns 17 to 31) is not valid; lineNumber
/// counts from 1.
DataError HostAddressError(std::string_view line, std::size_t lineNumber);

/// The error of the DNS line (the second line of the file) whose address is not valid.
DataError DnsLineError(std::string_view line, std::size_t lineNumber);

/// The error of a line of an address list (one address a line) that holds no address.
DataError AddressLineError(std::string_view line, std::size_t lineNumber);

/// The error of a file that ends before its DNS line.
DataError MissingDnsLineError();

/// text in double quotes, with quotes, backslashes and control characters escaped, so that
/// a tab or a stray byte can be seen in a message.
std::string QuotedText(std::string_view text);
