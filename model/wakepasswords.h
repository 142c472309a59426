#pragma once

#include <map>
#include <optional>
#include <string>

/// The SecureOn passwords kept for network cards, by MAC address, in a secret file of
/// their own (model/secretfile: only its owner may read it), one card a line:
/// "00:11:22:33:44:55 c0-ff-ee-42". Never in the history itself, which others may read.
/// Failures throw SecretFileError naming the file.
class WakePasswordFile {
public:
  explicit WakePasswordFile(std::string path) : path_(std::move(path)) {}

  const std::string& Path() const { return path_; }

  /// The password kept for the card with this MAC address (dashes or colons, either
  /// case); none when none is, or the file does not exist.
  std::optional<std::string> Of(const std::string& macAddress) const;
  /// Keeps each card's password (an empty one forgets it), replacing the file whole; the
  /// changes of programs keeping passwords at the same moment are made one after the other
  /// (a lock of the file beside it named as it is followed by ".lock").
  void Keep(const std::map<std::string, std::string>& passwords);
  void Keep(const std::string& macAddress, const std::string& password) {
    Keep({{macAddress, password}});
  }

private:
  /// By the colon form of the card's address.
  std::map<std::string, std::string> Read() const;

  std::string path_;
};

/// Where the passwords of the history at historyPath are kept: beside it, its name
/// followed by ".wake-passwords".
std::string WakePasswordFileOf(const std::string& historyPath);
