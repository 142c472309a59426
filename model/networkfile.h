#pragma once

#include "model/computer.h"
#include "model/messages.h"

#include <stdexcept>
#include <string>
#include <string_view>

/// An input/output failure while reading a description file; the message names the
/// file and the system's reason.
class NetworkFileError : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

/// Reads a network description file (".nwd") into title, DNS server address and host
/// list. The first data error is shown in a "Data error" box through messages and left
/// in errorText; errorText is empty when the file was accepted. The box's details name the
/// file, the line, the column and the text found (see DescribeDataError).
/// Throws NetworkFileError on input/output failures.
void ReadNetworkFile(const std::string& fileName, std::string& title, std::string& dnsServer,
                     TComputers& computers, std::string& errorText, IMessages& messages);

/// The same for a description file's bytes already read (from standard input, say); name
/// stands for the file in the box's details.
void ReadNetworkText(std::string_view bytes, const std::string& name, std::string& title,
                     std::string& dnsServer, TComputers& computers, std::string& errorText,
                     IMessages& messages);
