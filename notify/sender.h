#pragma once

#include "notify/channel.h"
#include "notify/message.h"

#include <atomic>
#include <chrono>
#include <string>

/// How one try to send a message ended.
struct SendOutcome {
  bool sent = false;
  std::string error;  ///< why not, for people; never holds a secret
};

/// Sends one message to one channel, waiting for the answer. Called from the
/// notifications' own threads, one channel per thread.
class ISender {
public:
  virtual ~ISender() = default;
  virtual SendOutcome Send(const Channel& channel, const Message& message) = 0;
  /// Ends the tries in progress soon (within a second) and refuses further ones: the
  /// program is ending.
  virtual void Stop() {}
};

/// Sends over HTTP and SMTP with libcurl, each try bounded by timeLimit (the connection by
/// a third of it). The desktop channel is left to the program's own desktop notices.
class CurlSender final : public ISender {
public:
  explicit CurlSender(std::chrono::milliseconds timeLimit = std::chrono::seconds(10));
  SendOutcome Send(const Channel& channel, const Message& message) override;
  void Stop() override { stopping_ = true; }

private:
  std::chrono::milliseconds timeLimit_;
  std::atomic<bool> stopping_ = false;
};
