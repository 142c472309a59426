#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

/// Reads comma-separated records (RFC 4180) one at a time. Fields are separated by
/// commas; a field that starts with a double quote runs to the matching quote and may
/// hold commas, line breaks and doubled quotes ("" for one "). A quote inside an
/// unquoted field, and text after a closing quote, are kept as they are. Records end at
/// LF, CR LF or a lone CR.
class CsvReader {
public:
  /// A record whose quoted fields run over more lines than this, or one whose quoted
  /// field is still open at the end of the text, is taken for a stray quote and dropped
  /// (see Next). Real lists have records of up to five lines.
  static constexpr int kMaxRecordLines = 16;

  explicit CsvReader(std::string_view text) : text_(text) {}

  /// Reads the next record into fields; false at the end of the text. An empty line
  /// gives one empty field. A record with a stray quote gives no fields at all, and
  /// reading goes on at the line after its first, so it costs no more than that line.
  bool Next(std::vector<std::string>& fields);

  /// Drops the record Next read last and goes on at the line after its first: for a
  /// record that turned out malformed, so the lines it swallowed are read again.
  void SkipRestOfRecord();

private:
  /// Where the line that holds `from` ends, past its line break.
  std::size_t LineEndAfter(std::size_t from) const;

  std::string_view text_;
  std::size_t position_ = 0;
  std::size_t recordStart_ = 0;
};
