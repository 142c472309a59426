// arp.exe -a: prints the kernel's IPv4 neighbour table the way the Windows arp -a does,
// grouped by interface.

#include "standins/arptable.h"
#include "standins/io.h"

#include <arpa/inet.h>
#include <fstream>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>
#include <sstream>
#include <string_view>

namespace {

using namespace standin;

std::vector<ArpInterface> Interfaces() {
  std::vector<ArpInterface> interfaces;
  ifaddrs* list = nullptr;
  if (::getifaddrs(&list) != 0) return interfaces;
  for (const ifaddrs* i = list; i != nullptr; i = i->ifa_next) {
    if (i->ifa_addr == nullptr || i->ifa_addr->sa_family != AF_INET) continue;
    bool known = false;
    for (const auto& seen : interfaces) known = known || seen.device == i->ifa_name;
    if (known) continue;  // the first IPv4 address names the interface
    const auto* address = reinterpret_cast<const sockaddr_in*>(i->ifa_addr);
    interfaces.push_back({i->ifa_name, ntohl(address->sin_addr.s_addr), ::if_nametoindex(i->ifa_name)});
  }
  ::freeifaddrs(list);
  return interfaces;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2 || std::string_view(argv[1]) != "-a") {
    Err("Displays the IPv4 neighbour table, as the Windows arp -a does.\r\n\r\n"
        "Usage: arp.exe -a\r\n");
    return 1;
  }
  std::ifstream file("/proc/net/arp");
  if (!file) {
    Err("arp.exe: cannot read /proc/net/arp.\r\n");
    return 1;
  }
  std::ostringstream text;
  text << file.rdbuf();
  Out(FormatArpTable(ParseProcNetArp(text.str()), Interfaces()));
  return 0;
}
