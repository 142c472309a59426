#include "cli/strangernames.h"

#include "cli/strangeroptions.h"

StrangerNamer NamerFor(const StrangerChoices& choices, const std::string& dnsServer) {
  const std::optional<DnsServerAddress> server = DnsServerOf(dnsServer);
  if (!choices.names || !server) return {};
  return [server = *server](const std::vector<std::string>& addresses) {
    return AskReverseNames(server, addresses);
  };
}
