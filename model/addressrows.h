#pragma once

#include "model/computer.h"

#include <cstddef>
#include <string>
#include <unordered_set>
#include <vector>

/// The rows of hosts to report once each, in file order: the first of every address, as
/// written (a host listed twice is one).
inline std::vector<std::size_t> FirstRowOfEachAddress(const TComputers& hosts) {
  std::vector<std::size_t> rows;
  std::unordered_set<std::string> listed;
  for (std::size_t n = 0; n < hosts.size(); ++n)
    if (listed.insert(hosts[n].IPAddress).second) rows.push_back(n);
  return rows;
}
