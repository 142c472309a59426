#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

/// Where a notification goes.
enum class ChannelKind {
  Ntfy,     ///< ntfy://HOST/TOPIC (ntfys:// over TLS), published as JSON
  Gotify,   ///< gotify://HOST/TOKEN (gotifys:// over TLS)
  Webhook,  ///< http(s)://...: the message and its changes POSTed as JSON
  Email,    ///< smtp://[USER@]HOST[:PORT]/?to=ADDRESS[,ADDRESS...] (smtps:// over TLS)
  Desktop,  ///< desktop: the notice of the desktop the program runs on
};

/// One channel of the notifications file: its URL and options read. Its secrets (tokens,
/// passwords, a webhook's query) are kept for sending only; every text for people names
/// the channel by `shown`.
struct Channel {
  ChannelKind kind = ChannelKind::Webhook;
  /// What is sent to: the http(s) URL of the request (ntfy: its server's root), or
  /// smtp(s)://HOST:PORT for e-mail; empty for the desktop.
  std::string target;
  std::string topic;     ///< ntfy
  std::string user;      ///< the login: basic authentication over HTTP, SMTP's AUTH
  std::string password;  ///< secret
  /// Secret: ntfy's access token, Gotify's application token, a webhook's bearer token.
  std::string token;
  std::string from;             ///< e-mail: the sender's address
  std::vector<std::string> to;  ///< e-mail: the recipients
  std::string shown;            ///< the URL with its secrets masked ("***")
  std::vector<std::string> secrets;  ///< every secret as written in the line and as meant

  bool HoldsSecret() const { return !secrets.empty(); }
};

/// A channel line read, or why it cannot be used. The error never repeats a secret.
struct ChannelParse {
  std::optional<Channel> channel;
  std::string error;
};

/// Reads a channel: its URL, then options separated by blanks (token=TOKEN,
/// password=PASSWORD, from=ADDRESS). A URL's user information may hold a user and a
/// password (USER:PASSWORD@HOST), percent-encoded.
ChannelParse ParseChannel(std::string_view line);

/// text with every secret of channel replaced by "***", for messages that may repeat what
/// a server or library said about a request.
std::string MaskSecrets(std::string text, const Channel& channel);

/// The name of the kind, as messages use it: "ntfy", "Gotify", "webhook", "e-mail",
/// "desktop".
std::string_view ChannelKindName(ChannelKind kind);

/// This machine's host name ("localhost" when it has none), which names the sender.
std::string ThisMachineName();
