#include "settings/notify_url.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using settings::BasicAuthorization;
using settings::CheckNotifyUrl;
using settings::MaskedUrl;

TEST(CheckNotifyUrl, TakesHttpAndHttpsWithTheirParts) {
  struct Case {
    const char* text;
    bool secure;
    const char* host;
    int port;
    const char* target;
  } cases[] = {
      {"http://127.0.0.1:8080/ok/run?x=1", false, "127.0.0.1", 8080, "/ok/run?x=1"},
      {"https://hooks.slack.com/services/T0/B0/XYZ", true, "hooks.slack.com", 443, "/services/T0/B0/XYZ"},
      {"HTTP://Example.com", false, "Example.com", 80, "/"},
      {"http://example.com?ping", false, "example.com", 80, "/?ping"},
      {"https://user:p%40ss@hc-ping.com/uuid#frag", true, "hc-ping.com", 443, "/uuid"},
      {"http://[::1]:9000/x", false, "::1", 9000, "/x"},
      {"http://h:65535/", false, "h", 65535, "/"},
      {"http://h:1/", false, "h", 1, "/"},
  };
  for (const Case& c : cases) {
    const auto check = CheckNotifyUrl(c.text);
    ASSERT_TRUE(check.url) << c.text << ": " << check.problem;
    EXPECT_EQ(check.url->secure, c.secure) << c.text;
    EXPECT_EQ(check.url->host, c.host) << c.text;
    EXPECT_EQ(check.url->port, c.port) << c.text;
    EXPECT_EQ(check.url->target, c.target) << c.text;
  }
}

TEST(CheckNotifyUrl, RefusesEverythingElseWithAReason) {
  for (const char* text :
       {"", "ftp://example.com/", "file:///C:/x", "mailto:a@b", "example.com/hook", "http:/example.com",
        "javascript://x", "http://", "http:///path", "http://user@/x", "http://h:/x", "http://h:0/", "http://h:65536/",
        "http://h:99999999999999999999/", "http://h:8o/", "http://exa mple.com/", "http://example.com/\x01",
        "http://b\xFCro.example/", "http://[::1/", "http://[::1]x/", " http://example.com/"}) {
    const auto check = CheckNotifyUrl(text);
    EXPECT_FALSE(check.url) << text;
    EXPECT_FALSE(check.problem.empty()) << text;
  }
}

TEST(MaskedUrl, HidesUserInfoPathAndQueryButNotWhereItWent) {
  const struct {
    const char* text;
    const char* masked;
  } cases[] = {
      {"https://hooks.slack.com/services/T0/B0/XYZ", "https://hooks.slack.com/***"},
      {"https://user:secret@hc-ping.com/uuid?token=abc", "https://***@hc-ping.com/***?***"},
      {"http://127.0.0.1:8080/?token=abc", "http://127.0.0.1:8080/?***"},
      {"http://example.com", "http://example.com/"},
      {"https://example.com:443/a", "https://example.com/***"},
      {"http://[::1]:9000/x", "http://[::1]:9000/***"},
  };
  for (const auto& c : cases) {
    const auto check = CheckNotifyUrl(c.text);
    ASSERT_TRUE(check.url) << c.text;
    const std::string masked = MaskedUrl(*check.url);
    EXPECT_EQ(masked, c.masked);
    for (const char* secret : {"secret", "XYZ", "uuid", "abc", "token=", "user"}) {
      EXPECT_EQ(masked.find(secret), std::string::npos) << masked;
    }
  }
}

TEST(BasicAuthorization, FromTheDecodedUserInfo) {
  EXPECT_EQ(BasicAuthorization(*CheckNotifyUrl("https://Aladdin:open%20sesame@h/").url),
            "Basic QWxhZGRpbjpvcGVuIHNlc2FtZQ==");
  EXPECT_EQ(BasicAuthorization(*CheckNotifyUrl("https://ab@h/").url), "Basic YWI=");
  EXPECT_EQ(BasicAuthorization(*CheckNotifyUrl("https://a@h/").url), "Basic YQ==");
  EXPECT_EQ(BasicAuthorization(*CheckNotifyUrl("https://h/").url), "");
}

}  // namespace
