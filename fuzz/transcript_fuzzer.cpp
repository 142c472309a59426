// The transcript fed random chunks (and now and then cleared). After every change its
// text must equal the append rule applied to a plain string, and Count and Line must
// equal a plain split of that text at CR LF, without the empty piece after a final CR LF.

#include "check.h"
#include "transcript/transcript.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace {

std::vector<std::string> PlainSplit(const std::string& text) {
  std::vector<std::string> pieces(1);
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
      pieces.emplace_back();
      ++i;
    } else {
      pieces.back() += text[i];
    }
  }
  if (pieces.back().empty()) {
    pieces.pop_back();
  }
  return pieces;
}

void RequireAgrees(const Transcript& transcript, const std::string& model) {
  FUZZ_REQUIRE(transcript.Text() == model);
  const std::vector<std::string> lines = PlainSplit(model);
  FUZZ_REQUIRE(transcript.Count() == lines.size());
  for (std::size_t i = 0; i < lines.size(); ++i) {
    FUZZ_REQUIRE(transcript.Line(i) == lines[i]);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider input(data, size);
  Transcript transcript;
  std::string model;
  RequireAgrees(transcript, model);
  while (input.remaining_bytes() > 0) {
    // One byte in 32 clears; the others add a chunk of the length they give.
    const std::uint8_t op = input.ConsumeIntegral<std::uint8_t>();
    if (op % 32 == 31) {
      transcript.Clear();
      model.clear();
    } else {
      const std::string chunk = input.ConsumeBytesAsString(op);
      transcript.Add(chunk);
      const bool endsWithBreak = model.size() >= 2 && model.compare(model.size() - 2, 2, "\r\n") == 0;
      if (!model.empty() && !endsWithBreak) {
        model += "\r\n";
      }
      model += chunk;
      model += "\r\n";
    }
    RequireAgrees(transcript, model);
  }
  return 0;
}
