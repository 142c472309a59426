#pragma once

#include "cli/formats.h"
#include "cli/report.h"
#include "web/basicauth.h"
#include "web/httpserver.h"

#include <chrono>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

/// What lanterix-check --listen is told at its start.
struct ExporterSettings {
  ListenAddress where;
  std::optional<std::string> usersFile;  ///< --web-users
  int maxConnections = 64;
  std::string version;
};

/// lanterix-check as a Prometheus exporter: serves the last finished check over HTTP while
/// the checks go on. A request never starts a check and never waits for one: each check's
/// texts are made once, when it ends, and every request gets the ones made last.
///   /metrics    the check's Prometheus text (PrometheusReport) and the exporter's own
///               series (PrometheusExporterSeries); gzip when the client accepts it
///   /           the status page, which reads /api/hosts again and again
///   /api/hosts  the check as -f json gives it (503 until the first check has ended)
///   /healthz    "ok" while the program runs; open without authentication
class Exporter final {
public:
  /// Listens at once. Throws HttpServerError or WebUsersError (messages of one line).
  explicit Exporter(const ExporterSettings& settings);
  ~Exporter();

  const ListenAddress& Listening() const { return server_->Listening(); }

  /// A check ended with this report (ended: when). Hosts the history gives no last-seen
  /// time get the one this run of the program saw last.
  void CheckFinished(CheckReport report, std::chrono::system_clock::time_point ended);
  /// A check ended without results.
  void CheckFailed();
  /// Reads the users file again (SIGHUP); the users read before stay when it is refused.
  /// Returns the message of a refusal, or an empty text.
  std::string ReadUsersAgain();

private:
  /// A text and its gzip form, made once and shared by every request for it.
  struct Body {
    std::shared_ptr<const std::string> plain;
    std::shared_ptr<const std::string> gzip;
  };
  struct Served {
    Body metrics;
    std::optional<Body> hosts;  ///< none before the first check has ended
  };
  static Body MakeBody(std::string text);

  HttpResponse Answer(const HttpRequest& request) const;
  void Publish();

  Body page_, script_, style_;  ///< the status page, the same for ever
  std::optional<std::string> usersFile_;
  std::unique_ptr<BasicAuth> auth_;
  ExporterCounts counts_;
  std::optional<CheckReport> last_;
  std::map<std::string, std::chrono::system_clock::time_point> lastPresent_;  ///< by address
  mutable std::mutex mutex_;
  std::shared_ptr<const Served> served_;  ///< what requests get, swapped under mutex_
  std::unique_ptr<HttpServer> server_;    ///< last: it stops before the rest goes
};
