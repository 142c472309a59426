// Sends one composed message to the channel given on the command line, for the tests that
// read what local receivers got with real parsers (json, email). The round: a gateway
// (a via= host) that went with two hosts of hostile names, and a host that came.
// Usage: notify_sample CHANNEL-LINE; prints "sent" or the error, exits 0 or 1.
#include "notify/message.h"
#include "notify/sender.h"

#include <cstdio>
#include <string>

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fputs("usage: notify_sample CHANNEL-LINE\n", stderr);
    return 2;
  }
  const ChannelParse parsed = ParseChannel(argv[1]);
  if (!parsed.channel) {
    std::fprintf(stderr, "%s\n", parsed.error.c_str());
    return 2;
  }
  using namespace std::chrono_literals;
  const NoticeTime at = NoticeTime{} + 1772445600s;  // 2026-03-02 10:00:00 UTC
  const NoticeRound round{
      "Office \"HQ\" \xc3\xbc\xe2\x80\xa8",
      "10.0.0.2",
      at,
      {{"came", "printer", "10.0.0.9", at, at - 1h, "00:11:22:33:44:55", "printer.lan"},
       {"went", "a\rb\nc\x1b[2J", "10.0.1.1", at, at - 3min, "", ""},
       {"went", "\xff\xfe bad", "10.0.1.2", at, at - 3min, "", ""},
       {"went", "gateway", "10.0.0.1", at, at - 3min, "", "gw.lan"}}};
  const Message message = ComposeMessage({round}, {"gateway"}, at);
  const SendOutcome outcome = CurlSender(std::chrono::seconds(10)).Send(*parsed.channel, message);
  std::printf("%s\n", outcome.sent ? "sent" : outcome.error.c_str());
  return outcome.sent ? 0 : 1;
}
