#include "cli/descriptionfile.h"

#include "model/networkfile.h"
#include "model/utf8path.h"

#include <algorithm>

namespace {

/// Keeps the text of the reader's "Data error" box, the only box it shows.
class DataErrorText final : public IMessages {
public:
  void Show(MessageKind, const std::string&, const std::string& message) override {
    text = message;
  }
  std::string text;
};

bool SameHost(const TComputer& a, const TComputer& b) {
  return a.Name == b.Name && a.IPAddress == b.IPAddress && a.Description == b.Description;
}

}  // namespace

bool NetworkDescription::operator==(const NetworkDescription& other) const {
  return title == other.title && dnsServer == other.dnsServer &&
         std::equal(hosts.begin(), hosts.end(), other.hosts.begin(), other.hosts.end(), SameHost);
}

std::optional<NetworkDescription> DescriptionFile::Read(std::string& error) {
  // Looked at before reading: a change made while it is read shows at the next look.
  seen_ = Look();
  NetworkDescription network;
  DataErrorText dataError;
  std::string errorText;
  try {
    ReadNetworkFile(path_, network.title, network.dnsServer, network.hosts, errorText, dataError);
  } catch (const NetworkFileError& failure) {
    error = failure.what();
    return std::nullopt;
  }
  if (!errorText.empty()) {
    error = path_ + ": " + dataError.text;
    return std::nullopt;
  }
  if (network.hosts.empty()) {
    error = path_ + ": lists no hosts";
    return std::nullopt;
  }
  return network;
}

bool DescriptionFile::Changed() {
  const Stamp now = Look();
  const bool changed = !(now == seen_);
  seen_ = now;
  return changed;
}

DescriptionFile::Stamp DescriptionFile::Look() const {
  const std::filesystem::path path = PathFromUtf8(path_);
  std::error_code ec;
  Stamp stamp;
  stamp.modified = std::filesystem::last_write_time(path, ec);
  if (ec) return {};
  stamp.size = std::filesystem::file_size(path, ec);
  if (ec) stamp.size = 0;  // a pipe has none
  stamp.exists = true;
  return stamp;
}
