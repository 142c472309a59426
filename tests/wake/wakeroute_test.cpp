// Which interfaces and broadcast addresses a magic packet for a host goes to, chosen from
// a table of interfaces as the system would list them.
#include "model/ipaddress.h"
#include "wake/wakeroute.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <ostream>

// GoogleTest finds it beside the type: failures show routes as addresses.
void PrintTo(const BroadcastRoute& route, std::ostream* out) {
  *out << route.interfaceName << " " << IPAddressText(route.bindAddress) << " -> "
       << IPAddressText(route.destination);
}

namespace {

/// Any dotted address, the network's and broadcast ones too (which hosts cannot have).
std::uint32_t A(const char* text) {
  unsigned a = 0, b = 0, c = 0, d = 0;
  EXPECT_EQ(std::sscanf(text, "%u.%u.%u.%u", &a, &b, &c, &d), 4) << text;
  return a << 24 | b << 16 | c << 8 | d;
}

std::uint32_t Mask(int prefix) { return prefix == 0 ? 0 : ~0u << (32 - prefix); }

NetworkInterface Lan(const char* name, const char* address, int prefix,
                     const char* broadcast = "") {
  NetworkInterface nic{name, A(address), Mask(prefix), 0, true, false, false, true};
  if (*broadcast != '\0') nic.broadcast = A(broadcast);
  return nic;
}

NetworkInterface Down(NetworkInterface nic) {
  nic.up = false;
  return nic;
}

/// A VPN's tunnel as Linux shows it: point-to-point, no broadcast.
NetworkInterface Tunnel(const char* name, const char* address, int prefix) {
  return {name, A(address), Mask(prefix), 0, true, false, true, false};
}

const std::vector<NetworkInterface> kMachine = {
    {"lo", A("127.0.0.1"), Mask(8), 0, true, true, false, false},
    Lan("eth0", "192.168.1.10", 24, "192.168.1.255"),
    Lan("eth0", "192.168.1.11", 24, "192.168.1.255"),  // a second address, same subnet
    Lan("eth1", "10.77.2.10", 24, "10.77.2.10"),       // Linux's way of saying "none set"
    Tunnel("tun0", "10.77.2.17", 28),                  // holds 10.77.2.16 to .31
    Lan("eth2", "10.0.0.5", 8, "10.255.255.255"),
    Down(Lan("wlan0", "172.16.0.5", 16, "172.16.255.255")),
    Lan("link31", "100.64.0.0", 31),
    Lan("cloud0", "203.0.113.7", 32),
};

struct Case {
  const char* host;
  bool fallback;
  std::vector<BroadcastRoute> routes;
};

const BroadcastRoute kEveryLink[] = {
    {"eth0", A("192.168.1.10"), A("255.255.255.255")},
    {"eth1", A("10.77.2.10"), A("255.255.255.255")},
    {"eth2", A("10.0.0.5"), A("255.255.255.255")},
    {"link31", A("100.64.0.0"), A("255.255.255.255")},
    {"cloud0", A("203.0.113.7"), A("255.255.255.255")},
};

TEST(ChooseWakeRoutes, FromATableOfInterfaces) {
  const std::vector<BroadcastRoute> everyLink(std::begin(kEveryLink), std::end(kEveryLink));
  const Case cases[] = {
      // The subnet's own broadcast, from the first of two addresses on it.
      {"192.168.1.20", false, {{"eth0", A("192.168.1.10"), A("192.168.1.255")}}},
      // The /24 wins over the wider /8; the tunnel's /28 holds the host too but is no link.
      {"10.77.2.20", false, {{"eth1", A("10.77.2.10"), A("10.77.2.255")}}},
      {"10.1.2.3", false, {{"eth2", A("10.0.0.5"), A("10.255.255.255")}}},
      // A /31 link has no broadcast address of its own.
      {"100.64.0.1", false, {{"link31", A("100.64.0.0"), A("255.255.255.255")}}},
      // Held only by an interface that is down, by a /32, or by nothing: every link,
      // each interface once, never the loopback, the tunnel or one that is down.
      {"172.16.0.9", true, everyLink},
      {"203.0.113.7", true, everyLink},
      {"198.51.100.9", true, everyLink},
  };
  for (const Case& c : cases) {
    const WakeRoutes chosen = ChooseWakeRoutes(A(c.host), kMachine);
    EXPECT_EQ(chosen.fallback, c.fallback) << c.host;
    EXPECT_EQ(chosen.routes, c.routes) << c.host;
  }
}

TEST(ChooseWakeRoutes, EveryInterfaceOnTheHostsSubnet) {
  // A bridge for virtual machines on the same subnet as the card: the packet may leave by
  // either, so it goes out of both.
  // Each route names its interface's number: the address alone does not choose it.
  std::vector<NetworkInterface> interfaces = {
      Lan("eth0", "192.168.1.10", 24, "192.168.1.255"),
      Lan("virbr0", "192.168.1.200", 24, "192.168.1.255"),
  };
  interfaces[0].index = 2;
  interfaces[1].index = 5;
  const std::vector<BroadcastRoute> both = {
      {"eth0", A("192.168.1.10"), A("192.168.1.255"), 2},
      {"virbr0", A("192.168.1.200"), A("192.168.1.255"), 5},
  };
  EXPECT_EQ(ChooseWakeRoutes(A("192.168.1.20"), interfaces).routes, both);
}

TEST(ChooseWakeRoutes, NoRouteWhereNothingCanBroadcast) {
  const std::vector<NetworkInterface> interfaces = {
      {"lo", A("127.0.0.1"), Mask(8), 0, true, true, false, false},
      Tunnel("tun0", "10.8.0.2", 24),
      Down(Lan("eth0", "192.168.1.10", 24, "192.168.1.255")),
  };
  const WakeRoutes chosen = ChooseWakeRoutes(A("192.168.1.20"), interfaces);
  EXPECT_TRUE(chosen.fallback);
  EXPECT_TRUE(chosen.routes.empty());
}

}  // namespace
