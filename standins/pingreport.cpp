#include "standins/pingreport.h"

#include "standins/inetaddr.h"

#include <algorithm>
#include <charconv>
#include <optional>

namespace standin {

std::string PingingText(std::uint32_t target, std::size_t payloadSize) {
  return "\r\nPinging " + FormatIPv4(target) + " with " + std::to_string(payloadSize) +
         " bytes of data:\r\n";
}

std::string ResultLine(const PingResult& r) {
  switch (r.kind) {
    case PingResult::Kind::Reply: {
      const std::uint32_t ms = r.roundTripUs / 1000;
      const std::string time = ms == 0 ? "time<1ms" : "time=" + std::to_string(ms) + "ms";
      return "Reply from " + FormatIPv4(r.from) + ": bytes=" + std::to_string(r.bytes) + " " +
             time + " TTL=" + std::to_string(r.ttl) + "\r\n";
    }
    case PingResult::Kind::Unreachable:
      return "Reply from " + FormatIPv4(r.from) + ": Destination " +
             (r.netUnreachable ? "net" : "host") + " unreachable.\r\n";
    case PingResult::Kind::TtlExpired:
      return "Reply from " + FormatIPv4(r.from) + ": TTL expired in transit.\r\n";
    case PingResult::Kind::TimedOut:
      return "Request timed out.\r\n";
    case PingResult::Kind::TransmitFailed:
      return "PING: transmit failed. General failure.\r\n";
  }
  return {};
}

std::string StatisticsText(std::uint32_t target, const std::vector<PingResult>& results) {
  const std::size_t sent = results.size();
  std::size_t received = 0;
  std::vector<std::uint32_t> times;
  for (const auto& r : results) {
    if (r.kind == PingResult::Kind::Reply) times.push_back(r.roundTripUs / 1000);
    if (r.kind == PingResult::Kind::Reply || r.kind == PingResult::Kind::Unreachable ||
        r.kind == PingResult::Kind::TtlExpired)
      ++received;
  }
  const std::size_t lost = sent - received;
  const std::size_t percent = sent == 0 ? 0 : lost * 100 / sent;
  std::string text = "\r\nPing statistics for " + FormatIPv4(target) + ":\r\n" +
                     "    Packets: Sent = " + std::to_string(sent) +
                     ", Received = " + std::to_string(received) + ", Lost = " +
                     std::to_string(lost) + " (" + std::to_string(percent) + "% loss),\r\n";
  if (!times.empty()) {
    std::uint64_t sum = 0;
    for (const auto t : times) sum += t;
    const auto [min, max] = std::minmax_element(times.begin(), times.end());
    text += "Approximate round trip times in milli-seconds:\r\n    Minimum = " +
            std::to_string(*min) + "ms, Maximum = " + std::to_string(*max) +
            "ms, Average = " + std::to_string(sum / times.size()) + "ms\r\n";
  }
  return text;
}

std::string UnknownHostText(std::string_view text) {
  return "Ping request could not find host " + std::string(text) +
         ". Please check the name and try again.\r\n";
}

int PingExitCode(const std::vector<PingResult>& results) {
  const bool replied = std::any_of(results.begin(), results.end(), [](const PingResult& r) {
    return r.kind == PingResult::Kind::Reply;
  });
  return replied ? 0 : 1;
}

namespace {

// The text right after "key" in line, up to the next blank (or the whole rest).
std::string_view ValueAfter(std::string_view line, std::string_view key) {
  const std::size_t at = line.find(key);
  if (at == std::string_view::npos) return {};
  line.remove_prefix(at + key.size());
  return line.substr(0, line.find(' '));
}

std::optional<int> Number(std::string_view text) {
  int value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end == text.data()) return std::nullopt;
  return value;
}

// Milliseconds with an optional fraction ("0.054") as microseconds.
std::optional<std::uint32_t> Micros(std::string_view text) {
  const std::size_t dot = text.find('.');
  const auto whole = Number(text.substr(0, dot));
  if (!whole || *whole < 0) return std::nullopt;
  std::uint32_t us = static_cast<std::uint32_t>(*whole) * 1000;
  if (dot != std::string_view::npos) {
    std::string_view fraction = text.substr(dot + 1, 3);
    std::uint32_t scale = 100;
    for (const char c : fraction) {
      if (c < '0' || c > '9') break;
      us += static_cast<std::uint32_t>(c - '0') * scale;
      scale /= 10;
    }
  }
  return us;
}

}  // namespace

