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
      {"https://h/p#f?token=x", "https://h/p#f?token=…", std::nullopt},
      {"https://h/p#access_token=k1&expires_in=60", "https://h/p#access_token=…&expires_in=60", std::nullopt},
      {"plain?token=x", "plain?token=x", std::nullopt},
      {"https://@example.com", "https://example.com", ""},
      {"ftp://me@host", "ftp://host", "me"},
      {"https://example.com/@me", "https://example.com/@me", std::nullopt},
      {"http://[::1]:8/p", "http://[::1]:8/p", std::nullopt},
      // A user part goes without a scheme, after "//" alone, and in every
      // address of a text.
      {"user:pw@example.com", "example.com", std::nullopt},
      {"//user:pw@example.com/p", "//example.com/p", std::nullopt},
      {"curl -x http://p.test https://u:PWSECRET@h.test/v1?token=T end",
       "curl -x http://p.test https://h.test/v1?token=… end", std::nullopt},
      {"me@example.com", "me@example.com", std::nullopt},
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

// Credentials written into a command or a setting, wherever and however
// they stand, are masked where the list is shown, and known to opening.
TEST(CredentialEndpoint, CredentialLikeValuesAreMaskedWhereverTheyStand) {
  struct Case {
    const char* listed;   // a command or settings, as the list holds them
    const char* shown;    // as the list shows them
    std::vector<std::string> values;  // the credentials among them
  };
  const std::vector<Case> cases = {
      {R"(["/opt/lab", "--token=CMDSECRET-42", "--queue=a"])",
       R"(["/opt/lab", "--token=…", "--queue=a"])",
       {"CMDSECRET-42"}},
      {R"(["/opt/lab", "--api-key", "KEYSECRET-7", "--queue", "a"])",
       R"(["/opt/lab", "--api-key", "…", "--queue", "a"])",
       {"KEYSECRET-7"}},
      {R"(["/opt/lab", "-v", "PASSWORD=pw1 user=u"])", R"(["/opt/lab", "-v", "PASSWORD=… user=u"])", {"pw1"}},
      {R"({"header": "Bearer HDRSECRET-88", "basic": "x Basic dTpzZWNyZXQ= y", "mode": "fast"})",
       R"({"header": "Bearer …", "basic": "x Basic … y", "mode": "fast"})",
       {"HDRSECRET-88", "dTpzZWNyZXQ="}},
      {R"({"headers": "Authorization: Bearer HDRSECRET-88", "extra": "X-Api-Key: abc&def"})",
       R"({"headers": "Authorization: …", "extra": "X-Api-Key: …"})",
       {"Bearer HDRSECRET-88", "HDRSECRET-88", "abc&def"}},
      {R"({"auth": {"user": "u", "password": "pw-9"}, "list": [{"secret": 42}, {"token": ["a1", "b2"]}]})",
       R"({"auth": "…", "list": [{"secret": "…"}, {"token": "…"}]})",
       {"u", "pw-9", "42", "a1", "b2"}},
      // Names that only look alike, and a host name holding a word, stay.
      {R"(["/opt/keyboard-lab", "--mode=monkeys", "https://auth.example.org:443/p", "Basically fine"])",
       R"(["/opt/keyboard-lab", "--mode=monkeys", "https://auth.example.org:443/p", "Basically fine"])",
       {}},
      // A password's short flag and short names, "name:value", a flag and
      // its value in one text.
      {R"(["/opt/lab", "-p", "PSECRET-1", "-q", "a"])", R"(["/opt/lab", "-p", "…", "-q", "a"])", {"PSECRET-1"}},
      {R"(["/opt/lab", "token:TOKSECRET-2", "--pass=PASSSECRET-3", "--pw=PWSECRET-4", "-p=PSECRET-5", "key=K-6"])",
       R"(["/opt/lab", "token:…", "--pass=…", "--pw=…", "-p=…", "key=…"])",
       {"TOKSECRET-2", "PASSSECRET-3", "PWSECRET-4", "PSECRET-5", "K-6"}},
      {R"(["sh", "-c", "lab --password PWSECRET-11 -q a --no-auth --queue b"])",
       R"(["sh", "-c", "lab --password … -q a --no-auth --queue b"])",
       {"PWSECRET-11"}},
      // JSON text inside a word, its credential-like members nested at any
      // depth; written anew only where one was masked.
      {R"(["/opt/lab", "--config={\"token\":\"CFGSECRET-5\",\"queue\":\"a\"}"])",
       R"(["/opt/lab", "--config={\"token\":\"…\",\"queue\":\"a\"}"])",
       {"CFGSECRET-5"}},
      {R"(["--config={\"lab\": {\"auth\": {\"user\": \"u\"}}, \"q\": [\"--key\", \"NESTSECRET-6\"]}"])",
       R"(["--config={\"lab\":{\"auth\":\"…\"},\"q\":[\"--key\",\"…\"]}"])",
       {"u", "NESTSECRET-6"}},
      // Cookies and sessions; a value held whole holds the credential
      // written inside it too, which a server may repeat alone.
      {R"({"cookie": "session=COOKIESECRET-7", "headers": "Set-Cookie: sid=SIDSECRET-8",
           "x": "session=SESSSECRET-9; sid=SIDSECRET-10", "queue": "a"})",
       R"({"cookie": "…", "headers": "Set-Cookie: …", "x": "session=…; sid=…", "queue": "a"})",
       {"session=COOKIESECRET-7", "COOKIESECRET-7", "sid=SIDSECRET-8", "SIDSECRET-8", "SESSSECRET-9", "SIDSECRET-10"}},
      {R"({"headers": {"Authorization": "Basic QkFTSUNTRUNSRVQtMTE="}})",
       R"({"headers": {"Authorization": "…"}})",
       {"Basic QkFTSUNTRUNSRVQtMTE=", "QkFTSUNTRUNSRVQtMTE="}},
      // A password joined to its short flag, curl's user and password in a
      // word of its own, after a flag in a shell's command or joined to it,
      // quoted values, single-quoted JSON, a user part with no scheme, a
      // second address in one text.
      {R"(["mysql", "-u", "root", "-pS3cret-PW1", "lab"])", R"(["mysql", "-u", "root", "-p…", "lab"])", {"S3cret-PW1"}},
      // An access token's short flag, as doctl takes it, apart or joined.
      {R"(["doctl", "-t", "DOTOKEN-1", "compute"])", R"(["doctl", "-t", "…", "compute"])", {"DOTOKEN-1"}},
      {R"(["sh", "-c", "doctl -t DOTOKEN-2 compute; vercel -tDOTOKEN-3"])",
       R"(["sh", "-c", "doctl -t … compute; vercel -t…"])",
       {"DOTOKEN-2", "DOTOKEN-3"}},
      // A token as a segment of an address's path, a UUID key, and a path's
      // parameter named like a secret; the path's words and numbers stay.
      {R"(["tool", "https://api.lab.test/bot7712345678:AAFq9xT1vGWJxfSeo0K5PALDs/sendMessage"])",
       R"(["tool", "https://api.lab.test/…/sendMessage"])",
       {"bot7712345678:AAFq9xT1vGWJxfSeo0K5PALDs"}},
      {R"(["sh", "-c", "curl https://lab.test/v1/0b7e4c2a-9f1d-4e3b-8a6c-5d2f1e0a9b8c/jobs?x=1"])",
       R"(["sh", "-c", "curl https://lab.test/v1/…/jobs?x=…"])",
       {"0b7e4c2a-9f1d-4e3b-8a6c-5d2f1e0a9b8c"}},
      {R"(["tool", "https://lab.test/v1;key=MATRIXKEY-7/jobs"])",
       R"(["tool", "https://lab.test/v1;key=…"])",
       {"MATRIXKEY-7/jobs"}},
      {R"(["tool", "https://braket.us-east-1.amazonaws.com/quantum-task/arn:aws:braket:us-east-1:123456789012:x"])",
       R"(["tool", "https://braket.us-east-1.amazonaws.com/quantum-task/arn:aws:braket:us-east-1:123456789012:x"])",
       {}},
      {R"(["curl", "-u", "kiv:ARRAYSECRET-5"])", R"(["curl", "-u", "kiv:…"])", {"ARRAYSECRET-5"}},
      {R"(["sh", "-c", "curl -u kiv:CURLSECRET-2 https://lab.test/v1"])",
       R"(["sh", "-c", "curl -u kiv:… https://lab.test/v1"])",
       {"CURLSECRET-2"}},
      {R"(["lab", "--user=kiv:USERSECRET-3", "-ukiv:JOINEDSECRET-4"])",
       R"(["lab", "--user=kiv:…", "-ukiv:…"])",
       {"USERSECRET-3", "JOINEDSECRET-4"}},
      {R"(["lab", "--password=\"QUOTED SECRET-6\"", "--api-key='SINGLE-7'"])",
       R"(["lab", "--password=\"…\"", "--api-key='…'"])",
       {"QUOTED SECRET-6", "SINGLE-7"}},
      {R"(["lab", "--config={'token': 'PYSECRET-8', 'queue': 'a'}"])",
       R"(["lab", "--config={'token': '…', 'queue': 'a'}"])",
       {"PYSECRET-8"}},
      {R"(["git", "clone", "kiv:GITSECRET-9@git.lab.test/org/repo"])",
       R"(["git", "clone", "git.lab.test/org/repo"])",
       {"kiv:GITSECRET-9", "GITSECRET-9"}},
      {R"(["sh", "-c", "curl -x http://proxy.test https://kiv:URLSECRET-10@lab.test/v1"])",
       R"(["sh", "-c", "curl -x http://proxy.test https://lab.test/v1"])",
       {"kiv:URLSECRET-10", "URLSECRET-10"}},
      // What only looks alike stays as written: a queue's flag, a count of
      // passes, a host's port, a plain "name:value", JSON text without a
      // credential, brackets that are no JSON.
      {R"(["/opt/lab", "-q", "a", "--passes", "3", "--bypass=x", "mode:fast", "[not json]", "{\"queue\": \"a\"}",
          "--list=[1, 2]", "https://token.example.org:8443/p"])",
       R"(["/opt/lab", "-q", "a", "--passes", "3", "--bypass=x", "mode:fast", "[not json]", "{\"queue\": \"a\"}",
          "--list=[1, 2]", "https://token.example.org:8443/p"])",
       {}},
  };
  for (const Case& c : cases) {
    const Json listed = Json::parse(c.listed);
    EXPECT_EQ(shown_value(listed), Json::parse(c.shown)) << c.listed;
    EXPECT_EQ(credential_values(listed), c.values) << c.listed;
  }
}

TEST(CredentialEndpoint, AUserPartStandsForItselfAndItsPasswordDecodedOrNot) {
  const auto texts = [](std::string_view userinfo) {
    std::vector<std::string> out;
    for (const Secret& secret : userinfo_secrets(userinfo)) out.push_back(secret.text);
    return out;
  };
  EXPECT_EQ(texts("alice:MODEL%2FPW%2bSECRET-9"),
            (std::vector<std::string>{"alice:MODEL%2FPW%2bSECRET-9", "alice:MODEL/PW+SECRET-9", "MODEL%2FPW%2bSECRET-9",
                                      "MODEL/PW+SECRET-9"}));
  EXPECT_EQ(texts("tok%zz"), (std::vector<std::string>{"tok%zz"}));
  // Every address of a text, with a scheme or without, and its query values
  // named like a secret.
  std::vector<std::string> carried;
  for (const Secret& secret : address_secrets("curl https://a:P1@h.test?x=1&token=T2 u:P3@g.test")) {
    carried.push_back(secret.text);
  }
  EXPECT_EQ(carried, (std::vector<std::string>{"a:P1", "P1", "T2", "u:P3", "P3"}));
}

}  // namespace
}  // namespace kiv_zuverur_qpu::registry
