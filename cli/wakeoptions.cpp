#include "cli/wakeoptions.h"

#include "model/secretfile.h"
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
    case kPasswordOption:
      return "--password: a password on the command line is seen by every user of this "
             "machine; give it in a file that only you may read (--password-file=FILE), or "
             "on standard input (--password-file=-)";
    case kPasswordFileOption:
      if (value.empty()) return "--password-file takes a file name or -, not ''";
      choice.passwordFile = std::string(value);
      return {};
    case kNoPasswordOption:
      choice.noPassword = true;
      return {};
    default:
      return "unknown option";
  }
}

std::string ReadWakePassword(WakeChoice& choice) {
  if (choice.noPassword) {
    choice.password = std::string();
    return {};
  }
  if (!choice.passwordFile) return {};
  std::string password;
  try {
    password = ReadSecret(*choice.passwordFile, "the SecureOn password");
  } catch (const SecretFileError& error) {
    return error.what();
  }
  const BytesOrError checked = ParseSecureOnPassword(password);
  if (password.empty()) {
    return "--password-file: " + *choice.passwordFile +
           " holds no password (--no-password sends none)";
  }
  // The password itself is no part of the message: it may be close to a right one.
  if (!checked.error.empty()) {
    return "--password-file: " + *choice.passwordFile +
           " holds no SecureOn password: write four or six pairs of hex digits, such as "
           "01-23-45-67-89-ab";
  }
  choice.password = std::move(password);
  return {};
}

std::string WakeChoiceError(const WakeChoice& choice, const char* checkOnlyOption) {
  if (choice.hosts.empty()) {
    const char* companion = choice.wait           ? "--wait"
                            : choice.port         ? "--port"
                            : choice.passwordFile ? "--password-file"
                            : choice.noPassword   ? "--no-password"
                                                  : nullptr;
    if (companion) return std::string(companion) + " goes with --wake only";
    return {};
  }
  if (choice.passwordFile && choice.noPassword)
    return "--password-file and --no-password: one or the other";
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
      --password-file=FILE
                          with --wake: read the cards' SecureOn password
                          (xx-xx-xx-xx or xx-xx-xx-xx-xx-xx) from FILE, which only
                          its owner may read, or from standard input for -; never
                          on the command line. With --history it is kept for those
                          cards, in a file beside the history that only its owner
                          may read
      --no-password       with --wake: send no SecureOn password, and forget the one
                          kept
)";
}

std::string WakeExitStatusUsage() {
  return R"(With --wake:
  0  every host woke (with --wait=0: the packets were sent)
  1  some host did not answer in time
  2  trouble as above, a password file refused, or a host whose MAC address is
     not known
)";
}