std::vector<PingResult> IputilsPingTranslator::Settle(int seq, const PingResult& result) {
  std::vector<PingResult> ready;
  if (seq < nextToReport_ || seq > count_ || pending_.count(seq)) return ready;  // late or duplicate
  // Earlier requests still open when a later one is settled have had their chance.
  while (nextToReport_ < seq) {
    const auto it = pending_.find(nextToReport_);
    ready.push_back(it != pending_.end() ? it->second : PingResult{});
    if (it != pending_.end()) pending_.erase(it);
    ++nextToReport_;
  }
  ready.push_back(result);
  ++nextToReport_;
  return ready;
}

std::vector<PingResult> IputilsPingTranslator::Feed(std::string_view line) {
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  PingResult result;
  // "40 bytes from 10.0.0.1: icmp_seq=1 ttl=64 time=0.045 ms"
  if (const std::size_t at = line.find(" bytes from "); at != std::string_view::npos) {
    const auto bytes = Number(line.substr(0, at));
    std::string_view fromText = ValueAfter(line, " bytes from ");
    if (!fromText.empty() && fromText.back() == ':') fromText.remove_suffix(1);
    const auto source = ParseInetAddress(fromText);
    const auto seq = Number(ValueAfter(line, "icmp_seq="));
    const auto ttl = Number(ValueAfter(line, "ttl="));
    const auto time = Micros(ValueAfter(line, "time="));
    if (!bytes || !source || !seq || !ttl || !time || *bytes < 8) return {};
    result.kind = PingResult::Kind::Reply;
    result.from = *source;
    result.bytes = static_cast<std::size_t>(*bytes - 8);
    result.ttl = *ttl;
    result.roundTripUs = *time;
    return Settle(*seq, result);
  }
  // "From 10.0.0.1 icmp_seq=1 Destination Host Unreachable"
  if (line.starts_with("From ")) {
    const auto source = ParseInetAddress(ValueAfter(line, "From "));
    const auto seq = Number(ValueAfter(line, "icmp_seq="));
    if (!source || !seq) return {};
    result.from = *source;
    if (line.find("Time to live exceeded") != std::string_view::npos) {
      result.kind = PingResult::Kind::TtlExpired;
    } else if (line.find("Unreachable") != std::string_view::npos) {
      result.kind = PingResult::Kind::Unreachable;
      result.netUnreachable = line.find("Net Unreachable") != std::string_view::npos;
    } else {
      return {};
    }
    return Settle(*seq, result);
  }
  // "ping: connect: Network is unreachable": nothing could be sent at all.
  if (line.find(": connect: ") != std::string_view::npos) {
    result.kind = PingResult::Kind::TransmitFailed;
    return SettleRest(result);
  }
  // "ping: sendmsg: Network is unreachable": the next open request could not be sent.
  if (line.find(": sendmsg: ") != std::string_view::npos ||
      line.find(": sendto: ") != std::string_view::npos) {
    result.kind = PingResult::Kind::TransmitFailed;
    int seq = nextToReport_;
    while (pending_.count(seq)) ++seq;
    if (seq > count_) return {};
    if (seq == nextToReport_) return Settle(seq, result);
    pending_[seq] = result;
  }
  return {};
}

std::vector<PingResult> IputilsPingTranslator::Finish() { return SettleRest(PingResult{}); }

std::vector<PingResult> IputilsPingTranslator::SettleRest(const PingResult& missing) {
  std::vector<PingResult> ready;
  while (nextToReport_ <= count_) {
    const auto it = pending_.find(nextToReport_);
    ready.push_back(it != pending_.end() ? it->second : missing);
    ++nextToReport_;
  }
  pending_.clear();
  return ready;
}

}  // namespace standin
