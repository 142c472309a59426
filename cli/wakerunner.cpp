#include "cli/wakerunner.h"

#include "cli/diagnostics.h"
#include "model/ipaddress.h"
#include "wake/magicpacket.h"
#include "wake/wakeroute.h"

#include <QElapsedTimer>
#include <QTimer>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <optional>

namespace {

constexpr std::chrono::seconds kDefaultWait{120};
constexpr std::uint16_t kDefaultPort = 9;
// Interpreters killed on a cancel normally exit within milliseconds.
constexpr int kExitWaitMs = 3000;

bool SameName(const std::string& a, const std::string& b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) ==
                  std::tolower(static_cast<unsigned char>(y));
         });
}

/// A HOST of the command line names host: its name in any case, or its address in any
/// form the file accepts ("10.0.0.5" is "10.0.0.005").
bool Names(const std::string& given, const TComputer& host) {
  if (!host.Name.empty() && SameName(given, host.Name)) return true;
  const std::optional<std::uint32_t> address = IPAddressNumber(given);
  return given == host.IPAddress || (address && address == IPAddressNumber(host.IPAddress));
}

std::string Label(const TComputer& host) {
  return host.Name.empty() ? host.IPAddress : host.Name + " (" + host.IPAddress + ")";
}

int StatusOf(WakeEnd::Outcome outcome) {
  switch (outcome) {
    case WakeEnd::Outcome::Woke:
    case WakeEnd::Outcome::AlreadyAnswering:
    case WakeEnd::Outcome::SentOnly:
    case WakeEnd::Outcome::Cancelled:  // the interrupt sets the status
      return 0;
    case WakeEnd::Outcome::NoAnswer:
      return 1;
    case WakeEnd::Outcome::NotSent:
    case WakeEnd::Outcome::CheckFailed:
      break;
  }
  return kExitTrouble;
}

/// The card a MAC address names, whatever its form: its six bytes; none when refused.
std::optional<std::string> Card(const std::optional<std::string>& mac) {
  if (!mac) return std::nullopt;
  BytesOrError card = ParseMacAddress(*mac);
  if (!card.error.empty()) return std::nullopt;
  return std::move(card.bytes);
}

}  // namespace

struct WakeRunner::Target {
  TComputer host;
  std::string label;
  std::optional<std::string> mac;
  std::string password;
  bool passwordGiven = false;  ///< on the command line, so the history keeps it
  std::uint16_t port = kDefaultPort;
  HostWaker waker;
  bool ended = false;
};

WakeRunner::WakeRunner(const WakeChoice& choice, const TComputers& hosts, ToolPaths tools,
                       const WakeMemory& memory, bool quiet)
    : tools_(std::move(tools)),
      keepPassword_(memory.keepPassword),
      wait_(choice.wait.value_or(kDefaultWait)),
      quiet_(quiet) {
  Resolve(choice, hosts, memory);
}

WakeRunner::~WakeRunner() {
  for (const auto& target : targets_) QObject::disconnect(&target->waker, nullptr, this, nullptr);
}

void WakeRunner::Resolve(const WakeChoice& choice, const TComputers& hosts,
                         const WakeMemory& memory) {
  std::vector<bool> chosen(hosts.size(), false);
  for (const std::string& given : choice.hosts) {
    bool found = false;
    for (std::size_t i = 0; i < hosts.size(); ++i) {
      if (!Names(given, hosts[i])) continue;
      found = true;
      if (chosen[i]) continue;
      chosen[i] = true;
      auto target = std::make_unique<Target>();
      target->host = hosts[i];
      target->label = Label(hosts[i]);
      const std::string& address = hosts[i].IPAddress;
      if (memory.macAddress) target->mac = memory.macAddress(address);
      // One wake per card: a host listed twice, or named by two of its rows' names.
      const std::optional<std::string> card = Card(target->mac);
      const auto sameCard = [&](const auto& known) {
        return card ? Card(known->mac) == card
                    : !known->mac && IPAddressNumber(known->host.IPAddress) ==
                                         IPAddressNumber(address);
      };
      if (std::any_of(targets_.begin(), targets_.end(), sameCard)) continue;
      if (choice.password) {
        target->password = *choice.password;
        target->passwordGiven = true;
      } else if (memory.password && target->mac) {
        target->password = memory.password(*target->mac).value_or("");
      }
      target->port = choice.port.value_or(kDefaultPort);
      Target& added = *target;
      connect(&added.waker, &HostWaker::sent, this, [this, &added] { Sent(added); });
      connect(&added.waker, &HostWaker::ended, this, [this, &added] { Ended(added); });
      targets_.push_back(std::move(target));
    }
    if (!found) {
      usageError_ = "--wake: '" + given + "' is no name or address of the description file";
      targets_.clear();
      return;
    }
  }
}

