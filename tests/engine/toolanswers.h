#pragma once

// What the Windows tools print, for scripted interpreters (fakeinterpreter.h) to answer
// with.
#include <map>
#include <string>

/// The address a command line ends with: "ping.exe 10.0.0.5" gives "10.0.0.5".
inline std::string LastArgument(const std::string& line) {
  return line.substr(line.rfind(' ') + 1);
}

/// ping's output for address: four replies, or four requests that timed out.
inline std::string PingAnswer(const std::string& address, bool replies) {
  std::string out = "\r\nPinging " + address + " with 32 bytes of data:\r\n";
  for (int k = 0; k < 4; ++k)
    out += replies ? "Reply from " + address + ": bytes=32 time<1ms TTL=64\r\n" : "Request timed out.\r\n";
  return out;
}

/// arp -a's output listing macs (address to MAC address).
inline std::string ArpAnswer(const std::map<std::string, std::string>& macs) {
  std::string out = "\r\nInterface: 10.0.0.9 --- 0xb\r\n"
                    "  Internet Address      Physical Address      Type\r\n";
  for (const auto& [ip, mac] : macs) {
    std::string entry = "  " + ip;
    entry.resize(24, ' ');
    out += entry + mac + "     dynamic   \r\n";
  }
  return out;
}
