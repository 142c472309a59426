#pragma once

#include "web/listenaddress.h"

#include <chrono>
#include <functional>
#include <memory>
#include <set>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

class BasicAuth;

/// A request as the server's handler sees it: the head of a GET or HEAD request.
struct HttpRequest {
  std::string method;  ///< "GET" or "HEAD"
  std::string path;    ///< the target without its query
  std::string acceptEncoding;
};

/// What the handler answers. The body is shared, so that the same text can go to many
/// clients at once without a copy for each.
struct HttpResponse {
  int status = 200;
  std::string contentType = "text/plain; charset=utf-8";
  std::shared_ptr<const std::string> body;
  std::vector<std::pair<std::string, std::string>> headers;  ///< further header fields
};

/// A short text answer with the given status ("Not Found"), a line break added.
HttpResponse TextResponse(int status, std::string text);

/// Answers a request; called on the server's thread, so it must be quick and must not
/// wait on anything the program's other threads hold for long.
using HttpHandler = std::function<HttpResponse(const HttpRequest&)>;

/// The server cannot listen (address taken, not this machine's, no permission).
class HttpServerError : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

/// What a client may cost the server. Whatever clients do, each holds at most one slot of
/// maxConnections, a few kilobytes of buffer and one deadline at a time.
struct HttpLimits {
  /// Connections served at once. Further clients wait in the system's queue until one
  /// ends; a connection that has been waiting for a request for longer than idleGrace
  /// (a client that means to ask sends its request at once) gives its slot up to a
  /// newcomer then, so that idle or trickling clients cannot shut others out.
  int maxConnections = 64;
  /// The request line and the header fields together; more gets 431.
  std::size_t headBytes = 8 * 1024;
  /// How long a request's head may take to arrive, whole, from the moment the server waits
  /// for it (a new connection, or the next request of a kept-alive one). A client that
  /// takes longer, however steadily it trickles bytes, is disconnected.
  std::chrono::milliseconds headTime{10'000};
  /// How long writing one response may take (a client that does not read).
  std::chrono::milliseconds writeTime{10'000};
  std::chrono::milliseconds idleGrace{250};
};

/// An HTTP/1.1 server on a thread of its own (Boost.Beast on one Asio event loop): every
/// connection is served without blocking, so a slow or idle client never holds up another
/// one, nor the program's checks. Only GET and HEAD are served; a request with a body
/// gets 413, another method 405, a head that cannot be parsed 400. Connections are kept
/// alive as HTTP/1.1 asks.
///
/// With a BasicAuth, every path but those in openPaths asks for HTTP basic authentication
/// (401 with WWW-Authenticate); the passwords are checked on a second thread, so bcrypt's
/// deliberate slowness holds up no other client.
class HttpServer final {
public:
  struct Options {
    HttpLimits limits;
    BasicAuth* auth = nullptr;         ///< must outlive the server; none: no authentication
    std::set<std::string> openPaths;  ///< served without authentication
    /// Told of trouble on the server's thread (a handler that threw); the server goes on.
    std::function<void(const std::string& message)> report;
  };

  /// Listens at once and serves until destroyed. Throws HttpServerError when it cannot
  /// listen.
  HttpServer(const ListenAddress& where, HttpHandler handler, Options options);
  ~HttpServer();
  HttpServer(const HttpServer&) = delete;
  HttpServer& operator=(const HttpServer&) = delete;

  /// The address and the port listened on (the one the system picked for port 0).
  const ListenAddress& Listening() const;

private:
  class Impl;
  std::unique_ptr<Impl> impl_;
};
