#pragma once

#include "notify/sender.h"

#include <memory>

/// lanterix-check's sender: the desktop channel through the freedesktop notification
/// service on the session bus (where there is one), every other channel through inner.
class DesktopNoticeSender final : public ISender {
public:
  explicit DesktopNoticeSender(std::shared_ptr<ISender> inner);
  SendOutcome Send(const Channel& channel, const Message& message) override;
  void Stop() override { inner_->Stop(); }

private:
  std::shared_ptr<ISender> inner_;
};
