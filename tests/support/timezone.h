#pragma once

#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

/// The local time zone is zone (a TZ value) while it lives, and as before afterwards.
class LocalTimeZone {
public:
  explicit LocalTimeZone(const char* zone) {
    if (const char* before = std::getenv("TZ")) before_ = before;
    setenv("TZ", zone, 1);
    tzset();
  }
  ~LocalTimeZone() {
    if (before_) {
      setenv("TZ", before_->c_str(), 1);
    } else {
      unsetenv("TZ");
    }
    tzset();
  }
  LocalTimeZone(const LocalTimeZone&) = delete;
  LocalTimeZone& operator=(const LocalTimeZone&) = delete;

private:
  std::optional<std::string> before_;
};
