#pragma once

#include "model/computer.h"
#include "model/messages.h"

#include <cstddef>
#include <stdexcept>
#include <string>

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
/// in errorText; errorText is empty when the file was accepted. A file beyond the bounds
/// above, or a device or socket, is a data error too, found before the file is read
/// whole (then all outputs are empty). Throws NetworkFileError on input/output failures.
void ReadNetworkFile(const std::string& fileName, std::string& title, std::string& dnsServer,
                     TComputers& computers, std::string& errorText, IMessages& messages);
