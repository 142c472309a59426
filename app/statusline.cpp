#include "app/statusline.h"

#include <algorithm>
#include <map>

namespace {

constexpr std::size_t kNamedChanges = 3;

std::string Trimmed(const std::string& text) {
  const auto first = text.find_first_not_of(' ');
  if (first == std::string::npos) return {};
  return text.substr(first, text.find_last_not_of(' ') + 1 - first);
}

}  // namespace

std::string ChangesSentence(std::vector<StatusChange> changes) {
  if (changes.empty()) return {};
  std::stable_partition(changes.begin(), changes.end(),
                        [](const StatusChange& change) { return change.what == "went"; });
  // One computer listed with several addresses: its name alone would not say which.
  std::map<std::string, int> uses;
  for (const StatusChange& change : changes) ++uses[change.name];
  std::string sentence;
  const std::size_t named = std::min(changes.size(), kNamedChanges);
  for (std::size_t n = 0; n < named; ++n) {
    const StatusChange& change = changes[n];
    if (n > 0) sentence += "; ";
    sentence += change.name;
    if (uses[change.name] > 1 && !change.address.empty() && change.address != change.name)
      sentence += " (" + change.address + ")";
    sentence += " " + change.what;
  }
  if (changes.size() > named)
    sentence += "; and " + std::to_string(changes.size() - named) + " more";
  return sentence + ".";
}

std::string NewDevicesSentence(const std::vector<StatusDevice>& devices) {
  if (devices.empty()) return {};
  std::string sentence = devices.size() == 1 ? "New device: " : "New devices: ";
  const std::size_t named = std::min(devices.size(), kNamedChanges);
  for (std::size_t n = 0; n < named; ++n) {
    if (n > 0) sentence += ", ";
    sentence += devices[n].address;
    if (!devices[n].maker.empty()) sentence += " (" + devices[n].maker + ")";
  }
  if (devices.size() > named)
    sentence += "; and " + std::to_string(devices.size() - named) + " more";
  return sentence + ".";
}

std::string MovedSentence(const std::vector<StatusChange>& moved) {
  // The address it moved to says which card of a host with several did.
  std::vector<StatusChange> named;
  for (const StatusChange& change : moved) named.push_back({change.name, "", "moved to " + change.address});
  return ChangesSentence(std::move(named));
}

std::string ComposeStatusLine(const StatusLine& line) {
  if (line.checked.empty()) return Trimmed(line.notifications);
  std::string text = line.checked;
  if (!line.unsteady.empty()) text += "; " + line.unsteady;
  if (!line.nextCheckAt.empty()) text += "; next check at " + line.nextCheckAt;
  text += ".";
  for (const std::string& note : line.notes) text += " " + note + ".";
  // The changes, in their order.
  for (const std::string& sentence : {ChangesSentence(line.comingsAndGoings),
                                      NewDevicesSentence(line.newDevices),
                                      MovedSentence(line.moved)}) {
    if (!sentence.empty()) text += " " + sentence;
  }
  return text + line.notifications;
}
