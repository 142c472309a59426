#pragma once

#include "model/computer.h"
#include "model/messages.h"

#include <cstddef>
#include <stdexcept>
#include <string>
#include <string_view>

/// An input/output failure while reading a description file; the message names the
/// file and the system's reason.
class NetworkFileError : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

/// The most a description file may hold; a million hosts fit in well under 100 MB.
inline constexpr std::size_t kMaxNetworkFileBytes = 100'000'000;
inline constexpr std::size_t kMaxNetworkFileHosts = 1'000'000;

/// Reads a network description file (".nwd") into title, DNS server address and host
/// list. The first data error is shown in a "Data error" box through messages and left
/// in errorText; errorText is empty when the file was accepted. The box's details name the
/// file, the line, the column and the text found (see DescribeDataError). A file beyond
/// the bounds above, or a device or socket, is a data error too, found before the file is
/// read whole (then all outputs are empty; a pipe is read up to the bound).
/// Throws NetworkFileError on input/output failures.
void ReadNetworkFile(const std::string& fileName, std::string& title, std::string& dnsServer,
                     TComputers& computers, std::string& errorText, IMessages& messages);

/// The same for a description file's bytes already read (from standard input, say); name
/// stands for the file in the box's details. Bytes beyond kMaxNetworkFileBytes are
/// refused, so a reader needs to read no more than one byte past it.
void ReadNetworkText(std::string_view bytes, const std::string& name, std::string& title,
                     std::string& dnsServer, TComputers& computers, std::string& errorText,
                     IMessages& messages);

/// A host as a line of a description file, as ReadNetworkFile reads it back: the name in
/// columns 1-15 (cut at a whole character where longer), the address in columns 17-31,
/// the description from column 33 (none: the line ends after the address).
std::string NetworkFileLine(std::string_view name, std::string_view address,
                            std::string_view description);
