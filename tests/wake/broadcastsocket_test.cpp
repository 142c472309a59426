// The socket the magic packets leave by, on the loopback only: it opens, sends, and says
// why when it cannot bind.
#include "wake/broadcastsocket.h"

#include <gtest/gtest.h>

#ifdef _WIN32
#include <windows.h>
#endif

namespace {

constexpr std::uint32_t kLoopback = 0x7F000001;  // 127.0.0.1
constexpr std::uint32_t kNotOurs = 0xC0000201;   // 192.0.2.1, a documentation address
constexpr std::uint16_t kDiscardPort = 9;

bool UnderWine() {
#ifdef _WIN32
  const HMODULE ntdll = GetModuleHandleA("ntdll.dll");
  return ntdll != nullptr && GetProcAddress(ntdll, "wine_get_version") != nullptr;
#else
  return false;
#endif
}

TEST(BroadcastSocket, SendsFromTheAddressItIsBoundTo) {
  BroadcastSocket socket(kLoopback);
  EXPECT_EQ(socket.OpenError(), "");
  EXPECT_EQ(socket.SendTo(kLoopback, kDiscardPort, std::string(102, '\xff')), "");
}

TEST(BroadcastSocket, SaysWhyWhereTheAddressIsNotThisMachines) {
  if (UnderWine()) GTEST_SKIP() << "Wine binds a socket to an address of no interface";
  BroadcastSocket socket(kNotOurs);
  EXPECT_EQ(socket.OpenError().rfind("bind: ", 0), 0u) << socket.OpenError();
  EXPECT_GT(socket.OpenError().size(), 8u);
  // Nothing leaves a socket that is not ready; it repeats why.
  EXPECT_EQ(socket.SendTo(kLoopback, kDiscardPort, "x"), socket.OpenError());
}

}  // namespace
