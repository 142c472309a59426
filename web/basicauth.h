#pragma once

#include <map>
#include <mutex>
#include <set>
#include <stdexcept>
#include <string>
#include <string_view>

/// A users file that cannot be used; what() names the file and why, in one line.
class WebUsersError : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

/// The users of HTTP basic authentication and their bcrypt hashes, read from a file of
/// NAME:HASH lines as `htpasswd -B` writes them ("alice:$2y$10$..."); empty lines and
/// lines that begin with # are skipped. The file must be readable by its owner only
/// (the hashes are secrets of a kind: bcrypt makes guessing slow, not impossible).
/// Throws WebUsersError for a file that cannot be read (ReadSecret: others may read it,
/// too large), a line without a colon, or a hash that is not bcrypt's ($2a$, $2b$, $2y$).
std::map<std::string, std::string> ReadWebUsers(const std::string& path);

/// Checks a request's Authorization header against the users. bcrypt is slow by design
/// (tens of milliseconds), so a header that passed once is remembered and passes at once
/// afterwards, and a server calls Allows away from the thread that answers requests.
/// Safe to call from several threads at once.
class BasicAuth final {
public:
  explicit BasicAuth(std::map<std::string, std::string> users);

  /// True when the header is "Basic " and base64 of NAME:PASSWORD of a user whose hash
  /// the password matches. An unknown name costs as much time as a wrong password, so
  /// that the time taken tells no one which names exist.
  bool Allows(std::string_view authorization);
  /// Replaces the users (a users file read again); forgets the headers remembered.
  void Replace(std::map<std::string, std::string> users);

private:
  std::mutex mutex_;
  std::map<std::string, std::string> users_;
  std::set<std::string, std::less<>> passed_;  ///< headers that passed, a few at most
};

/// The bytes that base64 text stands for (RFC 4648, padding required) into bytes; false
/// when the text is not base64.
bool DecodeBase64(std::string_view text, std::string& bytes);
