// The address parsing of the Linux stand-ins (ping and nslookup take their address from
// the command line) against the C library's inet_aton, which accepts the same forms,
// and the dotted form it prints back. Texts with white space or NUL are left out of the
// comparison: inet_aton stops at both, while the whole text must be the address here.

#include "check.h"
#include "standins/inetaddr.h"

#include <arpa/inet.h>
#include <netinet/in.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  const std::optional<std::uint32_t> parsed = standin::ParseInetAddress(text);

  if (text.find_first_of(std::string(" \t\n\v\f\r\0", 7)) == std::string::npos) {
    in_addr reference{};
    const bool accepted = inet_aton(text.c_str(), &reference) != 0;
    FUZZ_REQUIRE(parsed.has_value() == accepted);
    if (accepted) {
      FUZZ_REQUIRE(*parsed == ntohl(reference.s_addr));
    }
  }
  if (parsed) {
    FUZZ_REQUIRE(standin::ParseInetAddress(standin::FormatIPv4(*parsed)) == parsed);
  }
  return 0;
}
