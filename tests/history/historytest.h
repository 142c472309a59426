#pragma once

#include "history/historystore.h"
#include "support/workingfolder.h"

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

/// A test with a fresh folder for history files, and checks a minute apart.
class HistoryTest : public WorkingFolderTest {
public:
  static constexpr const char* kNetwork = "/etc/lanterix/office.nwd";

  /// The start of the n-th minute of the tests' clock.
  static HistoryTime Minute(long long n) {
    return std::chrono::sys_days{std::chrono::year{2024} / 3 / 1} + std::chrono::minutes{n};
  }

  static HistoryTime Day(long long n) { return Minute(n * 24 * 60); }

  /// A check of network that starts at started and takes ten seconds.
  static CheckRecord Check(HistoryTime started, std::vector<HostObservation> hosts,
                           const std::string& network = kNetwork) {
    return {network, started, started + std::chrono::seconds{10}, std::move(hosts)};
  }

  /// A host as a check found it, from one letter: A alive, D dead, U unknown (neither
  /// present), P dead but present (it answered ARP only).
  static HostObservation Seen(const std::string& address, char letter,
                              const std::string& macAddress = "", const std::string& dnsName = "") {
    const char* state = letter == 'A' ? "alive" : letter == 'U' ? "unknown" : "dead";
    return {address, "pc-" + address, state, letter == 'A' || letter == 'P', macAddress, dnsName};
  }

  /// A host alive in a check that answered `replies` of four requests, each in 1 ms.
  static HostObservation Answering(const std::string& address, int replies) {
    HostObservation seen = Seen(address, replies > 0 ? 'A' : 'D');
    seen.replies = PingReplies{4, std::vector<std::int32_t>(static_cast<std::size_t>(replies), 1000)};
    return seen;
  }

protected:
  void SetUp() override { folder_ = MakeFreshFolder("history"); }

  std::string FileNamed(const std::string& name) const { return (folder_ / name).string(); }
  std::string HistoryFile() const { return FileNamed("history.sqlite"); }

  std::filesystem::path folder_;
};
