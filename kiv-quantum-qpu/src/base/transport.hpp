// Every HTTP request of the provider library goes through here: the request
// record, the transport interface the back-ends are written against, and the
// transport that runs the `curl` program once per request.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "qpu.hpp"

namespace kiv_zuverur_qpu::transport {

// The most one provider answer may hold: an HTTP body, or one line from a
// provider's program. A larger one is refused as it arrives, never held
// whole (a sparse result of a large job stays well within it).
inline constexpr std::size_t kMostAnswerBytes = std::size_t{64} << 20;

// How an answer past `most` bytes is described: "larger than {most} bytes,
// the most one answer may hold".
std::string larger_than_most(std::size_t most);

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

// The transport that runs `program` once per request. The URL, the method
// and the headers (credentials among them) go into a private configuration
// file; the body goes to curl's standard input; curl prints the body, a line
// feed and the status. A body past `most_body` bytes is refused: curl is
// ended as soon as it has written more.
class Curl : public Transport {
 public:
  Curl() = default;
  Curl(std::filesystem::path program, std::uint32_t max_time, std::size_t most_body = kMostAnswerBytes)
      : program(std::move(program)), max_time(max_time), most_body(most_body) {}

  std::filesystem::path program = "curl";
  std::uint32_t max_time = 120;  // seconds for the whole transfer
  std::size_t most_body = kMostAnswerBytes;

  QpuResult<Response> send(const Request& request) const override;
};

// One text as a value of curl's configuration file: between double quotes,
// backslashes and quotes escaped. A NUL, LF or CR is refused.
QpuResult<std::string> quoted(std::string_view text);

// The configuration file's text for a request.
QpuResult<std::string> configuration(const Request& request, std::uint32_t max_time);

// Curl's standard output as the body and the status on its last line.
QpuResult<Response> split_status(std::string_view output);

// Refuses a credential-carrying request whose URL is neither https nor plain
// http to this computer (127.0.0.1, ::1, localhost).
std::optional<QpuError> refuse_exposed_credential(const Request& request);

// A private file in the temporary folder, removed when this is dropped.
class Private {
 public:
  // Writes `text` to a new file "kiv-qpu-{pid}-{n}.cfg" (n from a counter of
  // this process) in TMPDIR or /tmp, created exclusively with mode 0600. The
  // first file of a process first removes this user's files of that name
  // whose process no longer runs: a run that was killed leaves its headers
  // behind.
  static QpuResult<Private> create(std::string_view text);

  Private(Private&& other) noexcept : path_(std::exchange(other.path_, {})) {}
  Private& operator=(Private&&) = delete;
  Private(const Private&) = delete;
  ~Private();

  const std::filesystem::path& path() const { return path_; }

 private:
  explicit Private(std::filesystem::path path) : path_(std::move(path)) {}
  std::filesystem::path path_;
};

}  // namespace kiv_zuverur_qpu::transport
