#include "notify/channel.h"

#include "model/text.h"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <climits>

namespace {

constexpr std::string_view kMask = "***";

struct Scheme {
  std::string_view name;
  ChannelKind kind;
  bool tls;
};

constexpr std::array kSchemes{
    Scheme{"ntfy", ChannelKind::Ntfy, false},     Scheme{"ntfys", ChannelKind::Ntfy, true},
    Scheme{"gotify", ChannelKind::Gotify, false}, Scheme{"gotifys", ChannelKind::Gotify, true},
    Scheme{"http", ChannelKind::Webhook, false},  Scheme{"https", ChannelKind::Webhook, true},
    Scheme{"smtp", ChannelKind::Email, false},    Scheme{"smtps", ChannelKind::Email, true},
    Scheme{"desktop", ChannelKind::Desktop, false},
};

/// A URL cut into its parts; user information and path still percent-encoded.
struct UrlParts {
  std::string_view scheme;
  std::string_view userInfo;
  bool hasUserInfo = false;
  std::string_view host;  ///< with its brackets for an IPv6 address
  std::string_view port;
  std::string_view path;   ///< from its "/" on
  std::string_view query;  ///< after "?"
  bool hasQuery = false;
};

bool IsBlank(char c) { return static_cast<unsigned char>(c) <= 32 || c == 0x7F; }

std::string Lower(std::string_view text) {
  std::string lower(text);
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](unsigned char c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c); });
  return lower;
}

/// The text percent-decoded; nullopt for a broken escape or a decoded control character,
/// which could split a header or an SMTP command.
std::optional<std::string> PercentDecoded(std::string_view text) {
  std::string decoded;
  for (std::size_t n = 0; n < text.size(); ++n) {
    char c = text[n];
    if (c == '%') {
      if (n + 2 >= text.size()) return std::nullopt;
      const int high = HexDigitValue(text[n + 1]);
      const int low = HexDigitValue(text[n + 2]);
      if (high < 0 || low < 0) return std::nullopt;
      c = static_cast<char>(high * 16 + low);
      n += 2;
    }
    if (static_cast<unsigned char>(c) < 32 || c == 0x7F) return std::nullopt;
    decoded += c;
  }
  return decoded;
}

std::optional<UrlParts> SplitUrl(std::string_view url) {
  UrlParts parts;
  const std::size_t colon = url.find("://");
  if (colon == std::string_view::npos || colon == 0) return std::nullopt;
  parts.scheme = url.substr(0, colon);
  std::string_view rest = url.substr(colon + 3);
  const std::size_t fragment = rest.find('#');
  if (fragment != std::string_view::npos) rest = rest.substr(0, fragment);
  const std::size_t authorityEnd = rest.find_first_of("/?");
  std::string_view authority = rest.substr(0, authorityEnd);
  rest = authorityEnd == std::string_view::npos ? std::string_view() : rest.substr(authorityEnd);
  const std::size_t at = authority.rfind('@');
  if (at != std::string_view::npos) {
    parts.userInfo = authority.substr(0, at);
    parts.hasUserInfo = true;
    authority = authority.substr(at + 1);
  }
  std::size_t hostEnd = 0;
  if (authority.starts_with('[')) {
    hostEnd = authority.find(']');
    if (hostEnd == std::string_view::npos) return std::nullopt;
    ++hostEnd;
  } else {
    hostEnd = std::min(authority.find(':'), authority.size());
  }
  parts.host = authority.substr(0, hostEnd);
  if (hostEnd < authority.size()) {
    if (authority[hostEnd] != ':') return std::nullopt;
    parts.port = authority.substr(hostEnd + 1);
    unsigned port = 0;
    const auto [end, error] = std::from_chars(parts.port.data(), parts.port.data() + parts.port.size(), port);
    if (error != std::errc() || end != parts.port.data() + parts.port.size() || port == 0 ||
        port > 65535)
      return std::nullopt;
  }
  const std::size_t question = rest.find('?');
  parts.path = rest.substr(0, question);
  if (question != std::string_view::npos) {
    parts.query = rest.substr(question + 1);
    parts.hasQuery = true;
  }
  return parts;
}

