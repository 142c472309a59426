#pragma once

#include "cli/options.h"
#include "model/computer.h"
#include "model/messages.h"

#include <cstdio>
#include <optional>
#include <stdexcept>
#include <string>

/// A loaded description file, or the hosts of addresses given instead.
struct NetworkDescription {
  std::string title;
  std::string dnsServer;  ///< empty for addresses given without --dns
  TComputers hosts;
};

/// Standard input or a description file could not be read; the message says which and why.
class NetworkSourceError : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

/// What standard input is called in messages.
inline constexpr const char* kStandardInputName = "standard input";

/// The network the command line names: the addresses it gives, the description file, or
/// standard input ("-": a list of addresses, or a description file). A data error is
/// reported through messages (a "Data error" box with its details) and gives nullopt.
/// Throws NetworkSourceError when a file or the input cannot be read.
std::optional<NetworkDescription> LoadNetwork(const CheckOptions& options, IMessages& messages,
                                              std::FILE* input = stdin);
