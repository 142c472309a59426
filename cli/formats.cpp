#include "cli/formats.h"

std::optional<ReportFormat> ParseReportFormat(std::string_view name) {
  if (name == "table") return ReportFormat::Table;
  if (name == "csv") return ReportFormat::Csv;
  if (name == "json") return ReportFormat::Json;
  if (name == "prometheus") return ReportFormat::Prometheus;
  return std::nullopt;
}

std::string WriteReport(ReportFormat format, const CheckReport& report, bool colour) {
  switch (format) {
    case ReportFormat::Table: return TableReport(report, colour);
    case ReportFormat::Csv: return CsvReport(report);
    case ReportFormat::Json: return JsonReport(report);
    case ReportFormat::Prometheus: return PrometheusReport(report);
  }
  return {};
}
