#include "credential_endpoint.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace kiv_zuverur_qpu::registry {
namespace {

TEST(CredentialEndpoint, HttpsAnywherePlainHttpOnlyToThisMachine) {
  const std::vector<std::pair<std::string, bool>> cases = {
      {"https://example.com/v1", true},
      {"http://localhost", true},
      {"http://LOCALHOST:8080", true},
      {"http://LocalHost/path?q#f", true},
      {"http://127.0.0.1", true},
      {"http://127.255.3.9:99/x", true},
      {"http://[::1]", true},
      {"http://[::1]:8080/v1", true},
      {"http://[0:0:0:0:0:0:0:1]/", true},
      {"http://[::0001]", true},
      {"http://example.com", false},
      {"http://user@127.0.0.1", false},
      {"http://127.0.0.1@example.com", false},
      {"http://127.0.0.01", false},
      {"http://0127.0.0.1", false},
      {"http://127.0.0.256", false},
      {"http://127.0.0", false},
      {"http://127.0.0.1.5", false},
      {"http://127.0.0.1.example.com", false},
      {"http://128.0.0.1", false},
      {"http://localhost.example.com", false},
      {"http://[::1%eth0]", false},
      {"http://[::2]", false},
      {"http://::1", false},
      {"http://", false},
      {"HTTP://127.0.0.1", false},
      {"HTTPS://example.com", false},
      {"ftp://127.0.0.1", false},
  };
  const std::string rule = ": a credential is sent only over https, or over http to this machine (localhost, 127.0.0.1, ::1)";
  for (const auto& [endpoint, accepted] : cases) {
    const auto refused = refuse_credential_endpoint(endpoint);
    EXPECT_EQ(!refused.has_value(), accepted) << endpoint;
    if (refused && endpoint.find('@') == std::string::npos) {
      EXPECT_EQ(refused->message(), "configuration: " + endpoint + rule);
    }
  }
  // A user part is the reason, said as such even where the host is this
  // machine, and is still not shown.
  const std::string user_part =
      ": an http address holds no user part (user:password@, not shown); keep the credential in the keychain "
      "(--credential-stdin) or an environment variable (--credential-env)";
  EXPECT_EQ(refuse_credential_endpoint("http://user:PWSECRET@127.0.0.1:1/prov3")->message(),
            "configuration: http://127.0.0.1:1/prov3" + user_part);
  EXPECT_EQ(refuse_credential_endpoint("http://user@localhost")->message(), "configuration: http://localhost" + user_part);
  EXPECT_EQ(refuse_credential_endpoint("http://127.0.0.1@example.com")->message(),
            "configuration: http://example.com" + user_part);
  EXPECT_EQ(refuse_credential_endpoint("https://user:pw@example.com"), std::nullopt);
}

TEST(CredentialEndpoint, AnAddressIsShownWithoutItsUserPart) {
  struct Case {
    std::string address, shown;
    std::optional<std::string> userinfo;
  };
  const std::vector<Case> cases = {
      {"http://user:PWSECRET@127.0.0.1:1/prov3", "http://127.0.0.1:1/prov3", "user:PWSECRET"},
      {"https://a@b:c@example.com/v1?x=@y#@z", "https://example.com/v1?x=…#@z", "a@b:c"},
      // A query's values, a token among them, are not shown; its names are.
      {"http://127.0.0.1:18431/p?token=TOKSECRET-abc123XYZ", "http://127.0.0.1:18431/p?token=…", std::nullopt},
      {"https://h/p?a=1&flag&key=k%3D&=v#t=x", "https://h/p?a=…&flag&key=…&=…#t=x", std::nullopt},
      {"https://h/p?#f", "https://h/p?#f", std::nullopt},
      {"https://h/p#f?token=x", "https://h/p#f?token=x", std::nullopt},
      {"plain?token=x", "plain?token=x", std::nullopt},
      {"https://@example.com", "https://example.com", ""},
      {"ftp://me@host", "ftp://host", "me"},
      {"https://example.com/@me", "https://example.com/@me", std::nullopt},
      {"http://[::1]:8/p", "http://[::1]:8/p", std::nullopt},
      {"user:pw@example.com", "user:pw@example.com", std::nullopt},
      {"", "", std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(shown_endpoint(c.address), c.shown) << c.address;
    const auto userinfo = userinfo_of(c.address);
    EXPECT_EQ(userinfo ? std::optional<std::string>(*userinfo) : std::nullopt, c.userinfo) << c.address;
  }
  // Settings and commands are shown the same way, text by text.
  EXPECT_EQ(shown_value(Json::parse(R"({"iam": "https://u:PWSECRET@iam.test/t", "n": 2,
                                        "args": ["--to=http://a:PWSECRET@h/p", "plain", {"k": "ftp://b@x"}]})")),
            Json::parse(R"({"iam": "https://iam.test/t", "n": 2, "args": ["--to=http://h/p", "plain", {"k": "ftp://x"}]})"));
  EXPECT_EQ(shown_value(Json::array({"--url=https://h/p?token=TOKSECRET"})), Json::array({"--url=https://h/p?token=…"}));
}

}  // namespace
}  // namespace kiv_zuverur_qpu::registry
