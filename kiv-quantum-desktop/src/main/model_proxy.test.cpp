#include "main/model_proxy.hpp"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

namespace kiv_zuverur_desktop {
namespace {

using namespace std::chrono_literals;

// A fake model server on the loopback address: it takes one request, keeps
// what arrived, and answers with a fixed status and body, optionally after a
// pause.
class FakeModelServer {
 public:
  FakeModelServer(int status, std::string body, std::chrono::milliseconds pause = 0ms)
      : status_(status), body_(std::move(body)), pause_(pause) {
    listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = 0;
    EXPECT_EQ(::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    EXPECT_EQ(::listen(listener_, 4), 0);
    socklen_t length = sizeof address;
    ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
    port_ = ntohs(address.sin_port);
    thread_ = std::thread([this] { serve_one(); });
  }
  ~FakeModelServer() {
    ::shutdown(listener_, SHUT_RDWR);
    ::close(listener_);
    thread_.join();
  }
  std::string base() const { return "http://127.0.0.1:" + std::to_string(port_) + "/v1"; }
  // The request as received: its head and body.
  std::string received() {
    thread_.join();
    thread_ = std::thread([] {});
    return received_;
  }

 private:
  void serve_one() {
    const int connection = ::accept(listener_, nullptr, nullptr);
    if (connection < 0) return;
    char buffer[65536];
    std::size_t head_end = std::string::npos;
    std::size_t wanted = 0;
    while (true) {
      const ssize_t n = ::recv(connection, buffer, sizeof buffer, 0);
      if (n <= 0) break;
      received_.append(buffer, static_cast<std::size_t>(n));
      if (head_end == std::string::npos && (head_end = received_.find("\r\n\r\n")) != std::string::npos) {
        const auto at = received_.find("ontent-Length: ");
        const auto at_lower = received_.find("ontent-length: ");
        const auto found = at != std::string::npos ? at : at_lower;
        if (found != std::string::npos && found < head_end) wanted = std::stoul(received_.substr(found + 15));
      }
      if (head_end != std::string::npos && received_.size() >= head_end + 4 + wanted) break;
    }
    std::this_thread::sleep_for(pause_);
    const std::string answer = "HTTP/1.1 " + std::to_string(status_) + " X\r\nContent-Type: application/json\r\nContent-Length: " +
                               std::to_string(body_.size()) + "\r\nConnection: close\r\n\r\n" + body_;
    std::size_t sent = 0;
    while (sent < answer.size()) {
      const ssize_t n = ::send(connection, answer.data() + sent, answer.size() - sent, MSG_NOSIGNAL);
      if (n <= 0) break;
      sent += static_cast<std::size_t>(n);
    }
    ::close(connection);
  }

  int status_;
  std::string body_;
  std::chrono::milliseconds pause_;
  int listener_ = -1;
  unsigned short port_ = 0;
  std::string received_;
  std::thread thread_;
};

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
