#include "cli/networksource.h"

#include "model/addresslist.h"
#include "model/networkfile.h"

#include <cerrno>
#include <cstring>

namespace {

// Reads all of input, or one byte more than a description file may hold: input that never
// ends (yes | lanterix-check -) is refused, not read until the memory runs out.
std::string ReadWhole(std::FILE* input) {
  std::string bytes;
  char chunk[64 * 1024];
  std::size_t got;
  while (bytes.size() <= kMaxNetworkFileBytes &&
         (got = std::fread(chunk, 1, sizeof chunk, input)) > 0)
    bytes.append(chunk, got);
  if (std::ferror(input))
    throw NetworkSourceError(std::string("cannot read ") + kStandardInputName + ": " +
                             std::strerror(errno != 0 ? errno : EIO));
  return bytes;
}

std::optional<NetworkDescription> FromAddresses(const std::vector<std::string>& addresses,
                                                const CheckOptions& options) {
  const std::string dnsServer = options.dnsServer.value_or("");
  return NetworkDescription{{}, dnsServer, HostsOfAddresses(addresses, dnsServer)};
}

std::optional<NetworkDescription> FromDescription(const std::string& bytes,
                                                  const CheckOptions& options,
                                                  IMessages& messages) {
  NetworkDescription network;
  std::string dataError;
  ReadNetworkText(bytes, kStandardInputName, network.title, network.dnsServer, network.hosts,
                  dataError, messages);
  if (!dataError.empty()) return std::nullopt;
  if (options.dnsServer)
    throw NetworkSourceError(std::string("--dns is for addresses; the description file on ") +
                             kStandardInputName + " names its DNS server itself");
  return network;
}

std::optional<NetworkDescription> FromStandardInput(const CheckOptions& options,
                                                    IMessages& messages, std::FILE* input) {
  const std::string bytes = ReadWhole(input);
  // The reader of description files refuses what is too large for either.
  if (bytes.size() > kMaxNetworkFileBytes || !IsAddressList(bytes))
    return FromDescription(bytes, options, messages);
  std::vector<std::string> addresses;
  std::optional<DataError> error = ReadAddressList(bytes, addresses);
  if (!error && addresses.size() > kMaxNetworkFileHosts)
    error = DataError{0, 0, "more than 1,000,000 addresses", {}};
  if (error) {
    messages.ShowWithDetails(MessageKind::Error, "Data error", error->problem,
                             DescribeDataError(kStandardInputName, *error));
    return std::nullopt;
  }
  return FromAddresses(addresses, options);
}

}  // namespace

std::optional<NetworkDescription> LoadNetwork(const CheckOptions& options, IMessages& messages,
                                              std::FILE* input) {
  if (!options.addresses.empty()) return FromAddresses(options.addresses, options);
  if (options.file == "-") return FromStandardInput(options, messages, input);
  NetworkDescription network;
  std::string dataError;
  try {
    ReadNetworkFile(options.file, network.title, network.dnsServer, network.hosts, dataError,
                    messages);
  } catch (const NetworkFileError& error) {
    throw NetworkSourceError(error.what());
  }
  if (!dataError.empty()) return std::nullopt;
  return network;
}
