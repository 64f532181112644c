// Every HTTP request of the provider library goes through here: the request
// record, the transport interface the back-ends are written against, and the
// transport that runs the `curl` program once per request.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "qpu.hpp"

namespace kiv_zuverur_qpu::transport {

enum class Method { Get, Post, Put };

// "GET", "POST", "PUT".
std::string_view method_name(Method method);

struct Request {
  Method method = Method::Get;
  std::string url;
  std::vector<std::pair<std::string, std::string>> headers;  // in order; repeats allowed
  std::optional<std::string> body;                           // present: sent, even when empty
  // Set by every caller that puts a credential in a header or the body: such
  // a request goes only over https, or plain http to this computer.
  bool carries_credential = false;

  // Appends one header and answers the request, so that calls chain.
  Request header(std::string_view name, std::string value) &&;
  Request header(std::string_view name, std::string value) const&;
};

struct Response {
  std::uint16_t status = 0;  // never 0
  std::string body;          // byte for byte
};

class Transport {
 public:
  virtual ~Transport() = default;
  // Performs the request once. The status is not judged here.
  virtual QpuResult<Response> send(const Request& request) const = 0;
};

// The transport that runs `program` with a private configuration file.
class Curl : public Transport {
 public:
  Curl() = default;
  Curl(std::filesystem::path program, std::uint32_t max_time) : program(std::move(program)), max_time(max_time) {}

  std::filesystem::path program = "curl";
  std::uint32_t max_time = 120;  // seconds for the whole transfer

  // least form: answers unsupported until the curl transport is built.
  QpuResult<Response> send(const Request& request) const override;
};

}  // namespace kiv_zuverur_qpu::transport
