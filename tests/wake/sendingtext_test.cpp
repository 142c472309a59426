// The message that says where a host's magic packets went.
#include "wake/sendwake.h"

#include <gtest/gtest.h>

namespace {

constexpr std::uint32_t kHost = 0x0A4D0214;     // 10.77.2.20
constexpr std::uint32_t kLimited = 0xFFFFFFFF;  // 255.255.255.255

WakeResult Sent(std::vector<BroadcastRoute> routes, bool fallback) {
  WakeResult result;
  result.routes = {std::move(routes), fallback};
  result.datagramsSent = 3;
  return result;
}

TEST(SendingText, NamesDestinationsPortAndInterfaces) {
  struct Case {
    WakeResult result;
    const char* text;
  };
  const Case cases[] = {
      {Sent({{"lan2", 0x0A4D020A, 0x0A4D02FF}}, false),
       "magic packets sent to 10.77.2.255:9 by lan2"},
      {Sent({{"eth0", 0x0A4D020A, 0x0A4D02FF}, {"virbr0", 0x0A4D02C8, 0x0A4D02FF}}, false),
       "magic packets sent to 10.77.2.255:9 by eth0, virbr0"},
      {Sent({{"lan1", 0x0A4D010A, kLimited}, {"lan2", 0x0A4D020A, kLimited}}, true),
       "magic packets sent to 255.255.255.255:9 by lan1, lan2, as no local subnet holds "
       "10.77.2.20"},
      {Sent({}, true), ""},
  };
  for (const Case& c : cases) EXPECT_EQ(SendingText(kHost, c.result, 9), c.text);
}

}  // namespace
