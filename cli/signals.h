#pragma once

#include <QObject>

#include <functional>

/// Catches SIGINT, SIGTERM and SIGHUP: each is noted at once (CaughtInterrupt) and handed
/// to onInterrupt from the event loop. Catches SIGPIPE as well, so that writing to a pipe
/// whose reader has gone fails with EPIPE and the program can end its interpreters before
/// it ends itself (EndAsByBrokenPipe). Caught signals return to their default in the
/// programs started later. Returns false when the signals cannot be caught.
///
/// With onHangup (lanterix-check --listen), SIGHUP interrupts nothing: it is handed to
/// onHangup from the event loop and is never noted as an interrupt.
bool CatchSignals(QObject& parent, std::function<void(int signal)> onInterrupt,
                  std::function<void()> onHangup = {});

/// The SIGINT, SIGTERM or SIGHUP caught so far, 0 when none came. Known as soon as the signal
/// arrived, even when the event loop has not handled it yet.
int CaughtInterrupt();

/// Ends the process as an uncaught SIGPIPE does, so that a shell sees 128 + 13 = 141.
[[noreturn]] void EndAsByBrokenPipe();
