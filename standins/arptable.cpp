#include "standins/arptable.h"

#include "standins/inetaddr.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <map>
#include <sstream>

namespace standin {

namespace {

std::string PadRight(std::string text, std::size_t width) {
  if (text.size() < width) text.append(width - text.size(), ' ');
  return text;
}

// "AA:bb:00:..." as "aa-bb-00-...", or empty when it is not a MAC address or all zeros.
std::string WindowsMac(std::string_view mac) {
  std::string out;
  bool nonZero = false;
  for (const char c : mac) {
    if (c == ':') {
      out.push_back('-');
    } else if (std::isxdigit(static_cast<unsigned char>(c))) {
      out.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
      nonZero = nonZero || c != '0';
    } else {
      return {};
    }
  }
  return nonZero ? out : std::string{};
}

}  // namespace

std::vector<ArpEntry> ParseProcNetArp(std::string_view text) {
  std::vector<ArpEntry> entries;
  std::istringstream lines{std::string(text)};
  std::string line;
  while (std::getline(lines, line)) {
    std::istringstream fields(line);
    std::string ip, hwType, flagsText, mac, mask, device;
    if (!(fields >> ip >> hwType >> flagsText >> mac >> mask >> device)) continue;
    const auto address = ParseInetAddress(ip);
    if (!address || !flagsText.starts_with("0x")) continue;  // the title line, among others
    unsigned flags = 0;
    const auto [end, ec] =
        std::from_chars(flagsText.data() + 2, flagsText.data() + flagsText.size(), flags, 16);
    if (ec != std::errc() || end != flagsText.data() + flagsText.size()) continue;
    if (!(flags & 0x2)) continue;  // incomplete or failed
    ArpEntry entry{*address, WindowsMac(mac), (flags & 0x4) != 0, device};
    if (entry.mac.empty()) continue;
    entries.push_back(std::move(entry));
  }
  return entries;
}

std::string FormatArpTable(std::vector<ArpEntry> entries,
                           const std::vector<ArpInterface>& interfaces) {
  if (entries.empty()) return "No ARP Entries Found.\r\n";
  // Interfaces ordered by index; unknown devices last.
  std::map<std::pair<unsigned, std::string>, ArpInterface> groups;
  for (const auto& entry : entries) {
    const auto it = std::find_if(interfaces.begin(), interfaces.end(),
                                 [&](const ArpInterface& i) { return i.device == entry.device; });
    ArpInterface info = it != interfaces.end() ? *it : ArpInterface{entry.device, 0, 0};
    const unsigned order = info.index == 0 ? ~0U : info.index;
    groups.emplace(std::pair{order, entry.device}, info);
  }
  std::stable_sort(entries.begin(), entries.end(),
                   [](const ArpEntry& a, const ArpEntry& b) { return a.address < b.address; });

  std::string text;
  for (const auto& [key, info] : groups) {
    char index[16];
    const auto end = std::to_chars(index, index + sizeof index, info.index, 16).ptr;
    text += "\r\nInterface: " + FormatIPv4(info.address) + " --- 0x" + std::string(index, end) +
            "\r\n  Internet Address      Physical Address      Type\r\n";
    for (const auto& entry : entries) {
      if (entry.device != info.device) continue;
      text += "  " + PadRight(FormatIPv4(entry.address), 20) + "  " + PadRight(entry.mac, 20) +
              "  " + PadRight(entry.permanent ? "static" : "dynamic", 10) + "\r\n";
    }
  }
  return text;
}

}  // namespace standin
