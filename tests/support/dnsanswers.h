#pragma once

// Crafted DNS answers for the tests of the code that reads them.

#include <cstdint>
#include <initializer_list>
#include <string_view>
#include <vector>

namespace dnstest {

using Bytes = std::vector<std::uint8_t>;

inline Bytes Join(std::initializer_list<Bytes> parts) {
  Bytes all;
  for (const auto& p : parts) all.insert(all.end(), p.begin(), p.end());
  return all;
}

/// A response to the query (BuildPtrQuery's bytes): the query's header and question with
/// the id, the response flags and rcode and the answer count given, then the records.
inline Bytes Response(std::uint16_t id, std::uint8_t rcode, const Bytes& query,
                      std::uint16_t answers, const Bytes& records) {
  Bytes r = query;
  r[0] = static_cast<std::uint8_t>(id >> 8);
  r[1] = static_cast<std::uint8_t>(id);
  r[2] = 0x81;
  r[3] = static_cast<std::uint8_t>(0x80 | rcode);
  r[6] = static_cast<std::uint8_t>(answers >> 8);
  r[7] = static_cast<std::uint8_t>(answers);
  r.insert(r.end(), records.begin(), records.end());
  return r;
}

/// A PTR record whose owner points back at the question (offset 12) and whose target is
/// the name given in wire form (labels, each after its length, ending with 0).
inline Bytes PtrRecord(const Bytes& target) {
  Bytes record = {0xc0, 12, 0, 12, 0, 1, 0, 0, 0, 60,
                  static_cast<std::uint8_t>(target.size() >> 8),
                  static_cast<std::uint8_t>(target.size())};
  record.insert(record.end(), target.begin(), target.end());
  return record;
}

/// The wire form of a dotted name.
inline Bytes WireName(std::string_view name) {
  Bytes wire;
  while (!name.empty()) {
    const std::size_t dot = name.find('.');
    const std::string_view label = name.substr(0, dot);
    wire.push_back(static_cast<std::uint8_t>(label.size()));
    wire.insert(wire.end(), label.begin(), label.end());
    name = dot == std::string_view::npos ? std::string_view{} : name.substr(dot + 1);
  }
  wire.push_back(0);
  return wire;
}

}  // namespace dnstest
