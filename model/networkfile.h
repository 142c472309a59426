#pragma once

#include "model/computer.h"
#include "model/messages.h"

#include <stdexcept>
#include <string>

/// An input/output failure while reading a description file; the message names the
/// file and the system's reason.
class NetworkFileError : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

/// Reads a network description file (".nwd") into title, DNS server address and host
/// list. The first data error is shown in a "Data error" box through messages and left
/// in errorText; errorText is empty when the file was accepted.
/// Throws NetworkFileError on input/output failures.
void ReadNetworkFile(const std::string& fileName, std::string& title, std::string& dnsServer,
                     TComputers& computers, std::string& errorText, IMessages& messages);