void WakeRunner::SetLinkEvidence(const std::function<std::unique_ptr<ILinkEvidence>()>& make) {
  for (const auto& target : targets_) target->waker.Engine().SetLinkEvidence(make());
}

void WakeRunner::SetSender(const HostWaker::Sender& sender) {
  for (const auto& target : targets_) target->waker.SetSender(sender);
}

void WakeRunner::SetProcessFactory(const CommandSequencer::ProcessFactory& factory) {
  for (const auto& target : targets_) target->waker.SetProcessFactory(factory);
}

void WakeRunner::SetCheckInterval(std::chrono::milliseconds interval) {
  for (const auto& target : targets_) target->waker.SetCheckInterval(interval);
}

void WakeRunner::Begin() {
  const std::vector<NetworkInterface> interfaces = interfaces_();
  for (const auto& target : targets_) {
    const std::optional<std::uint32_t> address = IPAddressNumber(target->host.IPAddress);
    const bool behindRouter = address && ChooseWakeRoutes(*address, interfaces).fallback;
    if (!target->mac) {
      if (behindRouter) {
        Complain("no MAC address can be known for " + target->label + ", nor can it be "
                 "woken from here: " + BehindRouterText(*address));
      } else {
        Complain("no MAC address is known for " + target->label +
                 ": run a check with --history while it is awake, so that the history "
                 "remembers its MAC address");
      }
      Report(WakeEndText(target->label,
                         {WakeEnd::Outcome::NotSent, {},
                          behindRouter ? "no local subnet holds it" : "no MAC address known"},
                         wait_));
      status_ = kExitTrouble;
      target->ended = true;
      continue;
    }
    // Sent anyway, to every link: it may be on one whose subnet this machine has no
    // address in.
    if (behindRouter && !quiet_)
      Complain("warning: " + target->label + ": " + BehindRouterText(*address));
    if (target->passwordGiven && keepPassword_) keepPassword_(*target->mac, target->password);
    const WakeRequest request{target->host, *target->mac, target->password, target->port, wait_};
    if (!target->waker.Start(request, tools_)) Ended(*target);
  }
  FinishWhenAllEnded();
}

void WakeRunner::Sent(const Target& target) {
  const WakeResult& sending = target.waker.Sending();
  for (const std::string& problem : sending.problems)
    Complain("warning: " + target.label + ": " + problem);
  const std::uint32_t address = IPAddressNumber(target.host.IPAddress).value_or(0);
  const std::string where = SendingText(address, sending, target.port);
  if (!quiet_ && !where.empty()) Complain(target.label + ": " + where);
}

void WakeRunner::Ended(Target& target) {
  const WakeEnd& end = target.waker.End();
  Report(WakeEndText(target.label, end, wait_));
  status_ = std::max(status_, StatusOf(end.outcome));
  target.ended = true;
  FinishWhenAllEnded();
}

void WakeRunner::Report(const std::string& line) {
  std::fputs((line + "\n").c_str(), stdout);
  std::fflush(stdout);
}

void WakeRunner::Interrupt(int signal) {
  if (finishing_) return;  // every wake has ended already
  status_ = 128 + signal;
  for (const auto& target : targets_) target->waker.Cancel();
  FinishWhenAllEnded();
}

void WakeRunner::FinishWhenAllEnded() {
  if (finishing_ || std::any_of(targets_.begin(), targets_.end(),
                                [](const auto& target) { return !target->ended; })) {
    return;
  }
  finishing_ = true;
  // No interpreter or tool is left behind, and the event loop runs by then: the status
  // is given from it.
  auto* wait = new QTimer(this);
  QElapsedTimer waited;
  waited.start();
  connect(wait, &QTimer::timeout, this, [this, wait, waited] {
    std::size_t alive = 0;
    for (const auto& target : targets_) alive += target->waker.Engine().InterpretersAlive();
    if (alive > 0 && waited.elapsed() <= kExitWaitMs) return;
    wait->stop();
    emit finished(status_);
  });
  wait->start(5);
}