/// The path's segments, without empty ones.
std::vector<std::string_view> Segments(std::string_view path) {
  std::vector<std::string_view> segments;
  while (!path.empty()) {
    const std::size_t slash = path.find('/');
    const std::string_view segment = path.substr(0, slash);
    if (!segment.empty()) segments.push_back(segment);
    if (slash == std::string_view::npos) break;
    path.remove_prefix(slash + 1);
  }
  return segments;
}

std::string HostPort(const UrlParts& parts) {
  return std::string(parts.host) + (parts.port.empty() ? "" : ":" + std::string(parts.port));
}

/// An e-mail address fit for SMTP's commands and the message's headers.
bool IsMailAddress(std::string_view address) {
  const std::size_t at = address.find('@');
  return at != std::string_view::npos && at > 0 && at + 1 < address.size() &&
         address.find_first_of("<>,;\"() \t\r\n") == std::string_view::npos;
}

class ChannelReader {
public:
  ChannelParse Read(std::string_view line) {
    std::vector<std::string_view> words;
    for (std::size_t n = 0; n < line.size();) {
      while (n < line.size() && IsBlank(line[n])) ++n;
      const std::size_t start = n;
      while (n < line.size() && !IsBlank(line[n])) ++n;
      if (n > start) words.push_back(line.substr(start, n - start));
    }
    if (words.empty()) return Fail("no channel");
    if (!ReadUrl(words.front())) return Fail(error_);
    for (std::size_t n = 1; n < words.size(); ++n) {
      if (!ReadOption(words[n])) return Fail(error_);
    }
    if (!Complete()) return Fail(error_);
    return {std::move(channel_), {}};
  }

private:
  ChannelParse Fail(std::string error) { return {std::nullopt, std::move(error)}; }

  bool Error(std::string message) {
    error_ = std::move(message);
    return false;
  }

  void AddSecret(std::string_view written, const std::string& meant) {
    for (const std::string_view secret : {written, std::string_view(meant)}) {
      if (!secret.empty() &&
          std::find(channel_.secrets.begin(), channel_.secrets.end(), secret) == channel_.secrets.end())
        channel_.secrets.emplace_back(secret);
    }
  }

  bool ReadUrl(std::string_view url) {
    if (url == "desktop" || url == "desktop://" || url == "desktop:") {
      channel_.kind = ChannelKind::Desktop;
      channel_.shown = "desktop";
      return true;
    }
    const std::size_t colon = url.find("://");
    const std::string scheme = Lower(url.substr(0, colon));
    const auto known = std::find_if(kSchemes.begin(), kSchemes.end(),
                                    [&](const Scheme& s) { return s.name == scheme; });
    if (colon == std::string_view::npos || known == kSchemes.end() ||
        known->kind == ChannelKind::Desktop)
      return Error("not a channel's URL (it starts with ntfy://, ntfys://, gotify://, "
                   "gotifys://, http://, https://, smtp:// or smtps://, or is desktop)");
    channel_.kind = known->kind;
    tls_ = known->tls;
    const std::optional<UrlParts> parts = SplitUrl(url);
    if (!parts || parts->host.empty() || !PercentDecoded(parts->host))
      return Error(scheme + "://: the URL names no host, or its port is not a number from 1 to 65535");
    parts_ = *parts;
    if (parts_.hasUserInfo && !ReadUserInfo()) return false;
    switch (channel_.kind) {
      case ChannelKind::Ntfy: return ReadNtfy();
      case ChannelKind::Gotify: return ReadGotify();
      case ChannelKind::Webhook: return ReadWebhook(url);
      case ChannelKind::Email: return ReadEmail();
      case ChannelKind::Desktop: break;
    }
    return true;
  }

