#include "vendors/vendors.h"
#include "model/fileclose.h"

#include "vendors/csvreader.h"
#include "model/text.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <system_error>
#include <vector>

namespace {

/// Where Debian's ieee-data keeps the lists: update-ieee-data refreshes them in
/// /var/lib/ieee-data, which otherwise links to the packaged ones in /usr/share.
constexpr std::array<std::string_view, 2> kInstalledFolders = {"/var/lib/ieee-data",
                                                               "/usr/share/ieee-data"};

/// Far above the largest list (about 3 MB): a bigger file is no list, and is not read.
constexpr std::uintmax_t kMaxListBytes = 64 * 1024 * 1024;

constexpr std::uint64_t kBroadcast = 0xffff'ffff'ffff;
constexpr std::uint64_t kGroupBit = std::uint64_t{0x01} << 40;
constexpr std::uint64_t kLocalBit = std::uint64_t{0x02} << 40;

/// The value of a string of hex digits; nothing when it is empty, too long or holds
/// anything else.
std::optional<std::uint64_t> HexValue(std::string_view digits) {
  if (digits.empty() || digits.size() > 12) {
    return std::nullopt;
  }
  std::uint64_t value = 0;
  for (const char c : digits) {
    const int digit = HexDigitValue(c);
    if (digit < 0) {
      return std::nullopt;
    }
    value = value << 4 | static_cast<std::uint64_t>(digit);
  }
  return value;
}

/// The 48-bit value of six two-digit hex octets separated throughout by '-' or by ':'.
std::optional<std::uint64_t> ParseMacAddress(std::string_view text) {
  text = Trim(text);
  if (text.size() != 17 || (text[2] != '-' && text[2] != ':')) {
    return std::nullopt;
  }
  std::string digits;
  for (std::size_t at = 0; at < text.size(); at += 3) {
    if (at > 0 && text[at - 1] != text[2]) {
      return std::nullopt;
    }
    digits.append(text.substr(at, 2));
  }
  return HexValue(digits);
}

/// Prefix length of a registry's blocks; 0 for a registry of no interest.
int PrefixBits(std::string_view registry) {
  if (registry == "MA-L") return 24;
  if (registry == "MA-M") return 28;
  if (registry == "MA-S" || registry == "IAB") return 36;
  return 0;
}

bool HasLineBreak(std::string_view text) {
  return std::any_of(text.begin(), text.end(), [](char c) { return c == '\r' || c == '\n'; });
}

/// The name as one trimmed line: a tab or other control character would break the
/// columns it is shown in.
std::string CleanName(std::string_view name) {
  std::string clean(Trim(name));
  for (char& c : clean) {
    if (static_cast<unsigned char>(c) < 32 || c == 127) {
      c = ' ';
    }
  }
  return clean;
}

/// Reads a whole file into content, whose room is reused from file to file; false when
/// the file cannot be read or is too big for a list.
bool ReadWholeFile(const std::filesystem::path& path, std::string& content) {
  std::error_code ec;
  const std::uintmax_t size = std::filesystem::file_size(path, ec);
  if (ec || size > kMaxListBytes || !std::filesystem::is_regular_file(path, ec)) {
    return false;
  }
  const UniqueFile file(std::fopen(path.string().c_str(), "rb"));
  if (!file) {
    return false;
  }
  // Sized once and reused: touching fresh memory costs about as much as parsing it.
  content.resize(size);
  content.resize(std::fread(content.data(), 1, content.size(), file.get()));
  return !std::ferror(file.get());
}

}  // namespace

VendorDirectory VendorDirectory::Load(const std::filesystem::path& folder) {
  VendorDirectory directory;
  std::string text;
  for (const std::string_view name : kListFiles) {
    if (ReadWholeFile(folder / name, text)) {
      directory.ReadList(text);
    }
  }
  return directory;
}

std::optional<std::filesystem::path> VendorDirectory::InstalledFolder() {
  for (const std::string_view folder : kInstalledFolders) {
    std::error_code ec;
    if (std::filesystem::exists(std::filesystem::path(folder) / kListFiles[0], ec)) {
      return folder;
    }
  }
  return std::nullopt;
}

