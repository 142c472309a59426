#pragma once

#include <QEventLoop>
#include <QTimer>

#include <functional>

/// Runs the event loop until done() holds or timeoutMs passed; returns done(). It looks
/// every few milliseconds and sleeps in between.
inline bool WaitUntil(const std::function<bool()>& done, int timeoutMs = 20000) {
  if (done()) return true;
  QEventLoop loop;
  QTimer look;
  QObject::connect(&look, &QTimer::timeout, &loop, [&] {
    if (done()) loop.quit();
  });
  QTimer bound;
  bound.setSingleShot(true);
  QObject::connect(&bound, &QTimer::timeout, &loop, &QEventLoop::quit);
  look.start(5);
  bound.start(timeoutMs);
  loop.exec();
  return done();
}
