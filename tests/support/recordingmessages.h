#pragma once

#include "model/messages.h"

#include <string>
#include <vector>

/// Records the message boxes that would have been shown, in order.
class RecordingMessages : public IMessages {
public:
  struct Box {
    MessageKind kind;
    std::string caption;
    std::string text;
    std::string details;
  };
  void Show(MessageKind kind, const std::string& caption, const std::string& text) override {
    boxes.push_back({kind, caption, text, {}});
  }
  void ShowWithDetails(MessageKind kind, const std::string& caption, const std::string& text,
                       const std::string& details) override {
    boxes.push_back({kind, caption, text, details});
  }
  std::vector<Box> boxes;
};
