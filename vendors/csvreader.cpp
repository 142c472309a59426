#include "vendors/csvreader.h"

namespace {

/// Line breaks in text, a CR LF counting as one.
int CountLineBreaks(std::string_view text) {
  int count = 0;
  for (std::size_t at = 0; at < text.size(); ++at) {
    if (text[at] == '\n' || (text[at] == '\r' && (at + 1 == text.size() || text[at + 1] != '\n'))) {
      ++count;
    }
  }
  return count;
}

/// Where the unquoted field that starts at `from` ends: at a comma, a line break or the
/// end of the text.
std::size_t UnquotedFieldEnd(std::string_view text, std::size_t from) {
  while (from < text.size() && text[from] != ',' && text[from] != '\n' && text[from] != '\r') {
    ++from;
  }
  return from;
}

}  // namespace

std::size_t CsvReader::LineEndAfter(std::size_t from) const {
  std::size_t end = from;
  while (end < text_.size() && text_[end] != '\r' && text_[end] != '\n') {
    ++end;
  }
  if (end == text_.size()) {
    return end;
  }
  if (text_[end] == '\r' && end + 1 < text_.size() && text_[end + 1] == '\n') {
    ++end;
  }
  return end + 1;
}

void CsvReader::SkipRestOfRecord() { position_ = LineEndAfter(recordStart_); }

bool CsvReader::Next(std::vector<std::string>& fields) {
  fields.clear();
  if (position_ >= text_.size()) {
    return false;
  }
  recordStart_ = position_;
  fields.emplace_back();
  bool atFieldStart = true;
  int lines = 1;
  std::size_t at = position_;
  // Whole runs of plain characters are copied at once: the registry lists are megabytes.
  while (at < text_.size()) {
    const char c = text_[at];
    if (c == '"' && atFieldStart) {
      atFieldStart = false;
      ++at;
      while (true) {
        const std::size_t close = text_.find('"', at);
        const std::string_view run = text_.substr(at, close - at);
        lines += CountLineBreaks(run);
        if (close == std::string_view::npos || lines > kMaxRecordLines) {
          fields.clear();
          SkipRestOfRecord();
          return true;
        }
        fields.back() += run;
        at = close + 1;
        if (at < text_.size() && text_[at] == '"') {
          fields.back() += '"';
          ++at;
        } else {
          break;
        }
      }
    } else if (c == '\n' || c == '\r') {
      position_ = LineEndAfter(at);
      return true;
    } else if (c == ',') {
      fields.emplace_back();
      atFieldStart = true;
      ++at;
    } else {
      // Up to the field's end; a quote in here is an ordinary character.
      const std::size_t end = UnquotedFieldEnd(text_, at);
      fields.back() += text_.substr(at, end - at);
      atFieldStart = false;
      at = end;
    }
  }
  position_ = text_.size();
  return true;
}
