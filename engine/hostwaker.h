#pragma once

#include "engine/checkengine.h"
#include "model/computer.h"
#include "wake/sendwake.h"

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

class QThread;

/// A host to wake, and how.
struct WakeRequest {
  TComputer host;          ///< its address is checked; the packets go to its subnet
  std::string macAddress;  ///< the card to wake, as arp prints it or with colons
  std::string password;    ///< SecureOn password; empty for none
  std::uint16_t port = 9;
  /// How long to wait for the host to answer after sending; 0: send only.
  std::chrono::seconds wait{120};
};

/// How waking a host ended.
struct WakeEnd {
  enum class Outcome {
    Woke,       ///< a check found it present (alive, or answering on the local link)
    AlreadyAnswering,  ///< the check begun before the packets went out found it present
    NoAnswer,   ///< no check found it present within the wait
    SentOnly,   ///< the wait was 0
    NotSent,    ///< a refused address, MAC or password, or no packet left (reason)
    Cancelled,
    CheckFailed,  ///< the checks could not run (reason)
  };
  Outcome outcome = Outcome::Cancelled;
  /// From the first packet sent to the end of the check that found the host alive.
  std::chrono::milliseconds after{0};
  std::string reason;
};

/// The line that tells how waking name ended: "NAME woke after 23 s", "NAME was already
/// answering", "NAME did not answer within 120 s", and so on. Seconds are rounded up.
std::string WakeEndText(const std::string& name, const WakeEnd& end,
                        std::chrono::seconds wait);

/// Wakes one host: checks it, ping and arp without names, and meanwhile sends the magic
/// packets (on a thread of their own, so the event loop goes on); then checks it every
/// couple of seconds until it answers or the wait is over. It answers when a check finds it
/// present, as any check counts presence: alive, or answering on the local link (where the
/// engine has link evidence, Engine().SetLinkEvidence), so a host that drops ping counts.
/// Present in the first check, begun before the packets went out, it was already
/// answering. One wake at a time; Start() again after ended().
class HostWaker final : public QObject {
  Q_OBJECT

public:
  using Sender =
      std::function<WakeResult(std::uint32_t host, std::string_view packet, const WakeOptions&)>;

  explicit HostWaker(QObject* parent = nullptr);
  ~HostWaker() override;

  /// Begins waking request.host with the tools a check needs (ping; arp if found),
  /// cancelling a wake in progress. Returns false, with End() NotSent and why, when the
  /// address, MAC or password is refused; nothing is sent then and no signal follows.
  bool Start(const WakeRequest& request, const ToolPaths& tools);
  /// Ends a wake in progress (Cancelled); packets already sent stay sent.
  void Cancel();
  bool IsRunning() const { return running_; }

  const WakeRequest& Request() const { return request_; }
  /// What sending did; valid from sent().
  const WakeResult& Sending() const { return sending_; }
  /// How the last wake ended; valid from ended().
  const WakeEnd& End() const { return end_; }

  /// For tests: who sends the packets (SendWake), where the checks' interpreters come
  /// from, and how often the host is checked (every 2 s).
  void SetSender(Sender sender) { sender_ = std::move(sender); }
  void SetProcessFactory(CommandSequencer::ProcessFactory factory);
  void SetCheckInterval(std::chrono::milliseconds interval) { interval_ = interval; }
  CheckEngine& Engine() { return engine_; }

signals:
  /// The packets were sent (or sending failed on some routes): Sending() says where.
  void sent();
  /// The wake ended: End() says how.
  void ended();

private:
  void SendingDone();
  /// Starts a check of the host; why it could not, or nothing.
  std::string BeginCheck();
  void StartCheck();
  void FinishFirstCheck();
  void CheckFinished();
  void CheckFailed(const QString& message);
  void Finish(WakeEnd::Outcome outcome, std::string reason = {});
  std::chrono::milliseconds Elapsed() const;
  void StopSendingThread();

  CheckEngine engine_;
  Sender sender_;
  WakeRequest request_;
  ToolPaths tools_;
  std::uint32_t address_ = 0;
  WakeResult sending_;
  WakeEnd end_;
  QThread* sendingThread_ = nullptr;
  int generation_ = 0;  // which wake a sending thread that finishes belongs to
  bool running_ = false;
  bool sendingDone_ = false;
  std::string checkProblem_;  // the first check could not begin
  int checksDone_ = 0;
  bool answeredFirst_ = false;  // the first check found the host present
  std::chrono::milliseconds interval_{2000};
  QElapsedTimer sinceSending_;
  QElapsedTimer sinceCheckBegan_;
  QTimer nextCheck_;
  QTimer deadline_;
};
