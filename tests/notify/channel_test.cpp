#include "notify/channel.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct ChannelCase {
  const char* name;
  std::string line;
  ChannelKind kind;
  std::string target;
  std::string shown;
  std::vector<std::string> secrets;
};

class ChannelLineTest : public testing::TestWithParam<ChannelCase> {};

TEST_P(ChannelLineTest, ReadsTargetAndShowsNoSecret) {
  const ChannelCase& c = GetParam();
  const ChannelParse parsed = ParseChannel(c.line);
  ASSERT_TRUE(parsed.channel) << parsed.error;
  EXPECT_EQ(parsed.channel->kind, c.kind);
  EXPECT_EQ(parsed.channel->target, c.target);
  EXPECT_EQ(parsed.channel->shown, c.shown);
  EXPECT_EQ(parsed.channel->secrets, c.secrets);
  for (const std::string& secret : c.secrets)
    EXPECT_EQ(parsed.channel->shown.find(secret), std::string::npos) << secret;
}

INSTANTIATE_TEST_SUITE_P(
    Channels, ChannelLineTest,
    testing::Values(
        ChannelCase{"NtfyPlain", "ntfy://ntfy.example.org/office", ChannelKind::Ntfy,
                    "http://ntfy.example.org/", "ntfy://ntfy.example.org/office", {}},
        ChannelCase{"NtfysWithTokenAndPort", "ntfys://ntfy.example.org:8443/office  token=tk_9z",
                    ChannelKind::Ntfy, "https://ntfy.example.org:8443/",
                    "ntfys://ntfy.example.org:8443/office", {"tk_9z"}},
        ChannelCase{"NtfyUnderAPath", "ntfy://example.org/ntfy/lab", ChannelKind::Ntfy,
                    "http://example.org/ntfy/", "ntfy://example.org/ntfy/lab", {}},
        ChannelCase{"GotifyTokenIsSecret", "gotify://gotify.lan/AbC%2Dd", ChannelKind::Gotify,
                    "http://gotify.lan/message", "gotify://gotify.lan/***", {"AbC%2Dd", "AbC-d"}},
        ChannelCase{"GotifysUnderAPath", "GOTIFYS://[::1]:9443/push/T0k", ChannelKind::Gotify,
                    "https://[::1]:9443/push/message", "gotifys://[::1]:9443/push/***", {"T0k"}},
        ChannelCase{"WebhookQueryIsSecret", "https://hooks.example.org/lanterix?key=s3cret#x",
                    ChannelKind::Webhook, "https://hooks.example.org/lanterix?key=s3cret",
                    "https://hooks.example.org/lanterix?***", {"key=s3cret"}},
        ChannelCase{"WebhookBasicAuth", "http://ann:pa%24s@10.0.0.5:8080", ChannelKind::Webhook,
                    "http://10.0.0.5:8080/", "http://ann:***@10.0.0.5:8080/", {"pa%24s", "pa$s"}},
        ChannelCase{"Email", "smtp://alerts@mail.example.org:587/?to=ann@example.org,bob@example.org",
                    ChannelKind::Email, "smtp://mail.example.org:587",
                    "smtp://alerts@mail.example.org:587/?to=ann@example.org,bob@example.org", {}},
        ChannelCase{"EmailWithPassword",
                    "smtps://alerts%40example.org@mail.example.org/?to=ann@example.org password=pw",
                    ChannelKind::Email, "smtps://mail.example.org",
                    "smtps://alerts%40example.org@mail.example.org/?to=ann@example.org", {"pw"}},
        ChannelCase{"Desktop", "desktop", ChannelKind::Desktop, "", "desktop", {}}),
    [](const testing::TestParamInfo<ChannelCase>& info) { return std::string(info.param.name); });

TEST(ChannelTest, EmailSenderIsTheLoginWhenItIsAnAddressElseGiven) {
  EXPECT_EQ(ParseChannel("smtp://alerts%40example.org@mail/?to=a@b.c").channel->from,
            "alerts@example.org");
  EXPECT_EQ(ParseChannel("smtp://mail/?to=a@b.c&from=lan@example.org").channel->from,
            "lan@example.org");
  EXPECT_EQ(ParseChannel("smtp://mail/?to=a@b.c from=x@example.org").channel->from,
            "x@example.org");
  EXPECT_TRUE(ParseChannel("smtp://mail/?to=a@b.c").channel->from.starts_with("lanterix@"));
}

struct RefusedCase {
  const char* name;
  std::string line;
  std::string error;  ///< a part of the message
};

class RefusedChannelTest : public testing::TestWithParam<RefusedCase> {};

TEST_P(RefusedChannelTest, SaysWhyWithoutTheSecret) {
  const ChannelParse parsed = ParseChannel(GetParam().line);
  EXPECT_FALSE(parsed.channel);
  EXPECT_NE(parsed.error.find(GetParam().error), std::string::npos) << parsed.error;
  EXPECT_EQ(parsed.error.find("hunter2"), std::string::npos) << parsed.error;
}

INSTANTIATE_TEST_SUITE_P(
    Refused, RefusedChannelTest,
    testing::Values(
        RefusedCase{"UnknownScheme", "telegram://hunter2@bot/123", "not a channel's URL"},
        RefusedCase{"NoScheme", "ntfy.sh/office", "not a channel's URL"},
        RefusedCase{"NoTopic", "ntfy://ntfy.sh/ token=hunter2", "names no topic"},
        RefusedCase{"NoGotifyToken", "gotify://gotify.lan", "names no token"},
        RefusedCase{"NoHost", "https:///hook?hunter2", "names no host"},
        RefusedCase{"BadPort", "http://host:99999/", "port"},
        RefusedCase{"NoRecipient", "smtp://mail.lan:25 password=hunter2", "names no recipient"},
        RefusedCase{"BadRecipient", "smtp://mail.lan/?to=ann", "e-mail addresses"},
        RefusedCase{"HeaderInjection", "smtp://mail.lan/?to=a@b.c%0D%0ABcc:x@y.z", "control character"},
        RefusedCase{"ControlInToken", "gotify://gotify.lan/hunter2%0A", "control character"},
        RefusedCase{"PasswordWithoutUser", "https://hook.lan/ password=hunter2", "needs a user"},
        RefusedCase{"TokenAndPassword", "ntfy://u@ntfy.lan/t token=hunter2 password=hunter2",
                    "do not go together"},
        RefusedCase{"OptionOfAnotherKind", "gotify://gotify.lan/tok token=hunter2",
                    "does not go with"},
        RefusedCase{"UnknownOption", "ntfy://ntfy.lan/t priority=5", "does not go with"},
        RefusedCase{"EmptyToken", "ntfy://ntfy.lan/t token=", "token= is empty"}),
    [](const testing::TestParamInfo<RefusedCase>& info) { return std::string(info.param.name); });

TEST(ChannelTest, MasksEverySecretInAText) {
  const Channel channel = *ParseChannel("http://ann:p%40ss@hook.lan/x?k=1 ").channel;
  EXPECT_EQ(MaskSecrets("login p@ss failed for p%40ss at /x?k=1", channel),
            "login *** failed for *** at /x?***");
}

}  // namespace
