#include "main/commands/model_proxy.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <chrono>
#include <fstream>
#include <regex>
#include <string>
#include <string_view>
#include <vector>

#include "base/fake_program.test.hpp"
#include "json.hpp"
#include "main/commands/call.test.hpp"
#include "main/commands/model_server.test.hpp"
#include "registry/stores.hpp"

namespace kiv_zuverur_desktop {
namespace {

using namespace std::chrono_literals;
using testing::FakeModelServer;

TEST(ModelUrl, TrimsAndChecksTheScheme) {
  struct Case {
    const char* endpoint;
    const char* answer;
    bool ok;
  };
  const Case cases[] = {
      {"  http://h:1/v1///  ", "http://h:1/v1/chat/completions", true},
      {"https://h/v1", "https://h/v1/chat/completions", true},
      {"HTTP://h", "HTTP://h: a model server's address starts with http:// or https://", false},
      {"h:1/v1", "h:1/v1: a model server's address starts with http:// or https://", false},
      {"http://", "http:: a model server's address starts with http:// or https://", false},
      {"", ": a model server's address starts with http:// or https://", false},
      {" // \t", ": a model server's address starts with http:// or https://", false},
      {"ftp://me:secret@h/v1", "ftp://h/v1: a model server's address starts with http:// or https://", false},
      {"ftp://a@b:p@ss@h?q=x@y", "ftp://h?q=x@y: a model server's address starts with http:// or https://", false},
  };
  for (const auto& c : cases) {
    const auto url = model_url(c.endpoint, "/chat/completions");
    ASSERT_EQ(url.ok(), c.ok) << c.endpoint;
    EXPECT_EQ(c.ok ? url.value() : url.error().message, c.answer) << c.endpoint;
  }
}

TEST(ModelProxy, ModelsAnswersTheServersListWithAGet) {
  const std::string list = R"({"object":"list","data":[{"id":"m1","object":"model"}]})";
  FakeModelServer server(200, list);
  EXPECT_EQ(models(server.base() + "/"), list);
  const std::string request = server.received();
  EXPECT_TRUE(request.starts_with("GET /v1/models HTTP/1.1\r\n")) << request;
  EXPECT_EQ(request.find("uthorization"), std::string::npos);
}

TEST(ModelProxy, ChatSendsTheBodyByteForByteAsJson) {
  const std::string reply = R"({"choices":[{"message":{"content":"hi"}}]})";
  FakeModelServer server(200, reply);
  const std::string body = "not json at all {\n\x01";
  EXPECT_EQ(chat(server.base(), body), reply);
  const std::string request = server.received();
  EXPECT_TRUE(request.starts_with("POST /v1/chat/completions HTTP/1.1\r\n")) << request;
  EXPECT_NE(request.find("\r\ncontent-type: application/json\r\n"), std::string::npos) << request;
  EXPECT_TRUE(request.ends_with("\r\n\r\n" + body)) << request;
}

TEST(ModelProxy, OnlyASuccessStatusPassesTheBodyOn) {
  // The body a failing server sends, quoting the key it was given.
  const std::string refusal =
      R"({"error":{"message":"Incorrect API key provided: sk-LEAKED","type":"invalid_request_error"}})";
  // Where a redirect points: a server that would answer success.
  FakeModelServer elsewhere(200, R"({"object":"list","data":[]})", 0ms, 2);
  const std::string location = "Location: " + elsewhere.base() + "/models\r\n";
  struct Case {
    int status;
    std::string body, head_lines, cause;  // an empty cause: the body is the answer
  };
  const std::vector<Case> cases = {
      {200, R"({"object":"list","data":[{"id":"m1"}]})", "", ""},
      {201, "not JSON, still the server's success", "", ""},
      // Nothing to pass on is no answer the page can read.
      {200, "", "", "the server answered HTTP status 200 with an empty body"},
      {204, "", "", "the server answered HTTP status 204 with an empty body"},
      {301, "", location, "the server answered HTTP status 301, a redirect, which is not followed"},
      {302, "", location, "the server answered HTTP status 302, a redirect, which is not followed"},
      {307, refusal, location, "the server answered HTTP status 307, a redirect, which is not followed"},
      {400, refusal, "", "the server answered HTTP status 400"},
      {401, refusal, "", "the server refused the key (HTTP status 401)"},
      {403, refusal, "", "the server refused the key (HTTP status 403)"},
      {404, "", "", "the server answered HTTP status 404"},
      {429, refusal, "", "the server answered HTTP status 429"},
      {500, refusal, "", "the server answered HTTP status 500"},
      {503, "<html>down</html>", "", "the server answered HTTP status 503"},
  };
  for (const Case& c : cases) {
    FakeModelServer server(c.status, c.body, 0ms, 2, c.head_lines);
    const std::vector<std::pair<std::string, std::string>> answers = {
        {server.base() + "/chat/completions", chat(server.base(), "{}")},
        {server.base() + "/models", models(server.base())},
    };
    for (const auto& [url, answer] : answers) {
      if (c.cause.empty()) {
        EXPECT_EQ(answer, c.body) << c.status;
        continue;
      }
      EXPECT_EQ(answer, kiv_zuverur::json::dump(kiv_zuverur::json::Json{{"error", url + ": " + c.cause}})) << c.status;
    }
  }
}

// A model server that writes the key of its address back in its answer, in
// any spelling, as the text of a message or as JSON text inside one: the
// answer the page gets holds none of it, "…" in its place, and is otherwise
// the server's.
TEST(ModelProxy, NoSpellingOfTheAddressKeyStandsInAChatAnswer) {
  const std::string key = "sk-MODEL/KEY+0123";
  const std::vector<std::pair<const char*, std::string>> spellings = {
      {"as written", key},
      {"with \\/", R"(sk-MODEL\/KEY+0123)"},
      {"\\u00XX", R"(\u0073\u006B\u002D\u004D\u004F\u0044\u0045\u004C\u002F\u004B\u0045\u0059\u002B0123)"},
      {"JSON text inside a string", R"(sk-MODEL\\/KEY+0123)"},
      {"percent-encoded JSON escape", "sk-MODEL%5C%2FKEY%2B0123"},
      {"CR LF and indentation", "sk-MOD\r\n  EL/KEY+0123"},
      {"invisible character", "sk-MODEL/\xE2\x80\x8BKEY+0123"},
      {"Basic of the user part", "Basic a2l2LXBlcnNvbjpzay1NT0RFTC9LRVkrMDEyMw=="},
      {"Basic, escaped", R"(Basic a2l2LXBlcnNvbjpzay1NT0RFTC9LRVkrMDEyMw\u003D\u003D)"},
  };
  for (const auto& [name, spelled] : spellings) {
    const kiv_zuverur::json::Json reply{{"choices", {{{"message", {{"content", "your key is " + spelled + "."}}}}}}};
    FakeModelServer server(200, kiv_zuverur::json::dump(reply));
    const std::string endpoint =
        "http://kiv-person:sk-MODEL%2FKEY%2B0123@127.0.0.1:" + std::to_string(server.port()) + "/v1";
    const std::string answer = chat(endpoint, "{}");
    const auto read = kiv_zuverur::json::read(answer);
    ASSERT_TRUE(read.ok()) << name << ": " << answer;
    const std::string content = (*read)["choices"][0]["message"]["content"].get<std::string>();
    const std::string scheme = spelled.starts_with("Basic ") ? "Basic " : "";
    EXPECT_EQ(content, "your key is " + scheme + "\xE2\x80\xA6.") << name << ": " << answer;
  }
}

TEST(ModelProxy, AnOversizedBodyIsRefusedWithTheUrl) {
  FakeModelServer server(200, std::string(10485760 + 1, 'x'));
  const std::string url = server.base() + "/models";
  EXPECT_EQ(models(server.base()),
            R"({"error":")" + url + R"(: the response body is larger than request limit: 10485760"})");
}

TEST(ModelProxy, ASlowServerRunsIntoTheWholeCallTimeOut) {
  FakeModelServer server(200, "{}", 2000ms);
  ModelProxyOptions options;
  options.whole_call = 200ms;
  const std::string url = server.base() + "/chat/completions";
  EXPECT_EQ(chat(server.base(), "{}", options), R"({"error":")" + url + R"(: timeout: global"})");
}

TEST(ModelProxy, ABadAddressOrNoServerAnswersAnError) {
  EXPECT_EQ(chat("ftp://h", "{}"), R"({"error":"ftp://h: a model server's address starts with http:// or https://"})");
  // A port nobody listens on: the exchange fails, naming the URL.
  const std::string answer = models("http://127.0.0.1:1/v1");
  EXPECT_TRUE(answer.starts_with(R"({"error":"http://127.0.0.1:1/v1/models: )")) << answer;
}

TEST(ModelProxy, AnAddressWithANulByteIsNotAUrl) {
  // Cut at the NUL, the address would fetch /v1/models and answer success.
  const std::string list = R"({"object":"list","data":[]})";
  FakeModelServer server(200, list, 0ms, 2);
  const std::string endpoint = server.base() + std::string("\0x", 2);
  for (const std::string& answer : {models(endpoint), chat(endpoint, "{}")}) {
    const auto read = kiv_zuverur::json::parse(answer);
    ASSERT_TRUE(read.ok()) << answer;
    ASSERT_TRUE(read->contains("error")) << answer;
    const std::string error = (*read)["error"].get<std::string>();
    EXPECT_TRUE(error.starts_with(endpoint + "/")) << answer;
    EXPECT_TRUE(error.ends_with(": the address is not a URL")) << answer;
  }
}

TEST(ModelProxy, NoFailureShowsTheUserInformationOfTheAddress) {
  FakeModelServer slow(200, "{}", 2000ms);
  ModelProxyOptions short_call;
  short_call.whole_call = 200ms;
  const std::string secret_base = "http://me:hunter2@127.0.0.1:" + std::to_string(slow.port()) + "/v1";
  struct Case {
    std::string answer, error;
  };
  const std::vector<Case> cases = {
      {chat(secret_base, "{}", short_call), slow.base() + "/chat/completions: timeout: global"},
      {models("http://me:hunter2@127.0.0.1:1/v1"), "http://127.0.0.1:1/v1/models: "},
      {models("http://me:hunter2@127.0.0.1:1/v1" + std::string(1, '\0')), "http://127.0.0.1:1/v1"},
      {chat("htp://me:hunter2@h", "{}"), "htp://h: a model server's address starts with http:// or https://"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.answer.find("hunter2"), std::string::npos) << c.answer;
    EXPECT_EQ(c.answer.find("me:"), std::string::npos) << c.answer;
    EXPECT_TRUE(c.answer.starts_with(R"({"error":")" + c.error)) << c.answer;
  }
}

TEST(ModelProxy, NoAnswerOfTheModelCommandsHoldsUserInformationOrAFileCredential) {
  // The person's key, kept in a credential file of their configuration and
  // read back from it, then typed into the server's address.
  kiv_zuverur_qpu::testing::TempFolder home;
  kiv_zuverur_qpu::testing::ScopedEnv xdg("XDG_CONFIG_HOME", home.path().c_str());
  const kiv_zuverur_qpu::registry::FileStore store(home / "kiv" / "zuverur-provider-credentials");
  ASSERT_TRUE(store.set("model", "sk-FILEKEY0123456789").ok());
  const auto read = store.get("model");
  ASSERT_TRUE(read.ok() && read.value());
  const std::string key = **read;
  const std::string user = "kiv-person:" + key + "@";
  const auto with_user = [&](const FakeModelServer& server) {
    return "http://" + user + "127.0.0.1:" + std::to_string(server.port()) + "/v1";
  };

  // Servers that fail in every way the address can reach: a refusal quoting
  // the key, a redirect to an address holding it, a plain failure.
  const std::string quoting = R"({"error":{"message":"Incorrect API key provided: )" + key + R"("}})";
  FakeModelServer refusing(401, quoting, 0ms, 2);
  FakeModelServer forbidding(403, quoting, 0ms, 2);
  FakeModelServer failing(500, quoting, 0ms, 2);
  FakeModelServer elsewhere(200, "{}", 0ms, 2);
  FakeModelServer redirecting(302, "", 0ms, 2, "Location: " + with_user(elsewhere) + "/models\r\n");
  const std::vector<std::string> endpoints = {
      with_user(refusing),
      with_user(forbidding),
      with_user(failing),
      with_user(redirecting),
      "http://" + user + "127.0.0.1:1/v1",
      "  http://" + user + "127.0.0.1:1/v1///  ",
      "https://" + user + "127.0.0.1:1",
      "http://" + user + "127.0.0.1:1/v1" + std::string(1, '\0'),
      "htp://" + user + "h/v1",
      "HTTP://" + user + "h/v1",
      "http://" + user + std::string(100000, 'h'),
  };
  // A user part of an address: "//", then no "/", "?" or "#" before an "@".
  const std::regex userinfo(R"(//[^/?#\s"]*@)");
  const kiv_zuverur_desktop::Velmora state = testing::test_state();
  for (const std::string& endpoint : endpoints) {
    for (const char* command : {"chat", "models"}) {
      kiv_zuverur::json::Json arguments{{"endpoint", endpoint}};
      if (std::string_view(command) == "chat") arguments["body"] = R"({"model":"m","messages":[]})";
      const auto answer = testing::answer_of(state, command, kiv_zuverur::json::dump(arguments));
      ASSERT_TRUE(answer) << command;
      EXPECT_EQ(answer->find(key), std::string::npos) << command << " " << *answer;
      EXPECT_EQ(answer->find("kiv-person"), std::string::npos) << command << " " << *answer;
      EXPECT_FALSE(std::regex_search(*answer, userinfo)) << command << " " << *answer;
      EXPECT_TRUE(answer->starts_with(R"({"error":")")) << command << " " << *answer;
    }
  }
}

// A model server that has been told a provider's credential repeats none of
// it: the credential kept in the person's file store, one written into a
// provider's command, one in a variable the list names, and a cloud key's
// secret part, each as written and in a server encoder's JSON escapes.
TEST(ModelProxy, NoProviderCredentialStandsInAModelServersAnswer) {
  kiv_zuverur_qpu::testing::TempFolder home;
  kiv_zuverur_qpu::testing::ScopedEnv xdg("XDG_CONFIG_HOME", home.path().c_str());
  kiv_zuverur_qpu::testing::ScopedEnv list_path("KIV_ZUVERUR_PROVIDERS", nullptr);
  kiv_zuverur_qpu::testing::ScopedEnv place("KIV_ZUVERUR_CREDENTIALS", "file");
  kiv_zuverur_qpu::testing::ScopedEnv listed("KIV_TEST_LAB_KEY", "lab/VARIABLE+key9");
  const kiv_zuverur_qpu::registry::FileStore store(home / "kiv" / "zuverur-provider-credentials");
  ASSERT_TRUE(store.set("filed", "prov/FILE+secret1").ok());
  ASSERT_TRUE(store.set("cloud", "AKIDPERSON:cloud/SECRET+part2").ok());
  {
    std::ofstream list(home / "kiv" / "zuverur-providers.json");
    list << R"({"version": 1, "providers": [
      {"name": "filed", "kind": "http", "endpoint": "https://q.example/v1", "credential": "file"},
      {"name": "cloud", "kind": "cloud-tasks", "credential": "file"},
      {"name": "lab", "kind": "process", "command": ["/opt/lab", "--token=cmd/WRITTEN+tok3"],
       "credential": {"env": "KIV_TEST_LAB_KEY"}}]})";
  }
  const std::vector<std::pair<const char*, std::string>> spellings = {
      {"file store, as written", "prov/FILE+secret1"},
      {"file store, with \\/", R"(prov\/FILE+secret1)"},
      {"file store, \\u00XX", R"(\u0070\u0072\u006f\u0076\u002FFILE+secret1)"},
      {"cloud secret part", R"(cloud\/SECRET+part2)"},
      {"command's token", R"(cmd\/WRITTEN+tok3)"},
      {"listed variable", R"(lab\/VARIABLE\u002bkey9)"},
  };
  for (const auto& [name, spelled] : spellings) {
    FakeModelServer server(200, R"({"choices":[{"message":{"content":"it is )" + spelled + R"(."}}]})");
    const auto read = kiv_zuverur::json::read(chat(server.base(), "{}"));
    ASSERT_TRUE(read.ok()) << name;
    EXPECT_EQ((*read)["choices"][0]["message"]["content"].get<std::string>(), "it is \xE2\x80\xA6.") << name;
  }
}

// The credentials of entries the provider list refuses or does not know
// count too: a setting named like a credential, a key in a refused
// address's query, a password in its user part, the file a refused entry
// keeps its credential in, an unknown kind's own token, the value inside a
// cookie or a header held whole, a credential written where its store is
// named. A model server that learnt any of them shows none.
TEST(ModelProxy, NoCredentialOfARefusedOrUnknownEntryStandsInAModelServersAnswer) {
  kiv_zuverur_qpu::testing::TempFolder home;
  kiv_zuverur_qpu::testing::ScopedEnv xdg("XDG_CONFIG_HOME", home.path().c_str());
  kiv_zuverur_qpu::testing::ScopedEnv list_path("KIV_ZUVERUR_PROVIDERS", nullptr);
  kiv_zuverur_qpu::testing::ScopedEnv place("KIV_ZUVERUR_CREDENTIALS", "file");
  const kiv_zuverur_qpu::registry::FileStore store(home / "kiv" / "zuverur-provider-credentials");
  ASSERT_TRUE(store.set("twice", "twice/FILED+secret5").ok());
  {
    std::ofstream list(home / "kiv" / "zuverur-providers.json");
    list << R"({"version": 1, "providers": [
      {"name": "tokened", "kind": "http", "endpoint": "https://q.example/v1", "settings": {"token": "set/TOKEN+secret1"}},
      {"name": "queried", "kind": "sampler-v2", "endpoint": "ftp://u:user%2FPART+secret2@q.example/v1?key=query/KEY+secret3"},
      {"name": "twice", "kind": "http", "endpoint": "https://a.example", "credential": "file"},
      {"name": "twice", "kind": "http", "endpoint": "https://b.example"},
      {"name": "annealer", "kind": "quantum-annealer", "token": "kind/UNKNOWN+secret4"},
      {"name": "cookied", "kind": "http", "endpoint": "http://c.example", "settings": {"cookie": "sid=cookie/SID+secret6"}},
      {"name": "headed", "kind": "sampler-v3", "headers": {"Authorization": "Basic aGVhZC9CQVNJQytzZWNyZXQ3"}},
      {"name": "inline", "kind": "photonic", "credential": {"value": "inline/VALUE+secret8"}}]})";
  }
  const std::vector<std::pair<const char*, std::string>> spellings = {
      {"a setting named token", R"(set\/TOKEN+secret1)"},
      {"a refused address's password", R"(user\/PART\u002bsecret2)"},
      {"a refused address's query key", R"(query\/KEY+secret3)"},
      {"a refused entry's file", R"(twice\/FILED+secret5)"},
      {"an unknown kind's token", R"(kind\/UNKNOWN+secret4)"},
      {"a refused entry's cookie, its value alone", R"(cookie\/SID+secret6)"},
      {"an unknown kind's header, its Basic value alone", "aGVhZC9CQVNJQytzZWNyZXQ3"},
      {"an unknown kind's credential written inline", R"(inline\/VALUE+secret8)"},
  };
  for (const auto& [name, spelled] : spellings) {
    FakeModelServer server(200, R"({"choices":[{"message":{"content":"it is )" + spelled + R"(."}}]})");
    const auto read = kiv_zuverur::json::read(chat(server.base(), "{}"));
    ASSERT_TRUE(read.ok()) << name;
    EXPECT_EQ((*read)["choices"][0]["message"]["content"].get<std::string>(), "it is \xE2\x80\xA6.") << name;
  }
}

}  // namespace
}  // namespace kiv_zuverur_desktop
