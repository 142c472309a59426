// Windows only: the system's folders and interpreter, backslashes, the quoting for cmd,
// the working directory as cmd's prompt shows it, through the wide API, addresses as ping
// reads them, and the neighbour table from GetIpNetTable2.
#include "engine/win32/neighbours_win.h"
#include "model/utf8path.h"
#include "support/recordingmessages.h"
#include "support/widename.h"
#include "support/workingfolder.h"
#include "engine/sequencer.h"
#include "engine/toollocator.h"

#include <gtest/gtest.h>

#include <winsock2.h>
#include <ws2tcpip.h>
#include <iphlpapi.h>
#include <netioapi.h>

#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// The vectors are compared element by element, so the order of the folders is part of the
// expectation: swapping System and System32 fails the test.
TEST(WindowsPlatform, SearchesTheSystemFoldersInOrderWithTheSystemsInterpreter) {
  EXPECT_EQ(ToolSearchFolders(), (std::vector<std::string>{"C:\\Windows", "C:\\Windows\\System",
                                                           "C:\\Windows\\System32"}));
  EXPECT_EQ(InterpreterProgram(), "cmd");
  EXPECT_EQ(JoinPath("C:\\Windows\\System32", "arp.exe"), "C:\\Windows\\System32\\arp.exe");
}

TEST(WindowsPlatform, AddressesHoldingCharactersSpecialToCmdAreQuoted) {
  // Each literal becomes a std::string so that the quotes can be joined on with +. The last two
  // hold a blank and a tab inside the address, which need quoting as much as & and % do.
  for (const std::string address : {"&1.&2.&3.&4", "%1.%0.%1.%1", "1. 2.3.4", "1.\t2.3.4"})
    EXPECT_EQ(QuoteArgumentForInterpreter(address), "\"" + address + "\"") << address;
  for (const std::string address : {"192.168.1.1", "0x7f.$0.+0.1"})
    EXPECT_EQ(QuoteArgumentForInterpreter(address), address);
}

class WindowsWorkingFolder : public WorkingFolderTest {
protected:
  // GoogleTest builds a new fixture for each test, so boxes recorded by one test can't show up in
  // another.
  RecordingMessages messages;
};

TEST_F(WindowsWorkingFolder, FindsTheSystemsPingAndArpInSystem32) {
  // The working folder has to be free of tools: a ping.exe there would be found before the one in
  // System32.
  Enter(MakeFreshFolder("work"));
  EXPECT_EQ(FindWindowsCommand("ping", messages), "C:\\Windows\\System32\\ping.exe");
  EXPECT_EQ(FindWindowsCommand("arp", messages), "C:\\Windows\\System32\\arp.exe");
  EXPECT_TRUE(messages.boxes.empty());
}

TEST_F(WindowsWorkingFolder, AToolInTheWorkingDirectoryWinsWithItsBareName) {
  const fs::path folder = MakeFreshFolder(PathFromUtf8(kWideName));
  Enter(folder);
  // Any existing executable will do as the source, because the lookup goes by file name and the
  // copy is never run.
  std::filesystem::copy_file("C:\\Windows\\System32\\arp.exe", folder / "ping.exe");
  EXPECT_EQ(FindWindowsCommand("ping", messages), "ping.exe");
}

TEST_F(WindowsWorkingFolder, WorkingDirectoryIsTheWideFolderNameInUtf8) {
  const fs::path folder = MakeFreshFolder(PathFromUtf8(kWideName));
  // Appending an empty name adds a trailing separator, yet the name expected below has none.
  Enter(folder / "");
  EXPECT_EQ(WorkingDirectory(), Utf8FromPath(folder));
  EXPECT_EQ(WorkingDirectory().find('/'), std::string::npos);
}

TEST_F(WindowsWorkingFolder, WorkingDirectoryKeepsTheBackslashAtADrivesRoot) {
  // root_path() is the drive with its backslash, such as C:\, where root_name() would give only C:
  // and the comparison below would fail.
  const fs::path root = MakeFreshFolder("work").root_path();  // the temporary folder's drive
  Enter(root);
  EXPECT_EQ(WorkingDirectory(), Utf8FromPath(root));
  EXPECT_EQ(WorkingDirectory().back(), '\\');
}

TEST(WindowsPingTarget, TakesTheClassicFormsAfterLeadingBlanks) {
  // The first number lands in the highest byte: 192, 168, 1, 20 are c0, a8, 01, 14.
  EXPECT_EQ(PingTarget("192.168.1.20"), 0xc0a80114u);
  EXPECT_EQ(PingTarget(" \t10.0.0.1"), 0x0a000001u);
  // With two parts, the last one fills the remaining three bytes, so this is 127.0.0.1.
  EXPECT_EQ(PingTarget("0x7f.1"), 0x7f000001u);
  EXPECT_EQ(PingTarget("1. 2.3.4"), 0x01020304u);  // admitted: ping gets dotted decimal
  EXPECT_FALSE(PingTarget("1.2.3.4 5"));
}

MIB_IPNET_ROW2 Row(NL_NEIGHBOR_STATE state, bool withLinkAddress, ULONG lastReachableMs) {
  MIB_IPNET_ROW2 row{};
  row.Address.Ipv4.sin_family = AF_INET;
  // The row holds the address in network byte order, hence htonl; the value is 198.18.1.12.
  row.Address.Ipv4.sin_addr.s_addr = htonl(0xc612010c);
  row.State = state;
  // The length stays 6 even without a link address, so that case is six zero bytes, not an empty
  // address.
  row.PhysicalAddressLength = 6;
  if (withLinkAddress) row.PhysicalAddress[0] = 0x02;
  row.ReachabilityTime.LastReachable = lastReachableMs;
  return row;
}

TEST(WindowsNeighbourTable, ARowCountsAsConfirmedInTheStatesOnceConfirmed) {
  const NeighbourEntry reachable = EntryFromRow(Row(NlnsReachable, true, 1250));
  EXPECT_EQ(reachable.address, 0xc612010cu);
  EXPECT_TRUE(reachable.confirmed);
  EXPECT_EQ(reachable.confirmedAgo, std::chrono::milliseconds(1250));
  // These states follow an earlier confirmation that has since aged, so they still count.
  for (const NL_NEIGHBOR_STATE state : {NlnsStale, NlnsDelay, NlnsProbe})
    EXPECT_TRUE(EntryFromRow(Row(state, true, 0)).confirmed) << state;
  // A permanent entry is set by configuration, so it proves no answer from the host.
  for (const NL_NEIGHBOR_STATE state : {NlnsUnreachable, NlnsIncomplete, NlnsPermanent})
    EXPECT_FALSE(EntryFromRow(Row(state, true, 0)).confirmed) << state;
  // The state alone is not enough: a reachable row whose link address is all zeros is not
  // confirmed.
  EXPECT_FALSE(EntryFromRow(Row(NlnsReachable, false, 0)).confirmed);
}

TEST(WindowsNeighbourTable, IsReadThroughGetIpNetTable2) {
  // Wine gives the table of the machine it runs on; whatever it holds, it is read.
  EXPECT_TRUE(ReadNeighbourTable().has_value());
}

}  // namespace
