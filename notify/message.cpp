#include "notify/message.h"

#include "model/escaping.h"
#include "model/valuetext.h"

#include <algorithm>
#include <map>

namespace {

bool Lists(const std::vector<std::string>& hosts, const NoticeChange& change) {
  return std::any_of(hosts.begin(), hosts.end(), [&](const std::string& host) {
    return host == change.address || (!change.name.empty() && host == change.name);
  });
}

std::string ShortName(const NoticeChange& change) {
  return TerminalText(change.name.empty() ? change.address : change.name);
}

std::string FullName(const NoticeChange& change) {
  if (change.kind == "new" && change.name.empty()) {
    // A device the file does not name: its DNS name where the server gave one, and its card.
    std::string details = change.dnsName.empty() ? "" : TerminalText(change.address);
    if (!change.macAddress.empty())
      details += (details.empty() ? "" : ", ") + TerminalText(change.macAddress);
    const std::string& shown = change.dnsName.empty() ? change.address : change.dnsName;
    return TerminalText(shown) + (details.empty() ? "" : " (" + details + ")");
  }
  if (change.name.empty() || change.name == change.address) return TerminalText(change.address);
  return TerminalText(change.name) + " (" + TerminalText(change.address) + ")";
}

std::string JsonOrNull(const std::string& text) { return text.empty() ? "null" : JsonString(text); }

/// Hosts that went in one round together with a host others are reached through.
struct CauseBlock {
  std::vector<const NoticeChange*> causes;
  std::vector<std::string> effects;  ///< addresses
};

/// Everything one network's rounds tell of one host.
struct HostEntry {
  std::vector<const NoticeChange*> changes;
  bool inBlock = false;        ///< listed below a cause
  int causeChanges = 0;        ///< of its changes, those told as a cause's header
};

/// The lines of one network's rounds, and the cause of each change that has one.
class NetworkLines {
public:
  NetworkLines(const std::vector<const NoticeRound*>& rounds, const std::vector<std::string>& via,
               NoticeTime now, std::map<const NoticeChange*, std::string>& causeOf)
      : now_(now) {
    for (const NoticeRound* round : rounds) {
      for (const NoticeChange& change : round->changes) Entry(change.address).changes.push_back(&change);
      FindCauses(*round, via, causeOf);
    }
  }

  std::string Text() const {
    std::string text;
    for (const CauseBlock& block : blocks_) {
      std::string names;
      for (std::size_t n = 0; n < block.causes.size(); ++n)
        names += (n == 0 ? "" : " and ") + ShortName(*block.causes[n]);
      const std::size_t count = block.effects.size();
      text += names + " went, and with " + (block.causes.size() == 1 ? "it " : "them ") +
              std::to_string(count) + (count == 1 ? " host\n" : " hosts\n");
      for (const std::string& address : block.effects) text += "  " + Line(address) + "\n";
    }
    for (const std::string& address : order_) {
      const HostEntry& entry = entries_.at(address);
      if (entry.inBlock || entry.causeChanges == static_cast<int>(entry.changes.size())) continue;
      text += Line(address) + "\n";
    }
    return text;
  }

private:
  HostEntry& Entry(const std::string& address) {
    const auto [at, added] = entries_.try_emplace(address);
    if (added) order_.push_back(address);
    return at->second;
  }

  void FindCauses(const NoticeRound& round, const std::vector<std::string>& via,
                  std::map<const NoticeChange*, std::string>& causeOf) {
    CauseBlock block;
    for (const NoticeChange& change : round.changes) {
      if (change.kind != kWentKind) continue;
      const bool cause = Lists(via, change) ||
                         (!round.dnsServer.empty() && change.address == round.dnsServer);
      if (cause) {
        block.causes.push_back(&change);
      } else {
        block.effects.push_back(change.address);
      }
    }
    if (block.causes.empty() || block.effects.empty()) return;
    for (const NoticeChange* cause : block.causes) ++entries_.at(cause->address).causeChanges;
    for (const NoticeChange& change : round.changes) {
      if (change.kind != kWentKind ||
          std::find(block.effects.begin(), block.effects.end(), change.address) == block.effects.end())
        continue;
      entries_.at(change.address).inBlock = true;
      causeOf[&change] = block.causes.front()->address;
    }
    blocks_.push_back(std::move(block));
  }

