#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <random>
#include <string>
#include <system_error>
#include <thread>

/// A test that may make a fresh folder under the system's temporary folder and change
/// the working directory; both are undone afterwards.
class WorkingFolderTest : public testing::Test {
protected:
  /// A fresh, empty folder named name inside a fresh folder of its own.
  std::filesystem::path MakeFreshFolder(const std::filesystem::path& name) {
    root_ = std::filesystem::temp_directory_path() /
            ("lanterix-test-" + std::to_string(std::random_device{}()));
    std::filesystem::create_directories(root_ / name);
    return root_ / name;
  }
  /// Makes folder the working directory.
  void Enter(const std::filesystem::path& folder) {
    if (previous_.empty()) previous_ = std::filesystem::current_path();
    std::filesystem::current_path(folder);
  }
  void TearDown() override {
    if (!previous_.empty()) std::filesystem::current_path(previous_);
    if (root_.empty()) return;
    // On Windows a process that has just ended may hold the folder for a moment longer.
    std::error_code error;
    for (int attempt = 0; attempt < 100; ++attempt) {
      std::filesystem::remove_all(root_, error);
      if (!error) return;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ADD_FAILURE() << "cannot remove " << root_ << ": " << error.message();
  }

private:
  std::filesystem::path root_;
  std::filesystem::path previous_;
};
