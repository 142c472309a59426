#include "web/basicauth.h"

#include "model/secretfile.h"
#include "model/text.h"

#include <crypt.h>

#include <algorithm>
#include <cctype>
#include <memory>

namespace {

// How many passing headers are remembered: a few users, a few passwords each.
constexpr std::size_t kRememberedHeaders = 64;

bool IsBcrypt(std::string_view hash) {
  return hash.size() == 60 &&
         (hash.starts_with("$2a$") || hash.starts_with("$2b$") || hash.starts_with("$2y$"));
}

// Compares in time that depends on the lengths alone.
bool SameBytes(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  unsigned char difference = 0;
  for (std::size_t i = 0; i < a.size(); ++i)
    difference |= static_cast<unsigned char>(a[i] ^ b[i]);
  return difference == 0;
}

bool PasswordMatches(const std::string& password, const std::string& hash) {
  // crypt_data is large (tens of kilobytes): on the heap, one per call.
  auto data = std::make_unique<crypt_data>();
  const char* result = ::crypt_r(password.c_str(), hash.c_str(), data.get());
  return result != nullptr && result[0] != '*' && SameBytes(result, hash);
}

int Base64Value(char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  return -1;
}

}  // namespace

bool DecodeBase64(std::string_view text, std::string& bytes) {
  bytes.clear();
  if (text.size() % 4 != 0) return false;
  for (std::size_t i = 0; i < text.size(); i += 4) {
    const bool last = i + 4 == text.size();
    int values[4];
    int padding = 0;
    for (int k = 0; k < 4; ++k) {
      const char c = text[i + k];
      if (c == '=' && last && k >= 2 && (padding > 0 || k == 2 || text[i + 3] == '=')) {
        ++padding;
        values[k] = 0;
        continue;
      }
      if (padding > 0 || (values[k] = Base64Value(c)) < 0) return false;
    }
    if (padding == 1 && text[i + 3] != '=') return false;
    const unsigned triple = (values[0] << 18) | (values[1] << 12) | (values[2] << 6) | values[3];
    bytes += static_cast<char>(triple >> 16);
    if (padding < 2) bytes += static_cast<char>((triple >> 8) & 0xFF);
    if (padding < 1) bytes += static_cast<char>(triple & 0xFF);
  }
  return true;
}

std::map<std::string, std::string> ReadWebUsers(const std::string& path) {
  // Read again on SIGHUP: standard input would be empty by then.
  if (path == kSecretFromStandardInput)
    throw WebUsersError("the users must come from a file, not from standard input");
  std::string text;
  try {
    text = ReadSecret(path, "the users of the web server");
  } catch (const SecretFileError& error) {
    throw WebUsersError(error.what());
  }
  std::map<std::string, std::string> users;
  int number = 0;
  std::string trouble;
  ForEachLine(text, [&](std::string_view line) {
    ++number;
    if (!trouble.empty() || line.empty() || line.front() == '#') return;
    const std::size_t colon = line.find(':');
    const std::string where = path + ":" + std::to_string(number) + ": ";
    if (colon == std::string_view::npos || colon == 0) {
      trouble = where + "not NAME:HASH";
      return;
    }
    const std::string_view hash = line.substr(colon + 1);
    if (!IsBcrypt(hash)) {
      trouble = where + "not a bcrypt hash ($2y$..., as htpasswd -B writes it)";
      return;
    }
    users[std::string(line.substr(0, colon))] = std::string(hash);
  });
  if (!trouble.empty()) throw WebUsersError(trouble);
  if (users.empty()) throw WebUsersError(path + ": names no user");
  return users;
}

BasicAuth::BasicAuth(std::map<std::string, std::string> users) : users_(std::move(users)) {}

void BasicAuth::Replace(std::map<std::string, std::string> users) {
  const std::lock_guard lock(mutex_);
  users_ = std::move(users);
  passed_.clear();
}

bool BasicAuth::Allows(std::string_view authorization) {
  constexpr std::string_view kScheme = "Basic ";
  if (authorization.size() <= kScheme.size() ||
      !std::equal(kScheme.begin(), kScheme.end(), authorization.begin(),
                  [](char a, char b) { return std::tolower(a) == std::tolower(b); }))
    return false;
  std::string hash;
  {
    const std::lock_guard lock(mutex_);
    if (passed_.contains(authorization)) return true;
  }
  std::string credentials;
  if (!DecodeBase64(authorization.substr(kScheme.size()), credentials)) return false;
  const std::size_t colon = credentials.find(':');
  if (colon == std::string::npos) return false;
  const std::string name = credentials.substr(0, colon);
  bool known = false;
  {
    const std::lock_guard lock(mutex_);
    const auto user = users_.find(name);
    known = user != users_.end();
    if (users_.empty()) return false;
    // An unknown name is checked against another user's hash all the same, and fails.
    hash = known ? user->second : users_.begin()->second;
  }
  if (!PasswordMatches(credentials.substr(colon + 1), hash) || !known) return false;
  const std::lock_guard lock(mutex_);
  if (passed_.size() >= kRememberedHeaders) passed_.clear();
  passed_.emplace(authorization);
  return true;
}