  bool ReadUserInfo() {
    const std::string_view info = parts_.userInfo;
    const std::size_t colon = info.find(':');
    const auto user = PercentDecoded(info.substr(0, colon));
    if (!user || user->empty()) return Error("the URL's user is empty or holds a control character");
    channel_.user = *user;
    if (colon == std::string_view::npos) return true;
    const auto password = PercentDecoded(info.substr(colon + 1));
    if (!password || password->empty())
      return Error("the URL's password is empty or holds a control character");
    channel_.password = *password;
    AddSecret(info.substr(colon + 1), *password);
    return true;
  }

  std::string ShownUser() const {
    if (channel_.user.empty()) return {};
    const std::size_t colon = parts_.userInfo.find(':');
    return std::string(parts_.userInfo.substr(0, colon)) +
           (colon == std::string_view::npos ? "" : ":" + std::string(kMask)) + "@";
  }

  std::string HttpRoot() const { return std::string(tls_ ? "https://" : "http://") + HostPort(parts_); }

  /// The path's last segment, decoded, which names the topic or token (form says how:
  /// "ntfy://HOST/TOPIC"), and the path before it.
  bool SplitLastSegment(std::string_view form, std::string_view what, std::string& before,
                        std::string& last, std::string_view& lastWritten) {
    const std::vector<std::string_view> segments = Segments(parts_.path);
    if (segments.empty()) return Error(std::string(form) + ": the URL names no " + std::string(what));
    const auto decoded = PercentDecoded(segments.back());
    if (!decoded)
      return Error(std::string(form) + ": the " + std::string(what) + " holds a control character");
    for (std::size_t n = 0; n + 1 < segments.size(); ++n) before += "/" + std::string(segments[n]);
    last = *decoded;
    lastWritten = segments.back();
    return true;
  }

  bool ReadNtfy() {
    std::string before;
    std::string_view written;
    if (!SplitLastSegment("ntfy://HOST/TOPIC", "topic", before, channel_.topic, written)) return false;
    // A server under a path of its own publishes there; the topic goes in the JSON.
    channel_.target = HttpRoot() + before + "/";
    channel_.shown = std::string(tls_ ? "ntfys://" : "ntfy://") + ShownUser() + HostPort(parts_) +
                     std::string(parts_.path);
    return true;
  }

  bool ReadGotify() {
    std::string before;
    std::string_view written;
    if (!SplitLastSegment("gotify://HOST/TOKEN", "token", before, channel_.token, written)) return false;
    AddSecret(written, channel_.token);
    channel_.target = HttpRoot() + before + "/message";
    channel_.shown = std::string(tls_ ? "gotifys://" : "gotify://") + ShownUser() +
                     HostPort(parts_) + before + "/" + std::string(kMask);
    return true;
  }

  bool ReadWebhook(std::string_view url) {
    // Services put their keys in the query; it is kept as a secret.
    if (parts_.hasQuery && !parts_.query.empty()) AddSecret(parts_.query, std::string(parts_.query));
    const std::string scheme(url.substr(0, url.find("://")));
    const std::string path = parts_.path.empty() ? "/" : std::string(parts_.path);
    const std::string query = parts_.hasQuery ? "?" + std::string(parts_.query) : "";
    channel_.target = Lower(scheme) + "://" + HostPort(parts_) + path + query;
    channel_.shown = Lower(scheme) + "://" + ShownUser() + HostPort(parts_) + path +
                     (query.empty() ? "" : "?" + std::string(kMask));
    return true;
  }

