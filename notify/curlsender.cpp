#include "notify/sender.h"

#include "model/escaping.h"
#include "notify/mailtext.h"

#include <curl/curl.h>

#include <atomic>
#include <cstring>
#include <memory>
#include <mutex>

namespace {

// Enough of a server's answer to say why it refused.
constexpr std::size_t kAnswerKept = 300;

struct EasyCleanup {
  void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
};
struct ListCleanup {
  void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};
using Easy = std::unique_ptr<CURL, EasyCleanup>;
using List = std::unique_ptr<curl_slist, ListCleanup>;

void Append(List& list, const std::string& line) {
  curl_slist* longer = curl_slist_append(list.get(), line.c_str());
  if (longer == nullptr) throw std::bad_alloc();
  list.release();
  list.reset(longer);
}

std::size_t KeepAnswer(char* data, std::size_t size, std::size_t count, void* into) {
  auto& answer = *static_cast<std::string*>(into);
  const std::size_t bytes = size * count;
  answer.append(data, std::min(bytes, kAnswerKept - std::min(kAnswerKept, answer.size())));
  return bytes;
}

struct Upload {
  std::string_view left;
};

std::size_t ReadUpload(char* buffer, std::size_t size, std::size_t count, void* from) {
  auto& upload = *static_cast<Upload*>(from);
  const std::size_t bytes = std::min(size * count, upload.left.size());
  std::memcpy(buffer, upload.left.data(), bytes);
  upload.left.remove_prefix(bytes);
  return bytes;
}

// libcurl asks about once a second, also while it waits for an answer.
int AbortWhenStopping(void* stopping, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  return static_cast<const std::atomic<bool>*>(stopping)->load() ? 1 : 0;
}

/// A request with what every request has: its bounds, no signals (it runs on a thread of
/// its own), no redirects, only the protocols the channel speaks, an end when the program
/// ends.
class Request {
public:
  Request(const Channel& channel, const char* protocols, std::chrono::milliseconds timeLimit,
          const std::atomic<bool>& stopping)
      : channel_(channel), handle_(curl_easy_init()) {
    if (!handle_) throw std::bad_alloc();
    CURL* h = handle_.get();
    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, protocols);
    curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, static_cast<long>(timeLimit.count()));
    curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(timeLimit.count() / 3 + 1));
    curl_easy_setopt(h, CURLOPT_ERRORBUFFER, error_);
    curl_easy_setopt(h, CURLOPT_USERAGENT, "Lanterix");
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, KeepAnswer);
    curl_easy_setopt(h, CURLOPT_WRITEDATA, &answer_);
    curl_easy_setopt(h, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(h, CURLOPT_XFERINFOFUNCTION, AbortWhenStopping);
    curl_easy_setopt(h, CURLOPT_XFERINFODATA, const_cast<std::atomic<bool>*>(&stopping));
    if (!channel.password.empty()) {
      curl_easy_setopt(h, CURLOPT_USERNAME, channel.user.c_str());
      curl_easy_setopt(h, CURLOPT_PASSWORD, channel.password.c_str());
    }
  }

  CURL* get() const { return handle_.get(); }

  /// Runs it; an HTTP answer other than 2xx is a failure.
  SendOutcome Perform() {
    const CURLcode result = curl_easy_perform(handle_.get());
    if (result != CURLE_OK) {
      const std::string why = error_[0] != '\0' ? error_ : curl_easy_strerror(result);
      return {false, MaskSecrets(TerminalText(why), channel_)};
    }
    long status = 0;
    curl_easy_getinfo(handle_.get(), CURLINFO_RESPONSE_CODE, &status);
    if (channel_.kind != ChannelKind::Email && (status < 200 || status > 299)) {
      std::string answer = TerminalText(answer_.substr(0, answer_.find('\n')));
      return {false, MaskSecrets("answered HTTP " + std::to_string(status) +
                                     (answer.empty() ? "" : ": " + answer),
                                 channel_)};
    }
    return {true, {}};
  }

