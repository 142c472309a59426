#include "evaluation/checksummary.h"

#include <gtest/gtest.h>

namespace {

TComputer Host(const std::string& name, const std::string& address) {
  TComputer host;
  host.Name = name;
  host.IPAddress = address;
  return host;
}

HostResult State(const char* state, bool answeredOnLink = false) {
  HostResult result;
  if (state) result.state = state;
  result.answeredOnLink = answeredOnLink;
  return result;
}

const TComputers kHosts = {Host("router", "10.0.0.1"), Host("", "10.0.0.2"),
                           Host("printer", "10.0.0.3"), Host("nas", "10.0.0.4")};

struct NoteCase {
  const char* label;
  ToolPaths tools;
  std::string dnsServer;
  std::vector<std::string> notes;
};

TEST(CheckSummary, CountsStatesAndSaysWhyAColumnStayedEmpty) {
  const HostResults results = {State("alive"), State("dead"), State("unknown"), State(nullptr)};
  const std::vector<NoteCase> cases = {
      {"all read", {"p", "a", "n"}, "10.0.0.1", {}},
      {"arp missing", {"p", "", "n"}, "10.0.0.1",
       {"MAC addresses and DNS names not read: arp was not found"}},
      {"nslookup missing", {"p", "a", ""}, "10.0.0.1",
       {"DNS names not read: nslookup was not found"}},
      {"server dead", {"p", "a", "n"}, "10.0.0.2",
       {"DNS names not read: the DNS server 10.0.0.2 did not answer"}},
      {"server no host", {"p", "a", "n"}, "10.0.0.9",
       {"DNS names not read: the DNS server 10.0.0.9 did not answer"}},
  };
  for (const NoteCase& c : cases) {
    const CheckSummary summary = Summarize(kHosts, results, c.tools, c.dnsServer);
    EXPECT_EQ(summary.notes, c.notes) << c.label;
    EXPECT_EQ(CountsText(summary), "1 alive, 1 dead, 2 unknown") << c.label;
  }
  EXPECT_EQ(CountsText(Summarize(kHosts, {State("alive"), State("alive")}, {"p", "a", "n"},
                                 "10.0.0.1")),
            "2 alive");
  EXPECT_EQ(CountsText(CheckSummary{}), "no hosts");
  // Answered on the local link: counted by its state, and as present without ping.
  const CheckSummary linkOnly =
      Summarize(kHosts, {State("alive", true), State("dead", true), State("unknown", true)},
                {"p", "a", "n"}, "10.0.0.1");
  EXPECT_EQ(CountsText(linkOnly), "1 alive, 1 dead, 1 unknown; 2 present without answering ping");
}

TEST(CheckSummary, ChangesNameTheHostsThatCameAndWent) {
  const HostResults before = {State("alive"), State("dead"), State("unknown"), State("alive")};
  const HostResults after = {State("dead"), State("alive"), State("dead"), State("alive")};
  const std::vector<StateChange> changes = StateChanges(before, after);
  ASSERT_EQ(changes.size(), 3u);
  EXPECT_EQ(changes[0].host, 0u);
  EXPECT_EQ(changes[0].before, "alive");
  EXPECT_EQ(changes[0].after, "dead");
  // unknown -> dead is a change, but nobody came or went.
  EXPECT_EQ(ComingsAndGoings(kHosts, changes), "Came: 10.0.0.2. Went: router (10.0.0.1).");
  EXPECT_EQ(ComingsAndGoings(kHosts, StateChanges(before, before)), "");
}

TEST(CheckSummary, PresenceDecidesWhoCameAndWent) {
  // Host 1 stops answering ping but stays on the link; host 2 drops ping and leaves;
  // host 3 drops ping and arrives; host 4 answers ping, then only the link.
  const HostResults before = {State("alive"), State("dead", true), State("dead"),
                              State("alive")};
  const HostResults after = {State("dead", true), State("dead"), State("dead", true),
                             State("dead", true)};
  const std::vector<StateChange> changes = StateChanges(before, after);
  ASSERT_EQ(changes.size(), 4u);
  EXPECT_EQ(changes[1].before, "dead");  // the state alike, the presence not
  EXPECT_TRUE(changes[1].wasPresent);
  EXPECT_FALSE(changes[1].isPresent);
  EXPECT_EQ(ComingsAndGoings(kHosts, changes), "Came: printer (10.0.0.3). Went: 10.0.0.2.");
  EXPECT_EQ(StateWithPresence("dead", true), "dead (present)");
  EXPECT_EQ(StateWithPresence("alive", true), "alive");
  EXPECT_EQ(StateWithPresence("dead", false), "dead");
}

}  // namespace
