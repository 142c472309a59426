#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

/// What an address says instead of a maker's name when it names no card's maker.
inline constexpr std::string_view kLocallyAdministeredText = "locally administered address";
inline constexpr std::string_view kMulticastText = "multicast address";
inline constexpr std::string_view kBroadcastText = "broadcast address";

/// Whose network card a MAC address belongs to, after the IEEE registry's lists of
/// address blocks: MA-L (24-bit prefixes), MA-M (28 bits), MA-S and the older IAB
/// (36 bits). The longest matching prefix wins. Lookups only read, so one directory may
/// be asked from several threads at once.
class VendorDirectory {
public:
  /// The lists' file names in a folder of the registry's CSV files, as Debian's
  /// ieee-data package lays them out.
  static constexpr std::array<std::string_view, 4> kListFiles = {"oui.csv", "mam.csv",
                                                                 "oui36.csv", "iab.csv"};

  /// Reads the lists in folder. A list that is missing or unreadable is left out, and
  /// lines that are no block assignment are skipped: a folder without lists gives an
  /// empty directory.
  static VendorDirectory Load(const std::filesystem::path& folder);

  /// The folder of Debian's ieee-data package's lists; nothing when it is not installed.
  static std::optional<std::filesystem::path> InstalledFolder();

  /// The lists of Debian's ieee-data package, read the first time this is called (from
  /// any thread); empty when the package is not installed.
  static const VendorDirectory& Installed();

  /// Adds the blocks of one list in the registry's CSV form (Registry, Assignment,
  /// Organization Name, Organization Address). A block already known keeps its first
  /// maker. Returns how many blocks were added.
  std::size_t ReadList(std::string_view csvText);

  /// What the address tells about its card, for a MAC address as arp prints it
  /// ("00-1a-2b-3c-4d-5e"; ':' separators and upper case too): the maker's name;
  /// kLocallyAdministeredText, kMulticastText or kBroadcastText for addresses that name
  /// no maker. Nothing for text that is no MAC address, the all-zero address, and
  /// addresses in no listed block.
  std::optional<std::string> Describe(std::string_view macAddress) const;

  /// How many blocks the directory knows.
  std::size_t Size() const;

private:
  /// A block's prefix and where its maker's name lies in names_.
  struct Block {
    std::uint64_t prefix;
    std::uint32_t nameOffset;
    std::uint32_t nameLength;
  };
  /// The blocks of one prefix length, sorted by prefix; sorted vectors and one string of
  /// names keep the tens of thousands of blocks small and quick to build.
  struct Blocks {
    int bits;
    std::vector<Block> sorted;
  };

  /// Longest prefixes first, so the first match wins.
  std::array<Blocks, 3> blocks_ = {Blocks{36, {}}, Blocks{28, {}}, Blocks{24, {}}};
  std::string names_;
};