private:
  const Channel& channel_;
  Easy handle_;
  char error_[CURL_ERROR_SIZE] = {};
  std::string answer_;
};

SendOutcome PostJson(const Channel& channel, const std::string& url, const std::string& body,
                     const std::vector<std::string>& headerLines, std::chrono::milliseconds limit,
                     const std::atomic<bool>& stopping) {
  Request request(channel, "http,https", limit, stopping);
  List headers;
  Append(headers, "Content-Type: application/json; charset=utf-8");
  for (const std::string& line : headerLines) Append(headers, line);
  CURL* h = request.get();
  curl_easy_setopt(h, CURLOPT_URL, url.c_str());
  curl_easy_setopt(h, CURLOPT_HTTPHEADER, headers.get());
  curl_easy_setopt(h, CURLOPT_POSTFIELDS, body.data());
  curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
  return request.Perform();
}

SendOutcome SendMail(const Channel& channel, const Message& message, std::chrono::milliseconds limit,
                     const std::atomic<bool>& stopping) {
  Request request(channel, "smtp,smtps", limit, stopping);
  CURL* h = request.get();
  const std::string mail = MailText(message, channel.from, channel.to, std::chrono::system_clock::now());
  Upload upload{mail};
  List recipients;
  for (const std::string& address : channel.to) Append(recipients, "<" + address + ">");
  const std::string from = "<" + channel.from + ">";
  curl_easy_setopt(h, CURLOPT_URL, channel.target.c_str());
  // STARTTLS wherever the server offers it; a password never goes over a connection
  // without TLS.
  curl_easy_setopt(h, CURLOPT_USE_SSL,
                   channel.password.empty() ? static_cast<long>(CURLUSESSL_TRY)
                                            : static_cast<long>(CURLUSESSL_ALL));
  curl_easy_setopt(h, CURLOPT_MAIL_FROM, from.c_str());
  curl_easy_setopt(h, CURLOPT_MAIL_RCPT, recipients.get());
  curl_easy_setopt(h, CURLOPT_UPLOAD, 1L);
  curl_easy_setopt(h, CURLOPT_READFUNCTION, ReadUpload);
  curl_easy_setopt(h, CURLOPT_READDATA, &upload);
  curl_easy_setopt(h, CURLOPT_INFILESIZE_LARGE, static_cast<curl_off_t>(mail.size()));
  return request.Perform();
}

void StartCurlOnce() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

}  // namespace

CurlSender::CurlSender(std::chrono::milliseconds timeLimit) : timeLimit_(timeLimit) { StartCurlOnce(); }

SendOutcome CurlSender::Send(const Channel& channel, const Message& message) {
  if (stopping_) return {false, "the program is ending"};
  const std::vector<std::string> bearer =
      channel.token.empty() ? std::vector<std::string>{}
                            : std::vector<std::string>{"Authorization: Bearer " + channel.token};
  try {
    switch (channel.kind) {
      case ChannelKind::Ntfy:
        return PostJson(channel, channel.target,
                        "{\"topic\": " + JsonString(channel.topic) + ", \"title\": " +
                            JsonString(message.title) + ", \"message\": " + JsonString(message.text) +
                            "}",
                        bearer, timeLimit_, stopping_);
      case ChannelKind::Gotify:
        return PostJson(channel, channel.target,
                        "{\"title\": " + JsonString(message.title) + ", \"message\": " +
                            JsonString(message.text) + ", \"priority\": 5}",
                        {"X-Gotify-Key: " + channel.token}, timeLimit_, stopping_);
      case ChannelKind::Webhook:
        return PostJson(channel, channel.target, message.json, bearer, timeLimit_, stopping_);
      case ChannelKind::Email:
        return SendMail(channel, message, timeLimit_, stopping_);
      case ChannelKind::Desktop:
        break;
    }
    return {false, "desktop notices are shown by the window only"};
  } catch (const std::bad_alloc&) {
    return {false, "out of memory"};
  }
}