  std::string Line(const std::string& address) const {
    const HostEntry& entry = entries_.at(address);
    std::string line = FullName(*entry.changes.front());
    for (std::size_t n = 0; n < entry.changes.size(); ++n) {
      const NoticeChange& change = *entry.changes[n];
      line += (n == 0 ? " " : ", ") + TerminalText(change.kind) + " at " +
              LocalTimeBeside(change.at, now_);
    }
    return line;
  }

  NoticeTime now_;
  std::map<std::string, HostEntry> entries_;
  std::vector<std::string> order_;
  std::vector<CauseBlock> blocks_;
};

/// "3 went, 1 came": went first, the other kinds in the order they first came up.
std::string Counts(const std::vector<NoticeRound>& rounds) {
  std::vector<std::pair<std::string, int>> counts{{std::string(kWentKind), 0}};
  for (const NoticeRound& round : rounds) {
    for (const NoticeChange& change : round.changes) {
      auto kind = std::find_if(counts.begin(), counts.end(),
                               [&](const auto& count) { return count.first == change.kind; });
      if (kind == counts.end()) kind = counts.insert(counts.end(), {change.kind, 0});
      ++kind->second;
    }
  }
  std::string text;
  for (const auto& [kind, count] : counts) {
    if (count == 0) continue;
    text += (text.empty() ? "" : ", ") + std::to_string(count) + " " + TerminalText(kind);
  }
  return text.empty() ? "Nothing changed" : text;
}

}  // namespace

Message ComposeMessage(const std::vector<NoticeRound>& rounds, const std::vector<std::string>& via,
                       NoticeTime now) {
  // The rounds by network, the networks in the order they first came up.
  std::vector<std::pair<std::string, std::vector<const NoticeRound*>>> networks;
  for (const NoticeRound& round : rounds) {
    if (round.changes.empty()) continue;
    auto network = std::find_if(networks.begin(), networks.end(),
                                [&](const auto& n) { return n.first == round.network; });
    if (network == networks.end()) network = networks.insert(networks.end(), {round.network, {}});
    network->second.push_back(&round);
  }
  Message message;
  std::map<const NoticeChange*, std::string> causeOf;
  std::string titles;
  for (const auto& [title, ofNetwork] : networks) {
    if (!title.empty()) titles += (titles.empty() ? "" : ", ") + TerminalText(title);
    if (networks.size() > 1) message.text += TerminalText(title) + ":\n";
    message.text += NetworkLines(ofNetwork, via, now, causeOf).Text();
  }
  message.title = Counts(rounds) + (titles.empty() ? "" : " on " + titles);

  std::string changes;
  for (const NoticeRound& round : rounds) {
    for (const NoticeChange& change : round.changes) {
      const auto cause = causeOf.find(&change);
      changes += std::string(changes.empty() ? "" : ",") + "\n    {\"network\": " +
                 JsonString(round.network) + ", \"kind\": " + JsonString(change.kind) +
                 ", \"name\": " + JsonOrNull(change.name) +
                 ", \"address\": " + JsonString(change.address) +
                 ", \"at\": " + JsonString(Iso8601Local(change.at)) +
                 ", \"since\": " + JsonString(Iso8601Local(change.since)) +
                 ", \"macAddress\": " + JsonOrNull(change.macAddress) +
                 ", \"dnsName\": " + JsonOrNull(change.dnsName) +
                 ", \"cause\": " + (cause == causeOf.end() ? "null" : JsonString(cause->second)) + "}";
    }
  }
  message.json = "{\n  \"title\": " + JsonString(message.title) + ",\n  \"message\": " +
                 JsonString(message.text) + ",\n  \"changes\": [" + changes +
                 (changes.empty() ? "]\n}\n" : "\n  ]\n}\n");
  return message;
}

Message TestMessage(const std::string& sender) {
  Message message;
  message.title = "Lanterix test message";
  message.text = "A test of this channel from " + TerminalText(sender) +
                 ". Hosts that come and go are told like this.\n";
  message.json = "{\n  \"title\": " + JsonString(message.title) + ",\n  \"message\": " +
                 JsonString(message.text) + ",\n  \"changes\": []\n}\n";
  return message;
}

NoticeRound AnnouncedPart(NoticeRound round, const std::vector<std::string>& hosts) {
  if (hosts.empty()) return round;
  std::erase_if(round.changes, [&](const NoticeChange& change) { return !Lists(hosts, change); });
  return round;
}
