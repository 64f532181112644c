#include "main/model_proxy.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "json.hpp"

#include "main/model_server.test.hpp"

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

TEST(ModelProxy, AnErrorStatusIsAnsweredUnchangedAsSuccess) {
  const std::string refusal = R"({"error":{"message":"Incorrect API key provided","type":"invalid_request_error"}})";
  for (const int status : {401, 500}) {
    FakeModelServer server(status, refusal);
    EXPECT_EQ(chat(server.base(), "{}"), refusal) << status;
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

}  // namespace
}  // namespace kiv_zuverur_desktop