  bool ReadEmail() {
    std::string_view query = parts_.query;
    while (!query.empty()) {
      const std::size_t amp = query.find('&');
      const std::string_view pair = query.substr(0, amp);
      const std::size_t equals = pair.find('=');
      const std::string name = Lower(pair.substr(0, equals));
      const auto value = PercentDecoded(equals == std::string_view::npos ? "" : pair.substr(equals + 1));
      if (!value) return Error("smtp://: the value of " + name + "= holds a control character");
      if (name == "to") {
        std::string_view list = *value;
        while (!list.empty()) {
          const std::size_t comma = list.find(',');
          const std::string_view address = list.substr(0, comma);
          if (!IsMailAddress(address))
            return Error("smtp://: to= takes e-mail addresses separated by commas");
          channel_.to.emplace_back(address);
          list = comma == std::string_view::npos ? std::string_view() : list.substr(comma + 1);
        }
      } else if (name == "from") {
        if (!TakeFrom(*value)) return false;
      } else {
        return Error("smtp://: unknown setting '" + name + "' in the URL (to=, from=)");
      }
      query = amp == std::string_view::npos ? std::string_view() : query.substr(amp + 1);
    }
    channel_.target = std::string(tls_ ? "smtps://" : "smtp://") + HostPort(parts_);
    channel_.shown = std::string(tls_ ? "smtps://" : "smtp://") + ShownUser() + HostPort(parts_) +
                     "/?to=";
    for (std::size_t n = 0; n < channel_.to.size(); ++n)
      channel_.shown += (n ? "," : "") + channel_.to[n];
    return true;
  }

  bool TakeFrom(const std::string& address) {
    if (!IsMailAddress(address)) return Error("from= takes one e-mail address");
    channel_.from = address;
    return true;
  }

  bool ReadOption(std::string_view word) {
    const std::size_t equals = word.find('=');
    const std::string name(word.substr(0, equals));
    const std::string_view value = equals == std::string_view::npos ? "" : word.substr(equals + 1);
    const bool http = channel_.kind == ChannelKind::Ntfy || channel_.kind == ChannelKind::Webhook;
    if (name == "token" && http) {
      if (value.empty()) return Error("token= is empty");
      channel_.token = value;
      AddSecret(value, channel_.token);
    } else if (name == "password" && (http || channel_.kind == ChannelKind::Email)) {
      if (value.empty()) return Error("password= is empty");
      if (!channel_.password.empty()) return Error("the password is given twice");
      channel_.password = value;
      AddSecret(value, channel_.password);
    } else if (name == "from" && channel_.kind == ChannelKind::Email) {
      return TakeFrom(std::string(value));
    } else {
      return Error("option '" + name + "' does not go with a channel of " +
                   std::string(ChannelKindName(channel_.kind)) +
                   " (ntfy and webhooks take token= or password=, e-mail password= and from=)");
    }
    return true;
  }

  bool Complete() {
    if (channel_.kind == ChannelKind::Email) {
      if (channel_.to.empty()) return Error("smtp://: the URL names no recipient (?to=ADDRESS)");
      if (channel_.from.empty())
        channel_.from = channel_.user.find('@') != std::string::npos ? channel_.user
                                                                      : "lanterix@" + ThisMachineName();
    }
    if (!channel_.password.empty() && channel_.user.empty())
      return Error("a password needs a user: USER@HOST in the URL");
    if (!channel_.token.empty() && !channel_.password.empty() && channel_.kind != ChannelKind::Gotify)
      return Error("a token and a password do not go together");
    return true;
  }

  Channel channel_;
  UrlParts parts_;
  bool tls_ = false;
  std::string error_;
};

}  // namespace

ChannelParse ParseChannel(std::string_view line) { return ChannelReader().Read(line); }

std::string MaskSecrets(std::string text, const Channel& channel) {
  for (const std::string& secret : channel.secrets) {
    for (std::size_t at = text.find(secret); at != std::string::npos;
         at = text.find(secret, at + kMask.size()))
      text.replace(at, secret.size(), kMask);
  }
  return text;
}

std::string_view ChannelKindName(ChannelKind kind) {
  switch (kind) {
    case ChannelKind::Ntfy: return "ntfy";
    case ChannelKind::Gotify: return "Gotify";
    case ChannelKind::Webhook: return "webhook";
    case ChannelKind::Email: return "e-mail";
    case ChannelKind::Desktop: return "desktop";
  }
  return "channel";
}

std::string ThisMachineName() {
  char name[HOST_NAME_MAX + 1] = {};
  if (::gethostname(name, sizeof name - 1) != 0 || name[0] == '\0') return "localhost";
  return name;
}
