#include "engine/strangerwatch.h"

#include "engine/linkevidence.h"
#include "model/ipaddress.h"
#include "strangers/linklistener_linux.h"
#include "strangers/linkneighbours_linux.h"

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

std::vector<HostChange> RecordStrangerSightings(HistoryStore& store, const std::string& network,
                                                const std::vector<Sighting>& sightings,
                                                const TComputers& hosts, HistoryTime at,
                                                const StrangerRules& rules,
                                                const CardMaker& makerOf,
                                                const OutboxLetters& letters) {
  // The addresses as ping reaches them, in the form the sightings give.
  std::vector<std::string> listed;
  for (const TComputer& host : hosts) {
    if (const auto target = PingTarget(host.IPAddress)) listed.push_back(IPAddressText(*target));
  }
  const auto withMakers = [&makerOf](std::vector<HostChange>& changes) {
    if (!makerOf) return;
    for (HostChange& change : changes) change.maker = makerOf(change.macAddress).value_or("");
  };
  // The messages name each new device's maker, as the lines do.
  OutboxLetters lettersWithMakers;
  if (letters) {
    lettersWithMakers = [&letters, &withMakers](const std::vector<HostChange>& changes) {
      std::vector<HostChange> named = changes;
      withMakers(named);
      return letters(named);
    };
  }
  std::vector<HostChange> changes =
      store.RecordSightings(network, sightings, listed, at, rules, lettersWithMakers);
  withMakers(changes);
  return changes;
}

std::string StrangerAddressesText(const StrangerMemory& device) {
  std::string addresses;
  for (const std::string& address : device.addresses)
    addresses += (addresses.empty() ? "" : " ") + address;
  return addresses;
}
