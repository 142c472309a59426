// Waking a host: the packets handed to the sender, then checks of the host through
// scripted interpreters until it answers, the wait ends or the wake is cancelled.
#include "engine/hostwaker.h"
#include "engine/fakeinterpreter.h"
#include "engine/toolanswers.h"
#include "engine/toollocator.h"
#include "support/waituntil.h"

#include <gtest/gtest.h>

#include <mutex>

namespace {

using namespace std::chrono_literals;

const std::string kCard("\x00\x1a\x2b\x3c\x4d\x5e", 6);

struct SentPacket {
  std::uint32_t host;
  std::string packet;
  std::uint16_t port;
};

class HostWakerTest : public testing::Test {
protected:
  HostWakerTest() {
    fake.cwd = InterpreterText(WorkingDirectory());
    fake.readableAtOnce = true;
    fake.respond = [this](const std::string& line) { return Answer(line); };
    waker.SetProcessFactory([this] { return fake.NewProcess(); });
    waker.SetCheckInterval(20ms);
    waker.SetSender([this](std::uint32_t host, std::string_view packet, const WakeOptions& how) {
      const std::lock_guard lock(sentLock);
      sent.push_back({host, std::string(packet), how.port});
      return sendResult;
    });
    QObject::connect(&waker, &HostWaker::ended, [this] { ++ends; });
    request.host = {"10.0.0.5", "", "pc-office", "", "", "unknown"};
    request.macAddress = "00-1a-2b-3c-4d-5e";
    sendResult.routes.routes = {{"eth0", 0x0A000009, 0x0A0000FF}};
    sendResult.datagramsSent = 3;
  }

  /// The host replies to the ping once pingsUntilAwake pings went unanswered.
  std::string Answer(const std::string& line) {
    if (line.find("ping.exe") == std::string::npos) return ArpAnswer({});
    return PingAnswer(LastArgument(line), ++pings > pingsUntilAwake);
  }

  bool Wake() {
    if (!waker.Start(request, tools)) return false;
    return WaitUntil([this] { return ends > 0; }, 20000);
  }
  std::vector<std::string> Commands() const {
    std::vector<std::string> lines;
    for (const auto& written : fake.written) lines.push_back(written.bytes);
    return lines;
  }

  FakeInterpreters fake;
  HostWaker waker;
  WakeRequest request;
  ToolPaths tools{"ping.exe", "arp.exe", "nslookup.exe"};
  WakeResult sendResult;
  std::mutex sentLock;
  std::vector<SentPacket> sent;
  int pings = 0;
  int pingsUntilAwake = 2;
  int ends = 0;
};

TEST_F(HostWakerTest, SendsThePacketThenChecksUntilTheHostAnswers) {
  request.port = 7;
  request.password = "c0-ff-ee-42";
  ASSERT_TRUE(Wake());
  EXPECT_EQ(waker.End().outcome, WakeEnd::Outcome::Woke);
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].host, 0x0A000005u);
  std::string packet(6, '\xff');
  for (int k = 0; k < 16; ++k) packet += kCard;
  EXPECT_EQ(sent[0].packet, packet + "\xc0\xff\xee\x42");
  EXPECT_EQ(sent[0].port, 7);
  // Three checks of ping and arp, without names.
  const std::vector<std::string> check = {"ping.exe 10.0.0.5\r\n", "arp.exe -a \r\n"};
  std::vector<std::string> expected;
  for (int k = 0; k < 3; ++k) expected.insert(expected.end(), check.begin(), check.end());
  EXPECT_EQ(Commands(), expected);
  EXPECT_FALSE(waker.IsRunning());
  EXPECT_EQ(waker.Engine().InterpretersAlive(), 0u);
}

TEST_F(HostWakerTest, GivesUpWhenTheWaitIsOver) {
  pingsUntilAwake = 1000000;
  request.wait = 1s;
  ASSERT_TRUE(Wake());
  EXPECT_EQ(waker.End().outcome, WakeEnd::Outcome::NoAnswer);
  EXPECT_GE(waker.End().after, 1000ms);
  EXPECT_GT(pings, 3);
  const int checks = pings;
  WaitUntil([] { return false; }, 100);
  EXPECT_EQ(pings, checks);  // nothing runs after the end
  EXPECT_EQ(ends, 1);
}

TEST_F(HostWakerTest, WithoutAWaitOnlySends) {
  request.wait = 0s;
  ASSERT_TRUE(Wake());
  EXPECT_EQ(waker.End().outcome, WakeEnd::Outcome::SentOnly);
  EXPECT_EQ(sent.size(), 1u);
  EXPECT_EQ(fake.starts, 0);
}

