// The translation of the system ping's output into Windows-style results. Input: one
// byte for the number of requests (0 to 15), then the output, split into lines at LF.
// Properties: every request is reported exactly once, whatever the lines say; nothing
// is reported after Finish; every reported result prints as one CR LF line.

#include "check.h"
#include "standins/pingreport.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) {
    return 0;
  }
  const int count = data[0] % 16;
  std::string_view output(reinterpret_cast<const char*>(data + 1), size - 1);

  standin::IputilsPingTranslator translator(count);
  std::vector<standin::PingResult> results;
  const auto take = [&](const std::vector<standin::PingResult>& settled) {
    results.insert(results.end(), settled.begin(), settled.end());
    FUZZ_REQUIRE(results.size() <= static_cast<std::size_t>(count));
  };
  while (!output.empty()) {
    const std::size_t end = output.find('\n');
    take(translator.Feed(output.substr(0, end)));
    output = end == std::string_view::npos ? std::string_view() : output.substr(end + 1);
  }
  take(translator.Finish());
  FUZZ_REQUIRE(results.size() == static_cast<std::size_t>(count));
  FUZZ_REQUIRE(translator.Feed("64 bytes from 127.0.0.1: icmp_seq=1 ttl=64 time=0.045 ms").empty());
  FUZZ_REQUIRE(translator.Finish().empty());

  for (const standin::PingResult& result : results) {
    const std::string line = standin::ResultLine(result);
    FUZZ_REQUIRE(line.size() >= 2 && line.find("\r\n") == line.size() - 2);
  }
  const std::string statistics = standin::StatisticsText(0x7f000001, results);
  FUZZ_REQUIRE(statistics.find("Sent = " + std::to_string(count) + ",") != std::string::npos);
  standin::PingExitCode(results);
  return 0;
}
