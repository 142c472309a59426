#include "notify/mailtext.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <ctime>

namespace {

constexpr std::string_view kCrLf = "\r\n";

/// RFC 5322's date, in UTC and English whatever the locale.
std::string MailDate(std::chrono::system_clock::time_point date) {
  static constexpr const char* kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  static constexpr const char* kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                            "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  const std::time_t t = std::chrono::system_clock::to_time_t(date);
  std::tm utc{};
  gmtime_r(&t, &utc);
  char text[64];
  std::snprintf(text, sizeof text, "%s, %02d %s %04d %02d:%02d:%02d +0000", kDays[utc.tm_wday % 7],
                utc.tm_mday, kMonths[utc.tm_mon % 12], utc.tm_year + 1900, utc.tm_hour, utc.tm_min,
                utc.tm_sec);
  return text;
}

bool PlainAscii(std::string_view text) {
  for (const char c : text) {
    if (static_cast<unsigned char>(c) < 32 || static_cast<unsigned char>(c) > 126) return false;
  }
  return true;
}

/// The subject as encoded words of at most 75 characters, folded, each piece whole UTF-8
/// characters.
std::string EncodedSubject(std::string_view subject) {
  if (PlainAscii(subject) && subject.size() <= 900) return std::string(subject);
  constexpr std::size_t kPiece = 45;  // base64 of 45 bytes is 60 characters
  std::string encoded;
  while (!subject.empty()) {
    std::size_t length = std::min(kPiece, subject.size());
    // Never cut a character: back up over continuation bytes.
    while (length < subject.size() && length > 0 &&
           (static_cast<unsigned char>(subject[length]) & 0xC0) == 0x80)
      --length;
    if (length == 0) length = std::min(kPiece, subject.size());
    if (!encoded.empty()) encoded += std::string(kCrLf) + " ";
    encoded += "=?UTF-8?B?" + Base64(subject.substr(0, length)) + "?=";
    subject.remove_prefix(length);
  }
  return encoded;
}

}  // namespace

std::string Base64(std::string_view bytes) {
  static constexpr char kAlphabet[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  out.reserve((bytes.size() + 2) / 3 * 4);
  for (std::size_t n = 0; n < bytes.size(); n += 3) {
    const std::size_t left = bytes.size() - n;
    std::uint32_t group = static_cast<unsigned char>(bytes[n]) << 16;
    if (left > 1) group |= static_cast<unsigned char>(bytes[n + 1]) << 8;
    if (left > 2) group |= static_cast<unsigned char>(bytes[n + 2]);
    out += kAlphabet[(group >> 18) & 63];
    out += kAlphabet[(group >> 12) & 63];
    out += left > 1 ? kAlphabet[(group >> 6) & 63] : '=';
    out += left > 2 ? kAlphabet[group & 63] : '=';
  }
  return out;
}

std::string MailText(const Message& message, const std::string& from,
                     const std::vector<std::string>& to, std::chrono::system_clock::time_point date) {
  std::string recipients;
  for (const std::string& address : to) recipients += (recipients.empty() ? "" : ", ") + address;
  std::string mail;
  const auto header = [&mail](std::string_view name, const std::string& value) {
    mail += std::string(name) + ": " + value + std::string(kCrLf);
  };
  header("Date", MailDate(date));
  header("From", "Lanterix <" + from + ">");
  header("To", recipients);
  header("Subject", EncodedSubject(message.title));
  header("Auto-Submitted", "auto-generated");
  header("MIME-Version", "1.0");
  header("Content-Type", "text/plain; charset=utf-8");
  header("Content-Transfer-Encoding", "base64");
  mail += kCrLf;
  // Text in MIME's canonical form ends its lines in CR LF too.
  std::string text;
  for (const char c : message.text) {
    if (c == '\n') text += '\r';
    text += c;
  }
  const std::string body = Base64(text);
  for (std::size_t n = 0; n < body.size(); n += 76) mail += body.substr(n, 76) + std::string(kCrLf);
  return mail;
}
