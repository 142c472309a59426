#pragma once

// A main window in a fresh working directory that holds recorded tools (the locator
// finds them there first), for whole checks through the real interpreter.
#include "app/mainwindow.h"
#include "testsupport.h"
#include "windowparts.h"

#include <gtest/gtest.h>

#include <cstdlib>

class CheckFixture : public testing::Test {
protected:
  CheckFixture() {
    for (const char* tool : {"ping.exe", "arp.exe", "nslookup.exe"}) PlaceFakeProgram(tool);
    unsetenv("LANTERIX_FAKE_MODE");
    unsetenv("LANTERIX_FAKE_LOG");
    window.FormActivate();
  }
  ~CheckFixture() override {
    unsetenv("LANTERIX_FAKE_MODE");
    unsetenv("LANTERIX_FAKE_LOG");
  }
  /// Puts the recorded tool program into the working directory under name.
  void PlaceFakeProgram(const std::string& name) {
    std::filesystem::create_symlink(LANTERIX_FAKE_TOOL, folder.path() / name);
  }
  void Load(const std::string& text) {
    boxes.fileToOpen = folder.Write("check.nwd", text);
    window.mNetworkNewClick();
  }
  /// Presses Run and waits until the check has ended.
  bool RunCheck(int timeoutMs = 30000) {
    window.btRunClick();
    return WaitUntil([this] { return !window.Engine().IsRunning(); }, timeoutMs);
  }
  std::string Cell(int column, int row) const { return Grid(window).Cell(column, row); }
  bool TranscriptHas(const std::string& text) const {
    return window.Engine().transcript().Text().find(text) != std::string::npos;
  }

  TempFolder folder{true};
  RecordingBoxes boxes;
  TfLanterix window{boxes};
};

/// A description file: title, DNS line, then one host line per address.
inline std::string NetworkText(const std::vector<std::string>& addresses,
                               const std::string& dns = "127.0.0.1") {
  std::string text = "Test network\nDNS=" + dns + "\n";
  for (std::size_t i = 0; i < addresses.size(); ++i) {
    std::string line = "host" + std::to_string(i + 1);
    line.resize(16, ' ');
    text += line + addresses[i] + "\n";
  }
  return text;
}
