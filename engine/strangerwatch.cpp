#include "engine/strangerwatch.h"

#include "engine/linkevidence.h"
#include "model/ipaddress.h"
#include "strangers/linklistener_linux.h"
#include "strangers/linkneighbours_linux.h"

#include <algorithm>
#include <map>
#include <memory>

SightingSources SystemSightings() {
  SightingSources sources;
  sources.neighbours = ReadNeighbourSightings;
  sources.listen = [](std::string& why) -> std::function<std::vector<Sighting>()> {
    std::shared_ptr<LinkListener> listener = LinkListener::Start(why);
    if (!listener) return {};
    return [listener] { return listener->Take(); };
  };
  return sources;
}

StrangerWatch::StrangerWatch(bool listen, SightingSources sources, QObject* parent)
    : QObject(parent), sources_(std::move(sources)) {
  if (!listen) return;
  take_ = sources_.listen(whyNotListening_);
  if (!take_) return;
  whyNotListening_.clear();
  // Often enough that a device is announced within seconds of its first packet.
  listening_.setInterval(std::chrono::seconds(1));
  connect(&listening_, &QTimer::timeout, this, &StrangerWatch::Listen);
  listening_.start();
}

StrangerWatch::~StrangerWatch() = default;

void StrangerWatch::Listen() {
  std::vector<Sighting> now = take_();
  if (now.empty()) return;
  heard_.insert(heard_.end(), now.begin(), now.end());
  // What waits for a Take stays one entry per device and address, however long it waits.
  heard_ = Tidied(std::move(heard_));
  emit heard();
}

std::vector<Sighting> StrangerWatch::Take(std::chrono::milliseconds within) {
  std::vector<Sighting> seen = std::move(heard_);
  heard_.clear();
  if (take_) {
    const std::vector<Sighting> now = take_();
    seen.insert(seen.end(), now.begin(), now.end());
  }
  if (within.count() > 0) {
    if (auto table = sources_.neighbours(within)) seen.insert(seen.end(), table->begin(), table->end());
  }
  return Tidied(std::move(seen));
}

namespace {

// The file's addresses as ping reaches them, in the form the sightings give.
std::vector<std::string> ListedAddresses(const TComputers& hosts) {
  std::vector<std::string> listed;
  for (const TComputer& host : hosts) {
    if (const auto target = PingTarget(host.IPAddress)) listed.push_back(IPAddressText(*target));
  }
  return listed;
}

// The names of the strangers among sightings that the history says to ask for at `at`,
// asked now, by MAC address (empty: no answer). listed: the file's addresses in the
// sightings' form.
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

}  // namespace

std::vector<std::string> StrangerAddressesToName(const HistoryStore& store,
                                                 const std::string& network,
                                                 const std::vector<Sighting>& sightings,
                                                 const TComputers& hosts, HistoryTime at) {
  std::vector<std::string> addresses;
  for (const Sighting& stranger : store.StrangersToName(network, sightings, ListedAddresses(hosts),
                                                        at - kAskNameAgainAfter))
    addresses.push_back(stranger.address);
  return addresses;
}

StrangerNamer AnsweredNamer(std::vector<std::string> addresses, std::vector<ReverseName> answers) {
  return [addresses = std::move(addresses),
          answers = std::move(answers)](const std::vector<std::string>& asked) {
    std::vector<ReverseName> given;
    for (const std::string& address : asked) {
      const auto at = std::find(addresses.begin(), addresses.end(), address);
      const auto n = static_cast<std::size_t>(at - addresses.begin());
      given.push_back(n < answers.size() ? answers[n] : ReverseName{});
    }
    return given;
  };
}

std::vector<HostChange> RecordStrangerSightings(HistoryStore& store, const std::string& network,
                                                const std::vector<Sighting>& sightings,
                                                const TComputers& hosts, HistoryTime at,
                                                const StrangerRules& rules,
                                                const CardMaker& makerOf,
                                                const OutboxLetters& letters,
                                                const StrangerNamer& nameOf) {
  const std::vector<std::string> listed = ListedAddresses(hosts);
  const std::map<std::string, std::string> names =
      AskStrangerNames(store, network, sightings, listed, at, nameOf);
  const auto described = [&makerOf, &names](std::vector<HostChange>& changes) {
    for (HostChange& change : changes) {
      if (makerOf) change.maker = makerOf(change.macAddress).value_or("");
      const auto named = names.find(change.macAddress);
      if (named != names.end() && !named->second.empty()) change.dnsName = named->second;
    }
  };
  // The messages name each new device's maker and DNS name, as the lines do.
  OutboxLetters describedLetters;
  if (letters) {
    describedLetters = [&letters, &described](const std::vector<HostChange>& changes) {
      std::vector<HostChange> named = changes;
      described(named);
      return letters(named);
    };
  }
  std::vector<HostChange> changes =
      store.RecordSightings(network, sightings, listed, at, rules, describedLetters);
  store.NameStrangers(network, names, at);
  described(changes);
  return changes;
}

std::string StrangerAddressesText(const StrangerMemory& device) {
  std::string addresses;
  for (const std::string& address : device.addresses)
    addresses += (addresses.empty() ? "" : " ") + address;
  return addresses;
}
