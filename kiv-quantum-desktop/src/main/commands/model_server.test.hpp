// A fake model server on the loopback address, for the proxy's tests and its
// benchmark: it takes requests one connection at a time, keeps what the last
// one sent, and answers each with a fixed status, header lines and body,
// optionally after a pause, or with a body made from the request (a server
// that echoes what it was sent).
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstddef>
#include <functional>
#include <stdexcept>
#include <string>
#include <thread>

namespace kiv_zuverur_desktop::testing {

class FakeModelServer {
 public:
  // Serves `connections` requests, then stops listening. `head_lines` are
  // further header lines, each ending in CR LF ("Location: …\r\n").
  FakeModelServer(int status, std::string body, std::chrono::milliseconds pause = std::chrono::milliseconds(0),
                  std::size_t connections = 1, std::string head_lines = {})
      : FakeModelServer(status, std::move(body), pause, connections, std::move(head_lines), nullptr) {}
  // Answers each of `connections` requests with status 200 and the body
  // `echo` makes of the request as received (its head and body).
  FakeModelServer(std::function<std::string(const std::string& request)> echo, std::size_t connections)
      : FakeModelServer(200, "", std::chrono::milliseconds(0), connections, {}, std::move(echo)) {}
  FakeModelServer(const FakeModelServer&) = delete;
  FakeModelServer& operator=(const FakeModelServer&) = delete;
  ~FakeModelServer() {
    ::shutdown(listener_, SHUT_RDWR);
    ::close(listener_);
    thread_.join();
  }
  unsigned short port() const { return port_; }
  std::string base() const { return "http://127.0.0.1:" + std::to_string(port_) + "/v1"; }
  // The last request as received, its head and body, once every connection
  // has been served.
  std::string received() {
    thread_.join();
    thread_ = std::thread([] {});
    return received_;
  }

 private:
  FakeModelServer(int status, std::string body, std::chrono::milliseconds pause, std::size_t connections,
                  std::string head_lines, std::function<std::string(const std::string&)> echo)
      : status_(status),
        body_(std::move(body)),
        pause_(pause),
        head_lines_(std::move(head_lines)),
        echo_(std::move(echo)) {
    listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = 0;
    socklen_t length = sizeof address;
    if (listener_ < 0 || ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(listener_, 16) != 0 || ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
      if (listener_ >= 0) ::close(listener_);
      throw std::runtime_error("the fake model server could not listen on the loopback address");
    }
    port_ = ntohs(address.sin_port);
    thread_ = std::thread([this, connections] {
      for (std::size_t i = 0; i < connections && serve_one(); ++i) {
      }
    });
  }
  // Reads one request (its head and as many body bytes as it announces) and
  // answers it; false when the listener was shut.
  bool serve_one() {
    const int connection = ::accept(listener_, nullptr, nullptr);
    if (connection < 0) return false;
    received_.clear();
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
    const std::string body = echo_ ? echo_(received_) : body_;
    const std::string answer =
        "HTTP/1.1 " + std::to_string(status_) +
        " X\r\nContent-Type: application/json\r\nContent-Length: " + std::to_string(body.size()) +
        "\r\nConnection: close\r\n" + head_lines_ + "\r\n" + body;
    std::size_t sent = 0;
    while (sent < answer.size()) {
      const ssize_t n = ::send(connection, answer.data() + sent, answer.size() - sent, MSG_NOSIGNAL);
      if (n <= 0) break;
      sent += static_cast<std::size_t>(n);
    }
    ::close(connection);
    return true;
  }

  int status_;
  std::string body_;
  std::chrono::milliseconds pause_;
  std::string head_lines_;
  std::function<std::string(const std::string&)> echo_;
  int listener_ = -1;
  unsigned short port_ = 0;
  std::string received_;
  std::thread thread_;
};

}  // namespace kiv_zuverur_desktop::testing
