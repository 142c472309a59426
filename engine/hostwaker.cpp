#include "engine/hostwaker.h"

#include "model/ipaddress.h"
#include "wake/magicpacket.h"

#include <QThread>

#include <algorithm>
#include <memory>

namespace {

std::string Seconds(std::chrono::milliseconds duration) {
  return std::to_string(std::chrono::ceil<std::chrono::seconds>(duration).count()) + " s";
}

std::string ProblemsText(const WakeResult& result) {
  std::string text;
  for (const std::string& problem : result.problems) text += (text.empty() ? "" : "; ") + problem;
  return text;
}

}  // namespace

std::string WakeEndText(const std::string& name, const WakeEnd& end, std::chrono::seconds wait) {
  switch (end.outcome) {
    case WakeEnd::Outcome::Woke:
      return name + " woke after " + Seconds(end.after);
    case WakeEnd::Outcome::AlreadyAnswering:
      return name + " was already answering";
    case WakeEnd::Outcome::NoAnswer:
      return name + " did not answer within " + Seconds(wait);
    case WakeEnd::Outcome::SentOnly:
      return name + ": magic packets sent";
    case WakeEnd::Outcome::NotSent:
      return name + " was not woken: " + end.reason;
    case WakeEnd::Outcome::Cancelled:
      return "Waking " + name + " was cancelled";
    case WakeEnd::Outcome::CheckFailed:
      return name + " could not be checked: " + end.reason;
  }
  return name;
}

HostWaker::HostWaker(QObject* parent) : QObject(parent), sender_(SendWake) {
  nextCheck_.setSingleShot(true);
  deadline_.setSingleShot(true);
  deadline_.setTimerType(Qt::PreciseTimer);  // not a little early, as a coarse one may be
  connect(&nextCheck_, &QTimer::timeout, this, &HostWaker::StartCheck);
  connect(&deadline_, &QTimer::timeout, this, [this] { Finish(WakeEnd::Outcome::NoAnswer); });
  connect(&engine_, &CheckEngine::finished, this, &HostWaker::CheckFinished);
  connect(&engine_, &CheckEngine::errorOccurred, this, &HostWaker::CheckFailed);
}

HostWaker::~HostWaker() {
  QObject::disconnect(&engine_, nullptr, this, nullptr);
  engine_.Stop();
  StopSendingThread();
}

void HostWaker::SetProcessFactory(CommandSequencer::ProcessFactory factory) {
  engine_.SetProcessFactory(std::move(factory));
}

bool HostWaker::Start(const WakeRequest& request, const ToolPaths& tools) {
  Cancel();
  StopSendingThread();
  request_ = request;
  tools_ = tools;
  sending_ = {};
  end_ = {};
  const std::optional<std::uint32_t> address = IPAddressNumber(request.host.IPAddress);
  const BytesOrError packet = MagicPacket(request.macAddress, request.password);
  if (!address || !packet.error.empty()) {
    end_.outcome = WakeEnd::Outcome::NotSent;
    end_.reason = address ? packet.error : "\"" + request.host.IPAddress + "\" is no address";
    return false;
  }
  address_ = *address;
  running_ = true;
  sendingDone_ = false;
  checksDone_ = 0;
  answeredFirst_ = false;
  WakeOptions options;
  options.port = request.port;
  auto result = std::make_shared<WakeResult>();
  // The first check begins before the packets go out: whether the host answered already.
  // Where it cannot begin, the packets still go, and then the wake says why.
  checkProblem_.clear();
  if (request.wait.count() > 0) checkProblem_ = BeginCheck();
  sinceSending_.start();
  sendingThread_ = QThread::create(
      [sender = sender_, host = address_, bytes = packet.bytes, options, result] {
        *result = sender(host, bytes, options);
      });
  const int generation = ++generation_;
  connect(sendingThread_, &QThread::finished, this, [this, generation, result] {
    if (generation != generation_ || !running_) return;  // cancelled meanwhile
    sending_ = std::move(*result);
    SendingDone();
  });
  sendingThread_->start();
  return true;
}

void HostWaker::StopSendingThread() {
  if (!sendingThread_) return;
  sendingThread_->wait();
  delete sendingThread_;
  sendingThread_ = nullptr;
}

void HostWaker::SendingDone() {
  sendingDone_ = true;
  emit sent();
  if (!running_) return;  // a listener cancelled
  if (sending_.datagramsSent == 0) {
    Finish(WakeEnd::Outcome::NotSent, ProblemsText(sending_));
    return;
  }
  if (request_.wait.count() == 0) {
    Finish(WakeEnd::Outcome::SentOnly);
    return;
  }
  if (!checkProblem_.empty()) {
    Finish(WakeEnd::Outcome::CheckFailed, checkProblem_);
    return;
  }
  deadline_.start(std::max(std::chrono::milliseconds(request_.wait) - Elapsed(),
                           std::chrono::milliseconds(0)));
  // The first check may have ended before the packets were out.
  if (checksDone_ > 0 && !engine_.IsRunning() && !nextCheck_.isActive()) FinishFirstCheck();
}

void HostWaker::FinishFirstCheck() {
  if (answeredFirst_) {
    Finish(WakeEnd::Outcome::AlreadyAnswering);
    return;
  }
  const std::chrono::milliseconds took(sinceCheckBegan_.elapsed());
  nextCheck_.start(std::max(interval_ - took, std::chrono::milliseconds(0)));
}

std::string HostWaker::BeginCheck() {
  sinceCheckBegan_.start();
  CheckEngine::Settings settings;
  settings.lookUpNames = false;
  try {
    if (engine_.Start({request_.host}, tools_, std::string(), settings)) return {};
    return "nothing to check";
  } catch (const std::exception& error) {
    return error.what();
  }
}

void HostWaker::StartCheck() {
  std::string problem = BeginCheck();
  if (!problem.empty()) Finish(WakeEnd::Outcome::CheckFailed, std::move(problem));
}

void HostWaker::CheckFinished() {
  if (!running_) return;
  const HostResults& results = engine_.Results();
  const bool present = !results.empty() && IsPresent(results.front());
  if (++checksDone_ == 1) {
    answeredFirst_ = present;
    // Waits for the packets: a wake that did not send says so, whatever the check found.
    if (sendingDone_) FinishFirstCheck();
    return;
  }
  if (present) {
    Finish(WakeEnd::Outcome::Woke);
    return;
  }
  // The next check begins an interval after this one began, at once when that is past;
  // the deadline ends the wait whatever runs then.
  const std::chrono::milliseconds took(sinceCheckBegan_.elapsed());
  nextCheck_.start(std::max(interval_ - took, std::chrono::milliseconds(0)));
}

void HostWaker::CheckFailed(const QString& message) {
  // The engine tries again after a failed start, and gives up after a few in a row.
  if (running_ && !engine_.IsRunning())
    Finish(WakeEnd::Outcome::CheckFailed, message.toStdString());
}

void HostWaker::Cancel() {
  if (running_) Finish(WakeEnd::Outcome::Cancelled);
}

void HostWaker::Finish(WakeEnd::Outcome outcome, std::string reason) {
  running_ = false;
  nextCheck_.stop();
  deadline_.stop();
  engine_.Stop();
  end_ = {outcome, Elapsed(), std::move(reason)};
  emit ended();
}

std::chrono::milliseconds HostWaker::Elapsed() const {
  return std::chrono::milliseconds(sinceSending_.elapsed());
}
