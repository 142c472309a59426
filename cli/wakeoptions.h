#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

/// What lanterix-check's command line asks of waking hosts (--wake and its companions).
struct WakeChoice {
  std::vector<std::string> hosts;  ///< --wake: names or addresses of the file, as given
  std::optional<std::chrono::seconds> wait;  ///< --wait; unset: 120 s
  std::optional<std::uint16_t> port;         ///< --port; unset: 9
  /// --password-file: where the SecureOn password is read from ("-": standard input)
  std::optional<std::string> passwordFile;
  bool noPassword = false;  ///< --no-password: send none, and forget the one kept
  /// The password to send, once read and checked (ReadWakePassword); empty: none at all;
  /// unset: the one kept for the card.
  std::optional<std::string> password;
};

/// getopt's codes of the long options --wake, --wait, --port and --password.
enum WakeOptionCode : int {
  kWakeOption = 1100,
  kWaitOption,
  kPortOption,
  kPasswordOption,  ///< refused: a password on the command line is everyone's
  kPasswordFileOption,
  kNoPasswordOption,
};

/// Reads the value of the option with code into choice; returns the usage error, or
/// nothing when the value is good.
std::string ReadWakeOption(int code, std::string_view value, WakeChoice& choice);

/// Reads the SecureOn password of --password-file into choice.password (--no-password:
/// an empty one) and checks it; returns what is wrong (the file, or the password), or an
/// empty text.
std::string ReadWakePassword(WakeChoice& choice);

/// The usage error of a whole command line as far as waking goes: --wait, --port,
/// --password-file or --no-password without --wake, both of the last two, or --wake with checkOnlyOption (an option of checks only,
/// such as "--watch"; nullptr for none). Empty when there is none.
std::string WakeChoiceError(const WakeChoice& choice, const char* checkOnlyOption);

/// The lines of --help on these options, and on the exit statuses of --wake.
std::string WakeOptionsUsage();
std::string WakeExitStatusUsage();
