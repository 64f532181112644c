// A small HTTP server on the loopback address for the tests of everything
// that speaks HTTP through curl: it serves one connection at a time until it
// is dropped, records each request (method, path, headers in order, body)
// and answers from a table of canned answers by method and path, or from a
// function of the request.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstddef>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

namespace kiv_zuverur_qpu::testing {

class LoopbackServer {
 public:
  struct Received {
    std::string method;
    std::string path;
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;

    // The first header of that name (compared without regard to case), or
    // nothing.
    std::optional<std::string> header(std::string_view name) const {
      for (const auto& [n, v] : headers) {
        if (lower(n) == lower(std::string(name))) return v;
      }
      return std::nullopt;
    }
  };
  struct Answer {
    int status = 200;
    std::string body;
  };

  LoopbackServer() {
    listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (listener_ < 0 || ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(listener_, 64) != 0 || ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
      if (listener_ >= 0) ::close(listener_);
      throw std::runtime_error("the loopback server could not listen");
    }
    port_ = ntohs(address.sin_port);
    thread_ = std::thread([this] {
      while (serve_one()) {
      }
    });
  }
  LoopbackServer(const LoopbackServer&) = delete;
  LoopbackServer& operator=(const LoopbackServer&) = delete;
  ~LoopbackServer() {
    ::shutdown(listener_, SHUT_RDWR);
    ::close(listener_);
    thread_.join();
  }

  unsigned short port() const { return port_; }
  // "http://127.0.0.1:{port}" followed by `path`.
  std::string url(std::string_view path = "/") const {
    return "http://127.0.0.1:" + std::to_string(port_) + std::string(path);
  }

  // Answers requests of that method and path so from now on; any other
  // request gets 404 with an empty body.
  void answer(std::string method, std::string path, Answer answer) {
    std::lock_guard lock(mutex_);
    table_[{std::move(method), std::move(path)}] = std::move(answer);
  }

  // Answers every request by `responder` from now on, the table unused.
  void respond(std::function<Answer(const Received&)> responder) {
    std::lock_guard lock(mutex_);
    responder_ = std::move(responder);
  }

  std::vector<Received> received() const {
    std::lock_guard lock(mutex_);
    return received_;
  }

 private:
  static std::string lower(std::string text) {
    for (char& c : text) {
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return text;
  }

  static Received parse_head(const std::string& head) {
    Received request;
    std::size_t line_end = head.find("\r\n");
    const std::string first = head.substr(0, line_end);
    const std::size_t space = first.find(' ');
    request.method = first.substr(0, space);
    request.path = first.substr(space + 1, first.rfind(' ') - space - 1);
    while (line_end != std::string::npos && line_end + 2 < head.size()) {
      const std::size_t start = line_end + 2;
      line_end = head.find("\r\n", start);
      const std::string line = head.substr(start, line_end == std::string::npos ? std::string::npos : line_end - start);
      const std::size_t colon = line.find(':');
      if (colon == std::string::npos) continue;
      std::string value = line.substr(colon + 1);
      if (!value.empty() && value.front() == ' ') value.erase(0, 1);
      request.headers.emplace_back(line.substr(0, colon), value);
    }
    return request;
  }

  bool serve_one() {
    const int connection = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
    if (connection < 0) return false;
    std::string data;
    char buffer[65536];
    std::size_t head_end = std::string::npos;
    std::size_t wanted = 0;
    Received request;
    while (true) {
      const ssize_t n = ::recv(connection, buffer, sizeof buffer, 0);
      if (n <= 0) break;
      data.append(buffer, static_cast<std::size_t>(n));
      if (head_end == std::string::npos && (head_end = data.find("\r\n\r\n")) != std::string::npos) {
        request = parse_head(data.substr(0, head_end));
        if (const auto length = request.header("Content-Length")) wanted = std::stoul(*length);
      }
      if (head_end != std::string::npos && data.size() >= head_end + 4 + wanted) break;
    }
    if (head_end == std::string::npos) {
      ::close(connection);
      return true;
    }
    request.body = data.substr(head_end + 4, wanted);
    Answer answer{404, ""};
    {
      std::lock_guard lock(mutex_);
      if (responder_) {
        answer = responder_(request);
      } else if (const auto found = table_.find({request.method, request.path}); found != table_.end()) {
        answer = found->second;
      }
      received_.push_back(std::move(request));
    }
    const std::string reply = "HTTP/1.1 " + std::to_string(answer.status) + " X\r\nContent-Length: " +
                              std::to_string(answer.body.size()) + "\r\nConnection: close\r\n\r\n" + answer.body;
    std::size_t sent = 0;
    while (sent < reply.size()) {
      const ssize_t n = ::send(connection, reply.data() + sent, reply.size() - sent, MSG_NOSIGNAL);
      if (n <= 0) break;
      sent += static_cast<std::size_t>(n);
    }
    ::close(connection);
    return true;
  }

  int listener_ = -1;
  unsigned short port_ = 0;
  mutable std::mutex mutex_;
  std::map<std::pair<std::string, std::string>, Answer> table_;
  std::function<Answer(const Received&)> responder_;
  std::vector<Received> received_;
  std::thread thread_;
};

}  // namespace kiv_zuverur_qpu::testing
