#include "web/httpserver.h"

#include "web/basicauth.h"

#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/thread_pool.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/http.hpp>

#include <optional>
#include <thread>
#include <unordered_set>

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;

namespace {

using Clock = std::chrono::steady_clock;

// While every slot is taken, how often the server looks for a connection that has waited
// long enough to give its slot up.
constexpr std::chrono::milliseconds kFullPoll{100};

std::shared_ptr<const std::string> Text(std::string text) {
  return std::make_shared<const std::string>(std::move(text));
}

}  // namespace

HttpResponse TextResponse(int status, std::string text) {
  HttpResponse response;
  response.status = status;
  response.body = Text(std::move(text) + "\n");
  return response;
}

class HttpServer::Impl {
public:
  Impl(const ListenAddress& where, HttpHandler handler, Options options);
  ~Impl();

  class Session;

  ListenAddress listening;
  HttpHandler handler;
  Options options;
  std::unordered_set<Session*> sessions;  // those that hold a slot
  bool stopping = false;

  asio::io_context io{1};
  tcp::acceptor acceptor{io};
  asio::steady_timer fullWait{io};
  bool full = false;
  asio::thread_pool authThread{1};
  std::thread thread;

  void AcceptNext();
  void WaitForSlot();
  bool FreeIdleSlot();
  void Release(Session* session);
};

class HttpServer::Impl::Session : public std::enable_shared_from_this<Session> {
public:
  Session(Impl& server, tcp::socket socket)
      : server_(server), stream_(std::move(socket)), buffer_(server.options.limits.headBytes) {
    server_.sessions.insert(this);
  }
  ~Session() { server_.Release(this); }

  void Start() { ReadHead(); }
  /// Waiting for a request's head since when (nullopt: busy with a request).
  std::optional<Clock::time_point> WaitingSince() const { return waitingSince_; }
  void Close() {
    beast::error_code ignored;
    stream_.socket().shutdown(tcp::socket::shutdown_both, ignored);
    stream_.close();
  }

private:
  void ReadHead() {
    parser_.emplace();
    parser_->header_limit(static_cast<std::uint32_t>(server_.options.limits.headBytes));
    waitingSince_ = Clock::now();
    stream_.expires_after(server_.options.limits.headTime);
    http::async_read_header(stream_, buffer_, *parser_,
                            [self = shared_from_this()](beast::error_code error, std::size_t) {
                              self->OnHead(error);
                            });
  }

  void OnHead(beast::error_code error) {
    waitingSince_.reset();
    if (error == http::error::header_limit || error == http::error::buffer_overflow) {
      Answer(TextResponse(431, "Request Header Fields Too Large"), false);
      return;
    }
    if (error == http::error::end_of_stream || error == beast::error::timeout ||
        error == asio::error::operation_aborted || error == asio::error::connection_reset ||
        error == asio::error::eof) {
      // Gone, idle or too slow: nothing to answer (a timed-out stream is closed already).
      Close();
      return;
    }
    if (error) {
      Answer(TextResponse(400, "Bad Request"), false);
      return;
    }
    const auto& head = parser_->get();
    const bool keepAlive = head.keep_alive();
    if (!parser_->is_done()) {
      Answer(TextResponse(413, "Payload Too Large: a request here has no body"), false);
      return;
    }
    if (head.method() != http::verb::get && head.method() != http::verb::head) {
      HttpResponse response = TextResponse(405, "Method Not Allowed");
      response.headers.emplace_back("Allow", "GET, HEAD");
      Answer(std::move(response), keepAlive);
      return;
    }
    request_.method = std::string(head.method_string());
    const std::string_view target(head.target().data(), head.target().size());
    request_.path = std::string(target.substr(0, target.find('?')));
    request_.acceptEncoding = std::string(head[http::field::accept_encoding]);
    if (server_.options.auth == nullptr || server_.options.openPaths.contains(request_.path)) {
      Answer(server_.handler(request_), keepAlive);
      return;
    }
    // bcrypt takes its time on the other thread; the answer comes back to this one.
    asio::post(server_.authThread, [self = shared_from_this(), keepAlive,
                                    authorization = std::string(head[http::field::authorization])] {
      const bool allowed = self->server_.options.auth->Allows(authorization);
      asio::post(self->server_.io, [self, keepAlive, allowed] {
        if (self->server_.stopping) return;
        if (allowed) {
          self->Answer(self->server_.handler(self->request_), keepAlive);
          return;
        }
        HttpResponse response = TextResponse(401, "Unauthorized");
        response.headers.emplace_back("WWW-Authenticate", "Basic realm=\"lanterix\", charset=\"UTF-8\"");
        self->Answer(std::move(response), keepAlive);
      });
    });
  }

