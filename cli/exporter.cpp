#include "cli/exporter.h"

#include "cli/diagnostics.h"
#include "cli/statuspage.h"
#include "web/gzip.h"

namespace {

constexpr const char* kMetricsType = "text/plain; version=0.0.4; charset=utf-8";
// The page's script and style come from the program alone, and the page shows the hosts'
// texts only as text: a hostile name in the file cannot run a script.
constexpr const char* kPagePolicy =
    "default-src 'none'; script-src 'self'; style-src 'self'; connect-src 'self'; "
    "img-src 'self'; base-uri 'none'; form-action 'none'; frame-ancestors 'none'";

}  // namespace

Exporter::Body Exporter::MakeBody(std::string text) {
  Body body;
  body.gzip = std::make_shared<const std::string>(Gzip(text));
  body.plain = std::make_shared<const std::string>(std::move(text));
  return body;
}

Exporter::Exporter(const ExporterSettings& settings)
    : page_(MakeBody(std::string(kStatusPageHtml))),
      script_(MakeBody(std::string(kStatusPageScript))),
      style_(MakeBody(std::string(kStatusPageStyle))),
      usersFile_(settings.usersFile) {
  counts_.version = settings.version;
  if (usersFile_) auth_ = std::make_unique<BasicAuth>(ReadWebUsers(*usersFile_));
  Publish();
  HttpServer::Options options;
  options.limits.maxConnections = settings.maxConnections;
  options.auth = auth_.get();
  options.openPaths = {"/healthz"};
  options.report = [](const std::string& message) { Complain(message); };
  server_ = std::make_unique<HttpServer>(
      settings.where, [this](const HttpRequest& request) { return Answer(request); }, options);
}

Exporter::~Exporter() { server_.reset(); }

void Exporter::CheckFinished(CheckReport report, std::chrono::system_clock::time_point ended) {
  // Only the hosts listed now are remembered, so that a file edited for months keeps the
  // memory as small as the list.
  std::map<std::string, std::chrono::system_clock::time_point> lastPresent;
  for (ReportRow& row : report.rows) {
    if (row.present) lastPresent[row.address] = report.started;
    else if (const auto known = lastPresent_.find(row.address); known != lastPresent_.end())
      lastPresent.insert(*known);
    if (!row.lastSeen) {
      if (const auto seen = lastPresent.find(row.address); seen != lastPresent.end())
        row.lastSeen = seen->second;
    }
  }
  lastPresent_ = std::move(lastPresent);
  ++counts_.checks;
  counts_.checkSeconds += report.duration.count();
  counts_.lastFinished = ended;
  last_ = std::move(report);
  Publish();
}

void Exporter::CheckFailed() {
  ++counts_.failures;
  Publish();
}

std::string Exporter::ReadUsersAgain() {
  if (!usersFile_) return {};
  try {
    auth_->Replace(ReadWebUsers(*usersFile_));
    return {};
  } catch (const WebUsersError& error) {
    return std::string(error.what()) + " (the users read before stay)";
  }
}

void Exporter::Publish() {
  auto served = std::make_shared<Served>();
  served->metrics =
      MakeBody((last_ ? PrometheusReport(*last_) : std::string()) + PrometheusExporterSeries(counts_));
  if (last_) served->hosts = MakeBody(JsonReport(*last_));
  const std::lock_guard lock(mutex_);
  served_ = std::move(served);
}

HttpResponse Exporter::Answer(const HttpRequest& request) const {
  std::shared_ptr<const Served> served;
  {
    const std::lock_guard lock(mutex_);
    served = served_;
  }
  const bool gzip = AcceptsGzip(request.acceptEncoding);
  auto send = [gzip](const Body& body, const char* type) {
    HttpResponse response;
    response.contentType = type;
    response.body = gzip ? body.gzip : body.plain;
    if (gzip) response.headers.emplace_back("Content-Encoding", "gzip");
    response.headers.emplace_back("Vary", "Accept-Encoding");
    response.headers.emplace_back("X-Content-Type-Options", "nosniff");
    return response;
  };
  const std::string& path = request.path;
  if (path == "/metrics") return send(served->metrics, kMetricsType);
  if (path == "/api/hosts") {
    if (served->hosts) return send(*served->hosts, "application/json");
    HttpResponse response = TextResponse(503, "no check has ended yet");
    response.headers.emplace_back("Retry-After", "5");
    return response;
  }
  if (path == "/" || path == "/index.html") {
    HttpResponse response = send(page_, "text/html; charset=utf-8");
    response.headers.emplace_back("Content-Security-Policy", kPagePolicy);
    return response;
  }
  if (path == "/status.js") return send(script_, "text/javascript; charset=utf-8");
  if (path == "/status.css") return send(style_, "text/css; charset=utf-8");
  if (path == "/healthz") return TextResponse(200, "ok");
  return TextResponse(404, "Not Found: this server has /, /metrics, /api/hosts and /healthz");
}
