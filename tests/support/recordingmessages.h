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
  };
  void Show(MessageKind kind, const std::string& caption, const std::string& text) override {
    boxes.push_back({kind, caption, text});
  }
  std::vector<Box> boxes;
};
