#pragma once

#include <string>
#include <vector>

/// One computer of the network description, in file order.
struct TComputer {
  std::string IPAddress;
  std::string MACAddress;
  std::string Name;
  std::string DNSName;
  std::string Description;
  std::string State;
};

using TComputers = std::vector<TComputer>;
