#include "vendors/vendors.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <optional>
#include <string>

namespace fs = std::filesystem;

namespace {

/// Small registry lists in the installed lists' form, with the lines they must skip.
const fs::path kLists = fs::path(LANTERIX_TEST_DATA) / "ieee";

const std::string kLocal(kLocallyAdministeredText);
const std::string kMulticast(kMulticastText);
const std::string kBroadcast(kBroadcastText);

struct Lookup {
  const char* address;
  std::optional<std::string> expected;
};

const Lookup kLookups[] = {
    // The longest matching prefix wins: MA-S in MA-M in MA-L.
    {"70-b3-d5-a1-23-45", "Small Block Devices"},
    {"70-b3-d5-a9-99-99", "Mid Block Systems"},
    {"70-b3-d5-b0-00-01", "IEEE Registration Authority"},
    {"00-50-c2-ab-c1-23", std::nullopt},  // its IAB line has a stray quote
    {"00-50-c2-de-f0-00", "Found After The Unclosed Quote"},
    // As arp prints it, upper case, ':' separators, with the blanks of its column.
    {"0c-1a-2b-00-00-01", "Lantern Works"},
    {"0C-1A-2B-00-00-01", "Lantern Works"},
    {"0c:1a:2b:00:00:01", "Lantern Works"},
    {" 0c-1a-2b-00-00-01  ", "Lantern Works"},
    // Quoted names; the first of two lines for one block.
    {"f0-12-34-56-78-9a", "Acme Networks, Inc."},
    {"5c-0e-8b-00-00-01", "OOO \"Svet\" Ltd"},
    {"ac-de-48-00-00-01", "First Maker"},
    {"24-a0-f0-00-00-01", "Read Again, Ltd."},
    {"e0-d5-5e-00-00-01", "Tab In Name"},
    {"64-e8-b4-00-00-01", "Last Line Without Line Break"},
    // Blocks of malformed lines, and one no list holds.
    {"3c-4d-5f-00-00-01", std::nullopt},
    {"f0-c1-d2-00-00-01", std::nullopt},
    {"00-11-22-33-44-55", std::nullopt},
    // Addresses that name no maker, whatever block they look like.
    {"72-b3-d5-a1-23-45", kLocal},
    {"02-00-00-00-00-01", kLocal},
    {"01-00-5e-00-00-fb", kMulticast},
    {"33:33:00:00:00:01", kMulticast},
    {"ff-ff-ff-ff-ff-ff", kBroadcast},
    {"FF:FF:FF:FF:FF:FF", kBroadcast},
    {"00-00-00-00-00-00", std::nullopt},  // what arp shows for an incomplete entry
    {"00-00-00-00-00-01", "Zero Block Maker"},
    // No MAC address.
    {"", std::nullopt},
    {"-unknown-", std::nullopt},
    {"0c-1a-2b-00-00", std::nullopt},
    {"0c-1a-2b-00-00-01-02", std::nullopt},
    {"0c-1a-2b-00-00-0g", std::nullopt},
    {"0c:1a-2b:00-00:01", std::nullopt},
    {"0c-1a-2b-00-00-1", std::nullopt},
    {"0c-1a-2b-000-0-01", std::nullopt},
    {"0c.1a.2b.00.00.01", std::nullopt},
    {"0c1a2b000001", std::nullopt},
    {"+c-1a-2b-00-00-01", std::nullopt},
};

TEST(VendorDirectory, DescribesAddressesAfterTheLists) {
  const VendorDirectory directory = VendorDirectory::Load(kLists);
  for (const Lookup& lookup : kLookups) {
    EXPECT_EQ(directory.Describe(lookup.address), lookup.expected) << lookup.address;
  }
}

TEST(VendorDirectory, SkipsEveryLineThatIsNoBlockAssignment) {
  // Only the lines that name a block in the registry's form count: nine MA-L (the
  // second line for ACDE48 is no new block), one MA-M, one MA-S, one IAB.
  EXPECT_EQ(VendorDirectory::Load(kLists).Size(), 12u);
}

TEST(VendorDirectory, KeepsTheFirstMakerOfABlock) {
  VendorDirectory directory = VendorDirectory::Load(kLists);
  EXPECT_EQ(directory.ReadList("MA-L,0C1A2B,Later Maker,Nowhere\r\n"
                               "MA-L,0C1A2C,New Maker,Nowhere\r\n"),
            1u);
  EXPECT_EQ(directory.Describe("0c-1a-2b-00-00-01"), "Lantern Works");
  EXPECT_EQ(directory.Describe("0c-1a-2c-00-00-01"), "New Maker");
}

/// Without readable lists the directory is empty, and only the address's own bits speak.
TEST(VendorDirectory, MissingOrUnreadableListsGiveAnEmptyDirectory) {
  const fs::path folder =
      fs::temp_directory_path() / ("lanterix-vendors-" + std::to_string(::getpid()));
  fs::remove_all(folder);
  fs::create_directories(folder / "oui.csv");  // a folder where a list should be

  for (const fs::path& lists : {folder / "missing", folder}) {
    const VendorDirectory directory = VendorDirectory::Load(lists);
    EXPECT_EQ(directory.Size(), 0u) << lists;
    EXPECT_EQ(directory.Describe("0c-1a-2b-00-00-01"), std::nullopt) << lists;
    EXPECT_EQ(directory.Describe("02-00-00-00-00-01"), kLocal) << lists;
  }
  fs::remove_all(folder);
}

}  // namespace
