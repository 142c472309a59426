#pragma once

// Wakes from the window that send nothing: the waker's checks run through the test's
// scripted interpreters, and each magic packet's card (the six bytes of its MAC address)
// is recorded. This machine's card is on the office's subnet, 10.0.0.0/24, unless the test
// moves it.
#include "app/wakecontroller.h"
#include "engine/fakeinterpreter.h"

#include <chrono>
#include <mutex>
#include <string>
#include <vector>

class FakeWakes {
public:
  FakeWakes(WakeController& wake, FakeInterpreters& fake) {
    using namespace std::chrono_literals;
    wake.Waker().SetProcessFactory([&fake] { return fake.NewProcess(); });
    wake.Waker().SetCheckInterval(20ms);
    wake.SetInterfaces([this] { return std::vector<NetworkInterface>{ourCard}; });
    wake.Waker().SetSender([this](std::uint32_t, std::string_view packet, const WakeOptions&) {
      const std::lock_guard lock(lock_);
      cards_.push_back(std::string(packet.substr(6, 6)));
      WakeResult result;
      result.routes.routes = {{"eth0", 0x0A000063, 0x0A0000FF}};
      result.datagramsSent = 3;
      return result;
    });
  }

  /// The cards woken so far.
  std::vector<std::string> Cards() {
    const std::lock_guard lock(lock_);
    return cards_;
  }

  NetworkInterface ourCard{"eth0", 0x0A000063, 0xFFFFFF00, 0x0A0000FF, true, false, false, true};

private:
  std::mutex lock_;
  std::vector<std::string> cards_;
};
