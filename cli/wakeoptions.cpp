#include "cli/wakeoptions.h"

#include "wake/magicpacket.h"

#include <charconv>

namespace {

constexpr long kLongestWait = 24 * 60 * 60;

/// Digits only, within [lowest, highest].
std::optional<long> NumberWithin(std::string_view text, long lowest, long highest) {
  long value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || text.front() == '-' || error != std::errc() ||
      end != text.data() + text.size() || value < lowest || value > highest) {
    return std::nullopt;
  }
  return value;
}

std::string ReadHosts(std::string_view list, std::vector<std::string>& hosts) {
  for (std::size_t start = 0; start <= list.size();) {
    const std::size_t comma = std::min(list.find(',', start), list.size());
    const std::string_view host = list.substr(start, comma - start);
    if (host.empty())
      return "--wake takes names or addresses separated by commas, not '" + std::string(list) +
             "'";
    hosts.emplace_back(host);
    start = comma + 1;
  }
  return {};
}

}  // namespace

std::string ReadWakeOption(int code, std::string_view value, WakeChoice& choice) {
  switch (code) {
    case kWakeOption:
      return ReadHosts(value, choice.hosts);
    case kWaitOption:
      if (const auto seconds = NumberWithin(value, 0, kLongestWait)) {
        choice.wait = std::chrono::seconds(*seconds);
        return {};
      }
      return "--wait takes a whole number of seconds from 0 to " + std::to_string(kLongestWait) +
             ", not '" + std::string(value) + "'";
    case kPortOption:
      if (const auto port = NumberWithin(value, 1, 65535)) {
        choice.port = static_cast<std::uint16_t>(*port);
        return {};
      }
      return "--port takes a port number from 1 to 65535, not '" + std::string(value) + "'";
    case kPasswordOption: {
      if (value.empty()) {  // no password, and none from the history either
        choice.password = std::string();
        return {};
      }
      const BytesOrError password = ParseSecureOnPassword(value);
      if (!password.error.empty()) return "--password: " + password.error;
      choice.password = std::string(value);
      return {};
    }
    default:
      return "unknown option";
  }
}

std::string WakeChoiceError(const WakeChoice& choice, const char* checkOnlyOption) {
  if (choice.hosts.empty()) {
    const char* companion = choice.wait       ? "--wait"
                            : choice.port     ? "--port"
                            : choice.password ? "--password"
                                              : nullptr;
    if (companion) return std::string(companion) + " goes with --wake only";
    return {};
  }
  if (checkOnlyOption) return std::string("--wake does not go with ") + checkOnlyOption;
  return {};
}

std::string WakeOptionsUsage() {
  return R"(      --wake=HOST[,HOST...]
                          wake these hosts of FILE (names or addresses) by
                          Wake-on-LAN, with the MAC address the history remembers,
                          then check each every 2 s until it answers
      --wait=SECONDS      with --wake: how long to wait for an answer (default
                          120); 0 sends the packets and returns at once
      --port=N            with --wake: the UDP port of the magic packets (default
                          9; some cards want 7)
      --password=xx-xx-xx-xx-xx-xx
                          with --wake: the cards' SecureOn password (4 or 6 bytes);
                          with --history it is remembered for those cards, and
                          --password= (empty) sends none and forgets it
)";
}

std::string WakeExitStatusUsage() {
  return R"(With --wake:
  0  every host woke (with --wait=0: the packets were sent)
  1  some host did not answer in time
  2  trouble as above, or a host whose MAC address is not known
)";
}