const VendorDirectory& VendorDirectory::Installed() {
  static const VendorDirectory installed = [] {
    const std::optional<std::filesystem::path> folder = InstalledFolder();
    return folder ? Load(*folder) : VendorDirectory();
  }();
  return installed;
}

std::size_t VendorDirectory::ReadList(std::string_view csvText) {
  const std::size_t before = Size();
  // Room for every line being a block, so nothing is moved while reading: reserved room
  // that stays unused costs no memory pages.
  const auto lines = static_cast<std::size_t>(std::count(csvText.begin(), csvText.end(), '\n'));
  for (Blocks& blocks : blocks_) {
    blocks.sorted.reserve(blocks.sorted.size() + lines + 1);
  }
  names_.reserve(names_.size() + csvText.size());
  CsvReader reader(csvText);
  std::vector<std::string> fields;
  while (reader.Next(fields)) {
    const std::size_t used = std::min<std::size_t>(fields.size(), 3);
    bool spansLines = false;
    for (std::size_t k = 0; k < used; ++k) {
      spansLines = spansLines || HasLineBreak(fields[k]);
    }
    if (spansLines) {
      // A stray quote took the following lines into this record; read them again.
      reader.SkipRestOfRecord();
      continue;
    }
    if (used < 3) {
      continue;
    }
    const int bits = PrefixBits(Trim(fields[0]));
    const std::string_view assignment = Trim(fields[1]);
    const std::optional<std::uint64_t> prefix = HexValue(assignment);
    const std::string name = CleanName(fields[2]);
    if (bits == 0 || assignment.size() * 4 != static_cast<std::size_t>(bits) || !prefix ||
        name.empty() || names_.size() + name.size() > UINT32_MAX) {
      continue;
    }
    for (Blocks& blocks : blocks_) {
      if (blocks.bits == bits) {
        blocks.sorted.push_back({*prefix, static_cast<std::uint32_t>(names_.size()),
                                 static_cast<std::uint32_t>(name.size())});
        names_ += name;
      }
    }
  }
  for (Blocks& blocks : blocks_) {
    // Names are appended in reading order, so of several blocks with one prefix the
    // first read comes first and stays.
    const auto byPrefix = [](const Block& a, const Block& b) {
      return a.prefix != b.prefix ? a.prefix < b.prefix : a.nameOffset < b.nameOffset;
    };
    std::sort(blocks.sorted.begin(), blocks.sorted.end(), byPrefix);
    const auto samePrefix = [](const Block& a, const Block& b) { return a.prefix == b.prefix; };
    blocks.sorted.erase(std::unique(blocks.sorted.begin(), blocks.sorted.end(), samePrefix),
                        blocks.sorted.end());
  }
  return Size() - before;
}

std::optional<std::string> VendorDirectory::Describe(std::string_view macAddress) const {
  const std::optional<std::uint64_t> address = ParseMacAddress(macAddress);
  if (!address || *address == 0) {
    return std::nullopt;
  }
  if (*address == kBroadcast) {
    return std::string(kBroadcastText);
  }
  if (*address & kGroupBit) {
    return std::string(kMulticastText);
  }
  if (*address & kLocalBit) {
    return std::string(kLocallyAdministeredText);
  }
  for (const Blocks& blocks : blocks_) {
    const std::uint64_t prefix = *address >> (48 - blocks.bits);
    const auto found = std::lower_bound(
        blocks.sorted.begin(), blocks.sorted.end(), prefix,
        [](const Block& block, std::uint64_t value) { return block.prefix < value; });
    if (found != blocks.sorted.end() && found->prefix == prefix) {
      return names_.substr(found->nameOffset, found->nameLength);
    }
  }
  return std::nullopt;
}

std::size_t VendorDirectory::Size() const {
  std::size_t size = 0;
  for (const Blocks& blocks : blocks_) {
    size += blocks.sorted.size();
  }
  return size;
}
