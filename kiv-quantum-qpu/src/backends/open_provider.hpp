// The open provider protocol "kiv.zuverur.provider/1": the channels that
// carry one JSON request to a provider and bring its answer back. The
// provider spoken to over one of them is in `open_protocol`.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/qpu.hpp"
#include "base/transport.hpp"

namespace kiv_zuverur_qpu::open_provider {

inline constexpr std::string_view kProtocol = "kiv.zuverur.provider/1";

// The native family of exactly "rzsxxcz", "prxcz", "gpizz" or "prxrzxx";
// none for any other text (other letter case or blanks included).
std::optional<std::uint8_t> basis_named(std::string_view text);

// The error with every text of it passed through `Secret::redact` with the
// credential; unchanged without one. A compile error holds none of the
// provider's words and stays as it is.
QpuError redact(QpuError error, const std::optional<Secret>& credential);

class Channel {
 public:
  virtual ~Channel() = default;
  // One request out, one answer back.
  virtual QpuResult<Json> exchange(const Json& request) = 0;
  // Where the channel leads, for messages and descriptions.
  virtual std::string label() const = 0;
};

// The channel that posts each request as compact JSON to an HTTP endpoint.
// The credential goes as a bearer token, so only over https or to this
// computer; every error comes back without it.
class Http : public Channel {
 public:
  Http(std::unique_ptr<transport::Transport> transport, std::string endpoint, std::optional<Secret> credential)
      : transport_(std::move(transport)), endpoint_(std::move(endpoint)), credential_(std::move(credential)) {}

  QpuResult<Json> exchange(const Json& request) override;
  // The endpoint without its user part.
  std::string label() const override;

 private:
  std::unique_ptr<transport::Transport> transport_;
  std::string endpoint_;
  std::optional<Secret> credential_;
};

// The channel to a provider program on this computer, one line of JSON per
// request over its standard input and output. The child starts with the
// first exchange and serves every later one; it is ended (killed and
// reaped) when an exchange cannot write to it, cannot read from it or waits
// past the time limit, and when this is dropped. Exchanges through one
// channel run one at a time. What the child has written and no exchange has
// taken yet is held only up to `most_line` bytes: a longer line (or more
// lines waiting) is refused as it arrives, and ends the child. The child's
// environment is the application's less every credential of the
// application's own (`KIV_QPU_*`, `KIV_PROVIDER_*`, `AWS_*`) and less the
// variables named in `withheld` (other providers' credentials), with its
// own credential as `KIV_PROVIDER_CREDENTIAL`.
class Process : public Channel {
 public:
  Process(std::vector<std::string> command, std::optional<Secret> credential, std::chrono::nanoseconds timeout,
          std::size_t most_line = transport::kMostAnswerBytes, std::vector<std::string> withheld = {});
  ~Process() override;
  Process(const Process&) = delete;
  Process& operator=(const Process&) = delete;

  QpuResult<Json> exchange(const Json& request) override;
  // The command's words joined by blanks, as the provider list shows them
  // (a credential written into one as "…").
  std::string label() const override;

  struct Running;

 private:
  QpuResult<std::unique_ptr<Running>> start() const;

  std::vector<std::string> command_;
  std::optional<Secret> credential_;
  std::chrono::nanoseconds timeout_;
  std::size_t most_line_;
  std::vector<std::string> withheld_;
  std::mutex mutex_;
  std::unique_ptr<Running> running_;
};

}  // namespace kiv_zuverur_qpu::open_provider
