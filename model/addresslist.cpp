#include "model/addresslist.h"

#include "model/ipaddress.h"
#include "model/text.h"

#include <algorithm>

namespace {

bool IsSkipped(std::string_view line) {
  const std::string_view text = Trim(line);
  return text.empty() || text.front() == '#';
}

}  // namespace

bool IsAddressList(std::string_view text) {
  bool list = false;
  bool decided = false;
  ForEachLine(text, [&](std::string_view line) {
    if (decided || IsSkipped(line)) return;
    decided = true;
    list = IsValidIPAddress(Trim(line));
  });
  return list;
}

std::optional<DataError> ReadAddressList(std::string_view text,
                                         std::vector<std::string>& addresses) {
  addresses.clear();
  std::optional<DataError> error;
  std::size_t lineNumber = 0;
  ForEachLine(text, [&](std::string_view line) {
    ++lineNumber;
    if (error || IsSkipped(line)) return;
    if (IsValidIPAddress(Trim(line))) {
      addresses.emplace_back(Trim(line));
    } else {
      error = AddressLineError(line, lineNumber);
    }
  });
  if (error) addresses.clear();
  return error;
}

TComputers HostsOfAddresses(const std::vector<std::string>& addresses,
                            const std::string& dnsServer) {
  TComputers hosts;
  hosts.reserve(addresses.size() + 1);
  auto add = [&hosts](const std::string& address) {
    TComputer& host = hosts.emplace_back();
    host.IPAddress = address;
    host.Name = address;
    host.State = "unknown";
  };
  for (const std::string& address : addresses) add(address);
  const bool listed = std::find(addresses.begin(), addresses.end(), dnsServer) != addresses.end();
  if (!dnsServer.empty() && !listed) add(dnsServer);
  return hosts;
}
