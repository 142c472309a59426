#include "notify/outbox.h"

#include <charconv>

namespace {

void AddField(std::string& line, std::string_view field) {
  if (!line.empty() && line.back() != '\n') line += '\t';
  for (const char c : field) {
    switch (c) {
      case '\\': line += "\\\\"; break;
      case '\t': line += "\\t"; break;
      case '\n': line += "\\n"; break;
      case '\r': line += "\\r"; break;
      default: line += c;
    }
  }
}

std::string MillisText(NoticeTime time) {
  return std::to_string(
      std::chrono::duration_cast<std::chrono::milliseconds>(time.time_since_epoch()).count());
}

std::optional<NoticeTime> TimeOf(std::string_view text) {
  long long millis = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), millis);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return NoticeTime(std::chrono::duration_cast<NoticeTime::duration>(std::chrono::milliseconds(millis)));
}

/// The fields of one line, unescaped; nullopt for a broken escape.
std::optional<std::vector<std::string>> Fields(std::string_view line) {
  std::vector<std::string> fields(1);
  for (std::size_t n = 0; n < line.size(); ++n) {
    const char c = line[n];
    if (c == '\t') {
      fields.emplace_back();
    } else if (c != '\\') {
      fields.back() += c;
    } else if (++n < line.size()) {
      const char escaped = line[n];
      if (escaped == '\\') fields.back() += '\\';
      else if (escaped == 't') fields.back() += '\t';
      else if (escaped == 'n') fields.back() += '\n';
      else if (escaped == 'r') fields.back() += '\r';
      else return std::nullopt;
    } else {
      return std::nullopt;
    }
  }
  return fields;
}

}  // namespace

std::string RoundText(const NoticeRound& round) {
  std::string text;
  AddField(text, round.network);
  AddField(text, round.dnsServer);
  AddField(text, MillisText(round.at));
  for (const NoticeChange& change : round.changes) {
    text += '\n';
    for (const std::string& field : {change.kind, change.name, change.address, MillisText(change.at),
                                     MillisText(change.since), change.macAddress, change.dnsName})
      AddField(text, field);
  }
  return text;
}

std::optional<NoticeRound> RoundFromText(std::string_view text) {
  NoticeRound round;
  bool first = true;
  while (true) {
    const std::size_t end = text.find('\n');
    const auto fields = Fields(text.substr(0, end));
    if (!fields) return std::nullopt;
    const std::vector<std::string>& f = *fields;
    if (first) {
      const auto at = f.size() == 3 ? TimeOf(f[2]) : std::nullopt;
      if (!at) return std::nullopt;
      round.network = f[0];
      round.dnsServer = f[1];
      round.at = *at;
      first = false;
    } else {
      const auto at = f.size() == 7 ? TimeOf(f[3]) : std::nullopt;
      const auto since = f.size() == 7 ? TimeOf(f[4]) : std::nullopt;
      if (!at || !since) return std::nullopt;
      round.changes.push_back({f[0], f[1], f[2], *at, *since, f[5], f[6]});
    }
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return round;
}
