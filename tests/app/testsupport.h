#pragma once

#include "app/messageboxes.h"
#include "support/recordingmessages.h"
#include "support/waituntil.h"

#include <QApplication>
#include <QFont>

#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

/// Answers every dialog without showing anything and records what would have been shown.
class RecordingBoxes : public MessageBoxes {
public:
  using Box = RecordingMessages::Box;
  void Show(MessageKind kind, const std::string& caption, const std::string& text) override {
    boxes.push_back({kind, caption, text, {}});
  }
  void ShowWithDetails(MessageKind kind, const std::string& caption, const std::string& text,
                       const std::string& details) override {
    boxes.push_back({kind, caption, text, details});
  }
  bool ShowErrorReport(const std::string& text) override {
    errorReports.push_back(text);
    return false;  // OK
  }
  std::optional<std::string> OpenFileName(QWidget*, const std::string& title,
                                          const std::string& folder,
                                          const std::string& filter) override {
    dialogs.push_back({title, folder, filter});
    return fileToOpen;
  }

  std::vector<Box> boxes;
  std::vector<std::string> errorReports;
  std::vector<std::vector<std::string>> dialogs;
  std::optional<std::string> fileToOpen;
};

/// The application's font while the object lives; pixel size 0 keeps the usual font.
class AppFont {
public:
  explicit AppFont(int pixelSize) : saved_(QApplication::font()) {
    if (pixelSize == 0) return;
    QFont font = saved_;
    font.setPixelSize(pixelSize);
    QApplication::setFont(font);
  }
  ~AppFont() { QApplication::setFont(saved_); }
  AppFont(const AppFont&) = delete;
  AppFont& operator=(const AppFont&) = delete;

private:
  QFont saved_;
};

/// A fresh folder, removed afterwards; optionally the working directory meanwhile.
class TempFolder {
public:
  explicit TempFolder(bool enter = false) {
    char pattern[] = "/tmp/lanterix-test-XXXXXX";
    path_ = mkdtemp(pattern);
    if (enter) {
      previous_ = std::filesystem::current_path();
      std::filesystem::current_path(path_);
    }
  }
  ~TempFolder() {
    if (!previous_.empty()) std::filesystem::current_path(previous_);
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  const std::filesystem::path& path() const { return path_; }
  std::string Write(const std::string& name, const std::string& bytes) const {
    const std::filesystem::path file = path_ / name;
    std::ofstream(file, std::ios::binary) << bytes;
    return file.string();
  }

private:
  std::filesystem::path path_;
  std::filesystem::path previous_;
};

/// What a scripted interpreter prints for line: ping answers four times when its address
/// is in present, else times out four times; every other tool prints an empty line.
inline std::string PingOrNothing(const std::string& line, const std::set<std::string>& present) {
  if (line.find("ping.exe") == std::string::npos) return "\r\n";
  const std::string address = line.substr(line.rfind(' ') + 1);
  const std::string reply = present.count(address) ? "Reply from " + address + ": bytes=32 TTL=64"
                                                   : std::string("Request timed out.");
  std::string out = "\r\nPinging " + address + " with 32 bytes of data:\r\n";
  for (int echo = 0; echo < 4; ++echo) out += reply + "\r\n";
  return out;
}

/// The folder that holds the running test program (and, in the build tree, the
/// interpreter and tools beside it).
inline std::filesystem::path ProgramFolder() {
  return std::filesystem::read_symlink("/proc/self/exe").parent_path();
}
