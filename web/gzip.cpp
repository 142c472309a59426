#include "web/gzip.h"

#include <zlib.h>

#include <cctype>
#include <charconv>
#include <optional>
#include <stdexcept>

namespace {

// A gzip header and trailer around the deflate stream (window bits 15, plus 16).
constexpr int kGzipWindowBits = 15 + 16;

std::string_view Trimmed(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

bool SameWord(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != b[i]) return false;
  return true;
}

// The q parameter of one coding ("gzip;q=0.5"); 1 without one, 0 for a malformed one.
double Quality(std::string_view parameters) {
  while (!parameters.empty()) {
    const std::size_t semicolon = parameters.find(';');
    const std::string_view parameter = Trimmed(parameters.substr(0, semicolon));
    parameters = semicolon == std::string_view::npos ? std::string_view{}
                                                     : parameters.substr(semicolon + 1);
    if (parameter.size() < 2 || !SameWord(parameter.substr(0, 2), "q=")) continue;
    const std::string_view number = parameter.substr(2);
    double q = 0;
    const auto [end, problem] = std::from_chars(number.data(), number.data() + number.size(), q);
    if (problem != std::errc() || end != number.data() + number.size()) return 0;
    return q;
  }
  return 1;
}

}  // namespace

std::string Gzip(std::string_view text) {
  z_stream stream{};
  if (deflateInit2(&stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, kGzipWindowBits, 8,
                   Z_DEFAULT_STRATEGY) != Z_OK)
    throw std::runtime_error("cannot start gzip compression");
  std::string out(deflateBound(&stream, static_cast<uLong>(text.size())), '\0');
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
  stream.avail_in = static_cast<uInt>(text.size());
  stream.next_out = reinterpret_cast<Bytef*>(out.data());
  stream.avail_out = static_cast<uInt>(out.size());
  const int result = deflate(&stream, Z_FINISH);
  out.resize(stream.total_out);
  deflateEnd(&stream);
  if (result != Z_STREAM_END) throw std::runtime_error("gzip compression failed");
  return out;
}

bool AcceptsGzip(std::string_view acceptEncoding) {
  std::optional<double> gzip;
  std::optional<double> any;
  while (!acceptEncoding.empty()) {
    const std::size_t comma = acceptEncoding.find(',');
    const std::string_view coding = acceptEncoding.substr(0, comma);
    acceptEncoding = comma == std::string_view::npos ? std::string_view{}
                                                     : acceptEncoding.substr(comma + 1);
    const std::size_t semicolon = coding.find(';');
    const std::string_view name = Trimmed(coding.substr(0, semicolon));
    const double q =
        semicolon == std::string_view::npos ? 1.0 : Quality(coding.substr(semicolon + 1));
    if (SameWord(name, "gzip") || SameWord(name, "x-gzip")) gzip = q;
    if (name == "*") any = q;
  }
  if (gzip) return *gzip > 0;
  return any && *any > 0;
}
