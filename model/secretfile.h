#pragma once

#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

// Secrets (passwords, tokens) never come from the command line, where every local user
// reads them in the process list: they come from a file that only its owner may read, or
// from standard input, and are kept in files of their own that only their owner may read.
// purpose names the secret in messages, e.g. "the SecureOn password".

/// A secret that cannot be read or kept: the message names the purpose, the file (or
/// standard input) and what is wrong.
class SecretFileError : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

/// The source that stands for standard input.
inline constexpr std::string_view kSecretFromStandardInput = "-";

/// The longest secret read, so that a wrong file (or an endless input) is refused.
inline constexpr std::size_t kLongestSecret = 64 * 1024;

/// Reads a secret from source: standard input for "-", else the file at that path, which
/// must be a regular file that neither its group nor others may read. The secret is all
/// of the text without its line breaks at the end (LF or CR LF). Throws SecretFileError
/// for a missing, unreadable or too open file, and for more than kLongestSecret bytes.
std::string ReadSecret(const std::string& source, std::string_view purpose);

/// The same for a file that may not exist yet (a store of kept secrets): none when it
/// does not.
std::optional<std::string> ReadSecretFileIfAny(const std::string& path,
                                               std::string_view purpose);

/// Creates or replaces the file at path with secret, atomically, readable and writable
/// by its owner only from its first byte on (a new file made with O_EXCL at 0600, renamed
/// over path). Throws SecretFileError; path is then as it was.
void WriteSecretFile(const std::string& path, std::string_view secret, std::string_view purpose);
