#include "main/model_proxy.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <string>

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

}  // namespace
}  // namespace kiv_zuverur_desktop
