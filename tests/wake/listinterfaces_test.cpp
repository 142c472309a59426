// The system's interface list, on the one interface every machine has: its loopback.
#include "model/ipaddress.h"
#include "wake/networkinterface.h"

#include <gtest/gtest.h>

#include <algorithm>

TEST(ListInterfaces, ShowsTheLoopbackAsItIs) {
  const std::vector<NetworkInterface> interfaces = ListInterfaces();
  const auto loopback = std::find_if(interfaces.begin(), interfaces.end(),
                                     [](const NetworkInterface& nic) { return nic.loopback; });
  ASSERT_NE(loopback, interfaces.end()) << interfaces.size() << " interfaces, none a loopback";
  EXPECT_EQ(IPAddressText(loopback->address), "127.0.0.1");
  EXPECT_EQ(IPAddressText(loopback->netmask), "255.0.0.0");
  EXPECT_TRUE(loopback->up);
  EXPECT_FALSE(loopback->pointToPoint);
}