TEST_F(HostWakerTest, CancelledWhileChecking) {
  pingsUntilAwake = 1000000;
  ASSERT_TRUE(waker.Start(request, tools));
  ASSERT_TRUE(WaitUntil([this] { return pings >= 2; }));
  waker.Cancel();
  EXPECT_EQ(ends, 1);
  EXPECT_EQ(waker.End().outcome, WakeEnd::Outcome::Cancelled);
  const int checks = pings;
  WaitUntil([] { return false; }, 100);
  EXPECT_EQ(pings, checks);
  EXPECT_EQ(ends, 1);
}

TEST_F(HostWakerTest, CancelledWhileSendingEndsAtOnce) {
  ASSERT_TRUE(waker.Start(request, tools));
  waker.Cancel();
  EXPECT_EQ(waker.End().outcome, WakeEnd::Outcome::Cancelled);
  WaitUntil([] { return false; }, 200);
  // At most the check begun before the packets; the sending that finished later started
  // none.
  EXPECT_LE(fake.starts, 1);
  EXPECT_EQ(ends, 1);
}

TEST_F(HostWakerTest, RefusedOrUnsentSaysWhy) {
  request.macAddress = "ff-ff-ff-ff-ff-ff";
  EXPECT_FALSE(waker.Start(request, tools));
  EXPECT_EQ(waker.End().outcome, WakeEnd::Outcome::NotSent);
  EXPECT_NE(waker.End().reason.find("group (multicast or broadcast)"), std::string::npos);
  EXPECT_TRUE(sent.empty());

  request.macAddress = "00-1a-2b-3c-4d-5e";
  sendResult.datagramsSent = 0;
  sendResult.problems = {"eth0 (10.0.0.9): sendto: Network is unreachable"};
  pingsUntilAwake = 0;  // even a host answering already: nothing was sent
  ASSERT_TRUE(Wake());
  EXPECT_EQ(waker.End().outcome, WakeEnd::Outcome::NotSent);
  EXPECT_EQ(waker.End().reason, sendResult.problems[0]);
  EXPECT_EQ(fake.starts, 1);  // the check begun before the packets only
  EXPECT_EQ(waker.Engine().InterpretersAlive(), 0u);
}

/// Evidence of an answer on the local link from the checkFrom-th check on.
class LinkFromCheck final : public ILinkEvidence {
public:
  explicit LinkFromCheck(int checkFrom) : checkFrom_(checkFrom) {}
  void Begin(const TComputers& hosts) override {
    hosts_ = hosts.size();
    ++checks_;
  }
  std::vector<bool> End() override { return std::vector<bool>(hosts_, checks_ >= checkFrom_); }

private:
  int checkFrom_;
  int checks_ = 0;
  std::size_t hosts_ = 0;
};

TEST_F(HostWakerTest, PresentAsAnyCheckCountsIt) {
  // Woken, it drops ping but answers on the link; present already, it was answering.
  const struct {
    const char* what;
    int pingsUntilAwake;
    int linkFromCheck;
    WakeEnd::Outcome outcome;
    int checks;
  } cases[] = {
      {"drops ping, answers on the link once woken", 1000000, 3, WakeEnd::Outcome::Woke, 3},
      {"answered ping before the packets", 0, 1000000, WakeEnd::Outcome::AlreadyAnswering, 1},
      {"answered on the link before the packets", 1000000, 1,
       WakeEnd::Outcome::AlreadyAnswering, 1},
  };
  for (const auto& c : cases) {
    pings = 0;
    ends = 0;
    sent.clear();
    pingsUntilAwake = c.pingsUntilAwake;
    waker.Engine().SetLinkEvidence(std::make_unique<LinkFromCheck>(c.linkFromCheck));
    ASSERT_TRUE(Wake()) << c.what;
    EXPECT_EQ(waker.End().outcome, c.outcome) << c.what;
    EXPECT_EQ(pings, c.checks) << c.what;
    EXPECT_EQ(sent.size(), 1u) << c.what;  // the packets go out in any case
  }
  EXPECT_EQ(WakeEndText("pc", waker.End(), 120s), "pc was already answering");
}

TEST(WakeEndText, OneLinePerOutcome) {
  using O = WakeEnd::Outcome;
  struct Case {
    WakeEnd end;
    const char* text;
  };
  const Case cases[] = {
      {{O::Woke, 22001ms, ""}, "pc woke after 23 s"},
      {{O::Woke, 4000ms, ""}, "pc woke after 4 s"},
      {{O::NoAnswer, 120004ms, ""}, "pc did not answer within 120 s"},
      {{O::SentOnly, 200ms, ""}, "pc: magic packets sent"},
      {{O::NotSent, 0ms, "no network interface"}, "pc was not woken: no network interface"},
      {{O::Cancelled, 5000ms, ""}, "Waking pc was cancelled"},
      {{O::CheckFailed, 0ms, "cmd not found"}, "pc could not be checked: cmd not found"},
  };
  for (const Case& c : cases) EXPECT_EQ(WakeEndText("pc", c.end, 120s), c.text);
}

}  // namespace
