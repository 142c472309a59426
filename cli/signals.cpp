#include "cli/signals.h"

#include <QSocketNotifier>

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cstdlib>

namespace {

volatile sig_atomic_t caughtInterrupt = 0;
// The signals reach the event loop through a pipe.
int signalPipe[2] = {-1, -1};

void OnInterrupt(int signal) {
  if (caughtInterrupt == 0) caughtInterrupt = signal;
  const unsigned char number = static_cast<unsigned char>(signal);
  [[maybe_unused]] const ssize_t written = ::write(signalPipe[1], &number, 1);
}

void OnHangupToReload(int signal) {
  const unsigned char number = static_cast<unsigned char>(signal);
  [[maybe_unused]] const ssize_t written = ::write(signalPipe[1], &number, 1);
}

void OnBrokenPipe(int) {}

bool Catch(int signal, void (*handler)(int)) {
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  return ::sigaction(signal, &action, nullptr) == 0;
}

}  // namespace

bool CatchSignals(QObject& parent, std::function<void(int)> onInterrupt,
                  std::function<void()> onHangup) {
  if (::pipe2(signalPipe, O_CLOEXEC | O_NONBLOCK) != 0) return false;
  auto* notifier = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, &parent);
  const bool hangupReloads = static_cast<bool>(onHangup);
  QObject::connect(notifier, &QSocketNotifier::activated, &parent,
                   [onInterrupt = std::move(onInterrupt), onHangup = std::move(onHangup)] {
                     unsigned char number = 0;
                     if (::read(signalPipe[0], &number, 1) != 1) return;
                     if (number == SIGHUP && onHangup) {
                       onHangup();
                     } else {
                       onInterrupt(number);
                     }
                   });
  // SIGHUP too: a closed terminal must not leave the interpreters, in groups of their own,
  // running on. A server has no terminal, and takes SIGHUP as the word to reload.
  return Catch(SIGINT, OnInterrupt) && Catch(SIGTERM, OnInterrupt) &&
         Catch(SIGHUP, hangupReloads ? OnHangupToReload : OnInterrupt) &&
         Catch(SIGPIPE, OnBrokenPipe);
}

int CaughtInterrupt() { return caughtInterrupt; }

void EndAsByBrokenPipe() {
  ::signal(SIGPIPE, SIG_DFL);
  ::raise(SIGPIPE);
  std::_Exit(128 + SIGPIPE);  // only if SIGPIPE is blocked
}
