// The DNS answer parser of the nslookup stand-in and of the strangers' names
// (model/dnsmessage): it reads packets from the network.
// Input: a mode byte, then the rest.
// Even mode: the rest is a received message, checked against a query whose id is the
// message's own (so the parser gets past the id) and one of a few names. It must not
// crash; an accepted answer has an rcode of 4 bits and names of at most 253 characters,
// which PlainDnsName keeps to at most 253 plain characters.
// Odd mode: the rest chooses an id, a question name, an rcode and PTR targets; a response
// built from BuildPtrQuery's query plus those answers must parse back to exactly them.
// Both modes also read the rest as a resolv.conf text.

#include "check.h"
#include "model/dnsmessage.h"
#include "standins/dns.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace {

const char* const kNames[] = {"1.0.0.127.in-addr.arpa", "4.3.2.1.in-addr.arpa", "example.lan"};

/// A name of labels of 1 to 63 bytes without dots, at most 253 characters; labels holds
/// its wire form, ended by the root label.
std::string MakeName(FuzzedDataProvider& input, std::vector<std::uint8_t>& wire) {
  std::string name;
  const int labels = input.ConsumeIntegralInRange(1, 6);
  for (int i = 0; i < labels; ++i) {
    std::string label = input.ConsumeBytesAsString(input.ConsumeIntegralInRange<std::size_t>(1, 63));
    std::erase(label, '.');
    if (label.empty()) label = "x";
    const std::size_t grown = name.size() + (name.empty() ? 0 : 1) + label.size();
    if (grown > 253) break;
    if (!name.empty()) name += '.';
    name += label;
    wire.push_back(static_cast<std::uint8_t>(label.size()));
    wire.insert(wire.end(), label.begin(), label.end());
  }
  wire.push_back(0);
  return name;
}

void Put16(std::vector<std::uint8_t>& out, unsigned value) {
  out.push_back(static_cast<std::uint8_t>(value >> 8));
  out.push_back(static_cast<std::uint8_t>(value));
}

void RoundTrip(FuzzedDataProvider& input) {
  const auto id = input.ConsumeIntegral<std::uint16_t>();
  const int rcode = input.ConsumeIntegralInRange(0, 15);
  std::vector<std::uint8_t> questionWire;
  const std::string question = MakeName(input, questionWire);
  std::vector<std::uint8_t> message = BuildPtrQuery(id, question);
  message[2] |= 0x80;  // a response
  message[3] = static_cast<std::uint8_t>(message[3] | rcode);

  std::vector<std::string> targets;
  const int answers = input.ConsumeIntegralInRange(0, 4);
  for (int i = 0; i < answers; ++i) {
    std::vector<std::uint8_t> rdata;
    targets.push_back(MakeName(input, rdata));
    Put16(message, 0xc00c);  // the question's name, compressed
    Put16(message, 12);      // PTR
    Put16(message, 1);       // IN
    Put16(message, 0);
    Put16(message, 300);     // time to live
    Put16(message, static_cast<unsigned>(rdata.size()));
    message.insert(message.end(), rdata.begin(), rdata.end());
  }
  message[7] = static_cast<std::uint8_t>(answers);

  const std::optional<PtrAnswer> answer = ParsePtrResponse(message, id, question);
  FUZZ_REQUIRE(answer.has_value());
  FUZZ_REQUIRE(answer->rcode == rcode);
  FUZZ_REQUIRE(answer->names == targets);
  // Any other id is not an answer to this query.
  FUZZ_REQUIRE(!ParsePtrResponse(message, static_cast<std::uint16_t>(id + 1), question));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) {
    return 0;
  }
  const std::uint8_t mode = data[0];
  const std::span<const std::uint8_t> rest(data + 1, size - 1);

  if (mode % 2 == 0) {
    const auto id = rest.size() >= 2 ? static_cast<std::uint16_t>(rest[0] << 8 | rest[1]) : std::uint16_t{0};
    const std::optional<PtrAnswer> answer =
        ParsePtrResponse(rest, id, kNames[(mode >> 1) % 3]);
    if (answer) {
      FUZZ_REQUIRE(answer->rcode >= 0 && answer->rcode <= 15);
      for (const std::string& name : answer->names) {
        FUZZ_REQUIRE(name.size() <= 253);
        const std::string plain = PlainDnsName(name);
        FUZZ_REQUIRE(plain.size() <= 253);
        for (const char c : plain) {
          FUZZ_REQUIRE((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                       c == '-' || c == '_' || c == '.');
        }
      }
    }
  } else {
    FuzzedDataProvider input(rest.data(), rest.size());
    RoundTrip(input);
  }

  standin::FirstNameserver(std::string_view(reinterpret_cast<const char*>(rest.data()), rest.size()));
  return 0;
}
