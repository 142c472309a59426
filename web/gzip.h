#pragma once

#include <string>
#include <string_view>

/// The text compressed as a gzip member (RFC 1952), for Content-Encoding: gzip.
std::string Gzip(std::string_view text);

/// Whether a request's Accept-Encoding allows gzip: "gzip", "x-gzip" or "*" with a
/// quality above 0, unless gzip itself is given quality 0 ("gzip;q=0, *").
bool AcceptsGzip(std::string_view acceptEncoding);
