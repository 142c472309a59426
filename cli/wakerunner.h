#pragma once

#include "cli/wakeoptions.h"
#include "engine/hostwaker.h"
#include "model/computer.h"
#include "wake/networkinterface.h"
#include "wake/wakememory.h"

#include <QObject>

#include <memory>
#include <string>
#include <vector>

/// lanterix-check --wake: wakes the hosts of the file that the command line names, each
/// with the MAC address (and SecureOn password) the memory gives for its address, all at
/// once, each card once however many rows or names lead to it; prints one line per host on standard output as its wake ends, and where the
/// packets went on standard error. Then finished() gives the exit status: 0 when every
/// host woke, 1 when some did not answer in time, 2 when one could not be woken (no MAC
/// address known, nothing sent, checks impossible).
class WakeRunner final : public QObject {
  Q_OBJECT

public:
  WakeRunner(const WakeChoice& choice, const TComputers& hosts, ToolPaths tools,
             const WakeMemory& memory, bool quiet);
  ~WakeRunner() override;

  /// Why the command line cannot be followed (a HOST that is no name or address of the
  /// file); empty when it can. Nothing is sent then.
  const std::string& UsageError() const { return usageError_; }

  /// Starts every wake.
  void Begin();
  /// Cancels every wake in progress; the status is 128 + signal.
  void Interrupt(int signal);

  /// Where each host's checks take their evidence of answers on the local link from (a
  /// new one per host); none by default, so only ping tells.
  void SetLinkEvidence(const std::function<std::unique_ptr<ILinkEvidence>()>& make);
  /// This machine's interfaces, for telling a host behind a router (ListInterfaces).
  void SetInterfaces(std::function<std::vector<NetworkInterface>()> list) {
    interfaces_ = std::move(list);
  }

  /// For tests: applied to every host's waker.
  void SetSender(const HostWaker::Sender& sender);
  void SetProcessFactory(const CommandSequencer::ProcessFactory& factory);
  void SetCheckInterval(std::chrono::milliseconds interval);

signals:
  /// Every wake has ended and its interpreters are gone.
  void finished(int status);

private:
  struct Target;
  void Resolve(const WakeChoice& choice, const TComputers& hosts, const WakeMemory& memory);
  void Sent(const Target& target);
  void Ended(Target& target);
  void Report(const std::string& line);
  void FinishWhenAllEnded();

  std::vector<std::unique_ptr<Target>> targets_;
  std::function<std::vector<NetworkInterface>()> interfaces_ = ListInterfaces;
  ToolPaths tools_;
  std::function<void(const std::string&, const std::string&)> keepPassword_;
  std::chrono::seconds wait_;
  std::string usageError_;
  bool quiet_;
  int status_ = 0;
  bool finishing_ = false;
};
