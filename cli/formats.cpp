#include "cli/formats.h"

std::optional<ReportFormat> ParseReportFormat(std::string_view name) {
  if (name == "table") return ReportFormat::Table;
  if (name == "csv") return ReportFormat::Csv;
  if (name == "json") return ReportFormat::Json;
  if (name == "prometheus") return ReportFormat::Prometheus;
  return std::nullopt;
}

std::string WriteReport(ReportFormat format, const CheckReport& report,
                        const ReportLayout& layout) {
  switch (format) {
    case ReportFormat::Table: return TableReport(report, layout.colour);
    case ReportFormat::Csv: return CsvReport(report, layout.header);
    case ReportFormat::Json: return JsonReport(report, layout.stream);
    case ReportFormat::Prometheus: return PrometheusReport(report);
  }
  return {};
}
