#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

/// A failure to write a file; the message names the file and the system's reason.
class FileWriteError : public std::runtime_error {
public:
  FileWriteError(const std::string& path, const std::string& reason)
      : std::runtime_error("Cannot write " + path + ": " + reason), reason_(reason) {}
  /// The reason alone.
  const std::string& Reason() const { return reason_; }

private:
  std::string reason_;
};

/// Who may read a file that WriteFileAtomically writes.
enum class FileAccess {
  /// A new file gets the permissions the umask leaves of rw-rw-rw- (the same as a shell's
  /// "> path"); a file that existed keeps its permissions.
  AsBefore,
  /// Read and written by its owner only (rw-------), whatever the file had before: for
  /// secrets.
  OwnerOnly,
};

/// Replaces the file path with bytes so that a reader sees either the old file or the
/// whole new one, never a part (as node_exporter's textfile collector needs): the bytes go
/// to a new hidden file in the same folder (created with O_EXCL, so nobody else has it
/// open), are flushed to the disk, and that file is renamed over path. The new file has
/// the permissions that access gives it before it holds a byte. A symbolic link at path is replaced by the file,
/// not followed (the file it pointed to stays as it was; its permissions are kept). After
/// the rename the folder is flushed too. On any failure before the rename the temporary
/// file is removed and FileWriteError thrown; path is then unchanged.
void WriteFileAtomically(const std::string& path, std::string_view bytes,
                         FileAccess access = FileAccess::AsBefore);

/// Throws FileWriteError when WriteFileAtomically(path, ...) could not succeed now: path
/// empty or a folder, its folder missing, not a folder, or not writable. A file is made
/// in the folder and removed again to find out.
void CheckReplaceable(const std::string& path);
