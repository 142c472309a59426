#include "cli/strangernames.h"

#include "cli/strangeroptions.h"

StrangerNamer NamerFor(const StrangerChoices& choices, const std::string& dnsServer) {
  const std::optional<DnsServerAddress> server = DnsServerOf(dnsServer);
  if (!choices.names || !server) return {};
  return [server = *server](const std::vector<std::string>& addresses) {
    return AskReverseNames(server, addresses);
  };
}

std::map<std::string, std::string> AskStrangerNames(const HistoryStore& store,
                                                    const std::string& network,
                                                    const std::vector<Sighting>& sightings,
                                                    const std::vector<std::string>& listed,
                                                    HistoryTime at, const StrangerNamer& nameOf) {
  std::map<std::string, std::string> names;
  if (!nameOf) return names;
  const std::vector<Sighting> toName =
      store.StrangersToName(network, sightings, listed, at - kAskNameAgainAfter);
  if (toName.empty()) return names;
  std::vector<std::string> addresses;
  for (const Sighting& stranger : toName) addresses.push_back(stranger.address);
  const std::vector<ReverseName> answers = nameOf(addresses);
  for (std::size_t n = 0; n < toName.size(); ++n)
    names[toName[n].mac] = n < answers.size() ? answers[n].name : std::string();
  return names;
}

void KeepStrangerNames(HistoryStore& store, const std::string& network,
                       const std::map<std::string, std::string>& names, HistoryTime at) {
  for (const auto& [mac, name] : names) store.NameStranger(network, mac, name, at);
}

void GiveStrangerName(HostChange& change, const std::map<std::string, std::string>& names) {
  const auto named = names.find(change.macAddress);
  if (named != names.end() && !named->second.empty()) change.dnsName = named->second;
}