  void Answer(HttpResponse response, bool keepAlive) {
    body_ = response.body ? std::move(response.body) : Text("");
    // A head that could not be read may hold no version: such answers are HTTP/1.1.
    const unsigned version = parser_->get().version() == 10 ? 10 : 11;
    response_.emplace(static_cast<http::status>(response.status), version);
    response_->set(http::field::content_type, response.contentType);
    response_->set(http::field::cache_control, "no-store");
    for (const auto& [name, value] : response.headers) response_->set(name, value);
    response_->keep_alive(keepAlive);
    const bool head = parser_->get().method() == http::verb::head;
    response_->body() = head ? http::span_body<const char>::value_type{}
                             : http::span_body<const char>::value_type(body_->data(), body_->size());
    response_->content_length(body_->size());
    stream_.expires_after(server_.options.limits.writeTime);
    http::async_write(stream_, *response_,
                      [self = shared_from_this(), keepAlive](beast::error_code error, std::size_t) {
                        self->response_.reset();
                        self->body_.reset();
                        if (error || !keepAlive) {
                          self->Close();
                          return;
                        }
                        self->ReadHead();
                      });
  }

  Impl& server_;
  beast::tcp_stream stream_;
  beast::flat_buffer buffer_;
  std::optional<http::request_parser<http::empty_body>> parser_;
  std::optional<http::response<http::span_body<const char>>> response_;
  std::shared_ptr<const std::string> body_;
  HttpRequest request_;
  std::optional<Clock::time_point> waitingSince_;
};

HttpServer::Impl::Impl(const ListenAddress& where, HttpHandler handler, Options options)
    : listening(where), handler(std::move(handler)), options(std::move(options)) {
  beast::error_code error;
  const auto address = asio::ip::make_address(where.address, error);
  if (error) throw HttpServerError(where.address + " is no IP address");
  const tcp::endpoint endpoint(address, where.port);
  auto fail = [&](const std::string& what) {
    throw HttpServerError("cannot listen on " + HostAndPort(where) + ": " + what + ": " +
                          error.message());
  };
  if (acceptor.open(endpoint.protocol(), error)) fail("open");
  if (acceptor.set_option(asio::socket_base::reuse_address(true), error)) fail("reuse");
  if (acceptor.bind(endpoint, error)) fail("bind");
  if (acceptor.listen(asio::socket_base::max_listen_connections, error)) fail("listen");
  listening.port = acceptor.local_endpoint().port();
  AcceptNext();
  thread = std::thread([this] {
    // A handler that throws ends run(); the server is told of it and goes on serving.
    while (true) {
      try {
        io.run();
        return;
      } catch (const std::exception& error) {
        if (this->options.report) this->options.report(std::string("HTTP server: ") + error.what());
      }
    }
  });
}

HttpServer::Impl::~Impl() {
  asio::post(io, [this] {
    stopping = true;
    beast::error_code ignored;
    acceptor.close(ignored);
    fullWait.cancel();
    for (Session* session : sessions) session->Close();
  });
  // Every connection ends with its pending operation; then the loop runs out of work.
  thread.join();
  authThread.join();
}

void HttpServer::Impl::AcceptNext() {
  if (stopping) return;
  if (static_cast<int>(sessions.size()) >= options.limits.maxConnections && !FreeIdleSlot()) {
    WaitForSlot();
    return;
  }
  acceptor.async_accept([this](beast::error_code error, tcp::socket socket) {
    if (error == asio::error::operation_aborted || stopping) return;
    if (error) {
      // Out of descriptors or memory for a moment: try again shortly, as a full house.
      WaitForSlot();
      return;
    }
    beast::error_code ignored;
    socket.set_option(tcp::no_delay(true), ignored);
    std::make_shared<Session>(*this, std::move(socket))->Start();
    AcceptNext();
  });
}

void HttpServer::Impl::WaitForSlot() {
  full = true;
  fullWait.expires_after(kFullPoll);
  fullWait.async_wait([this](beast::error_code error) {
    if (error || !full) return;
    full = false;
    AcceptNext();
  });
}

bool HttpServer::Impl::FreeIdleSlot() {
  // The connection that has waited longest for a request gives its slot up, if it has
  // waited longer than a client that means to ask does.
  Session* longest = nullptr;
  Clock::time_point since = Clock::now() - options.limits.idleGrace;
  for (Session* session : sessions) {
    if (const auto waiting = session->WaitingSince(); waiting && *waiting < since) {
      since = *waiting;
      longest = session;
    }
  }
  if (longest == nullptr) return false;
  sessions.erase(longest);
  longest->Close();
  return true;
}

void HttpServer::Impl::Release(Session* session) {
  if (sessions.erase(session) == 0 || stopping || !full) return;
  full = false;
  fullWait.cancel();
  asio::post(io, [this] { AcceptNext(); });
}

HttpServer::HttpServer(const ListenAddress& where, HttpHandler handler, Options options)
    : impl_(std::make_unique<Impl>(where, std::move(handler), std::move(options))) {}

HttpServer::~HttpServer() = default;

const ListenAddress& HttpServer::Listening() const { return impl_->listening; }
