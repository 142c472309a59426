#include "history/uptimetext.h"

#include <cmath>
#include <cstdio>

std::string DurationText(HistoryTime::duration length) {
  const long long seconds = std::chrono::floor<std::chrono::seconds>(length).count();
  const long long minutes = seconds / 60;
  const long long hours = minutes / 60;
  const long long days = hours / 24;
  if (days > 0) return std::to_string(days) + " d " + std::to_string(hours % 24) + " h";
  if (hours > 0) return std::to_string(hours) + " h " + std::to_string(minutes % 60) + " min";
  if (minutes > 0) return std::to_string(minutes) + " min";
  return std::to_string(seconds) + " s";
}

std::string UptimePercentText(double ratio) {
  // A little above floor's reach, so that 0.9 reads 90.00 and not 89.99.
  const double hundredths = std::floor(ratio * 10000 + 1e-6);
  char text[32];
  std::snprintf(text, sizeof text, "%.2f %%", hundredths / 100);
  return text;
}
