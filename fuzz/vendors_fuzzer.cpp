// The CSV reader and the registry lists read with it. The first byte picks the mode:
//
// even: the rest is a list. The reader ends; without quotes its records equal a plain
//   split at line breaks and commas. The directory holds no more blocks than the text
//   has lines, and every answer, for addresses made from the input, is a non-empty line
//   without control characters.
// odd: the rest is records split at 0x00 and fields at 0x01. Written as CSV (quoted
//   where needed) they read back exactly.

#include "check.h"
#include "vendors/csvreader.h"
#include "vendors/vendors.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace {

using Records = std::vector<std::vector<std::string>>;

Records ReadAll(std::string_view text) {
  CsvReader reader(text);
  Records records;
  std::vector<std::string> fields;
  while (reader.Next(fields)) {
    records.push_back(fields);
    FUZZ_REQUIRE(records.size() <= text.size());
  }
  return records;
}

/// Lines at LF, CR LF or a lone CR, fields at commas: what quote-free text must give.
Records PlainSplit(std::string_view text) {
  Records records;
  std::vector<std::string> fields(1);
  for (std::size_t at = 0; at < text.size(); ++at) {
    const char c = text[at];
    if (c == '\r' || c == '\n') {
      if (c == '\r' && at + 1 < text.size() && text[at + 1] == '\n') ++at;
      records.push_back(fields);
      fields.assign(1, "");
    } else if (c == ',') {
      fields.emplace_back();
    } else {
      fields.back() += c;
    }
  }
  if (!text.empty() && text.back() != '\r' && text.back() != '\n') records.push_back(fields);
  return records;
}

/// At least the number of line breaks: a CR LF counts twice here, once for the reader.
std::size_t LineBreaksAtMost(std::string_view text) {
  return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n') +
                                  std::count(text.begin(), text.end(), '\r'));
}

std::vector<std::string> Split(std::string_view text, char separator) {
  std::vector<std::string> parts(1);
  for (const char c : text) {
    if (c == separator) {
      parts.emplace_back();
    } else {
      parts.back() += c;
    }
  }
  return parts;
}

std::string Quoted(const std::string& field) {
  if (field.find_first_of(",\"\r\n") == std::string::npos) return field;
  std::string quoted = "\"";
  for (const char c : field) {
    quoted += c;
    if (c == '"') quoted += '"';
  }
  return quoted + "\"";
}

void CheckAnswer(const std::optional<std::string>& answer) {
  if (!answer) return;
  FUZZ_REQUIRE(!answer->empty());
  FUZZ_REQUIRE(std::none_of(answer->begin(), answer->end(), [](char c) {
    return static_cast<unsigned char>(c) < 32 || c == 127;
  }));
}

void CheckList(std::string_view text) {
  const Records records = ReadAll(text);
  if (text.find('"') == std::string_view::npos) {
    FUZZ_REQUIRE(records == PlainSplit(text));
  }

  VendorDirectory directory;
  directory.ReadList(text);
  FUZZ_REQUIRE(directory.Size() <= LineBreaksAtMost(text) + 1);
  CheckAnswer(directory.Describe(text));
  for (std::size_t at = 0; at + 3 <= text.size(); at += 3) {
    // The input's bytes as the prefix of a card's address, so listed blocks are hit.
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[at + k]); };
    char address[18];
    std::snprintf(address, sizeof address, "%02x-%02x-%02x-00-00-01", byte(0) & 0xfcu, byte(1),
                  byte(2));
    CheckAnswer(directory.Describe(address));
  }
}

void CheckRoundTrip(std::string_view data) {
  Records records;
  std::string text;
  for (const std::string& record : Split(data, '\0')) {
    const std::vector<std::string> fields = Split(record, '\1');
    std::size_t breaks = 0;
    for (const std::string& field : fields) breaks += LineBreaksAtMost(field);
    if (breaks >= CsvReader::kMaxRecordLines) continue;  // could be read as a stray quote
    for (std::size_t k = 0; k < fields.size(); ++k) {
      text += (k > 0 ? "," : "") + Quoted(fields[k]);
    }
    text += "\r\n";
    records.push_back(fields);
  }
  FUZZ_REQUIRE(ReadAll(text) == records);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::string_view rest(reinterpret_cast<const char*>(data) + 1, size - 1);
  if (data[0] % 2 == 0) {
    CheckList(rest);
  } else {
    CheckRoundTrip(rest);
  }
  return 0;
}
