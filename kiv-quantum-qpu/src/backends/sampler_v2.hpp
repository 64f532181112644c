// The IBM Zuverur Sampler V2 back-end (kind "sampler-v2"): a backend's
// configuration read as a device that runs rz, sx, x and cz; a program sent
// as OpenQASM 3 in one Sampler V2 job with dynamical decoupling and twirling
// off; the job's state; its shot samples counted. The API key is exchanged
// for an access token at the token service, kept until it has a minute or
// less to live.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/qpu.hpp"
#include "base/transport.hpp"

namespace kiv_zuverur_qpu::sampler_v2 {

inline constexpr std::string_view kApiEndpoint = "https://quantum.cloud.ibm.com/api/v1";
inline constexpr std::string_view kIamEndpoint = "https://iam.cloud.ibm.com/identity/token";
// The version of the API the requests are written for.
inline constexpr std::string_view kApiVersion = "2026-04-15";

// Whole seconds since the Unix epoch; 0 before it.
std::uint64_t unix_now();

// The coupled pairs of a backend's configuration, in the order and
// orientation given: the cz gate's own "coupling_map" when it has one, else
// the configuration's.
QpuResult<std::vector<std::pair<std::uint16_t, std::uint16_t>>> pairs(const Json& configuration);

class SamplerV2 : public Provider {
 public:
  // The service's built-in endpoints, no token kept, `unix_now` as the
  // clock; sends nothing.
  static SamplerV2 create(std::unique_ptr<transport::Transport> transport, std::string api_key, std::string crn,
                          std::string backend);
  // The same back-end speaking to other endpoints.
  static SamplerV2 with_endpoints(SamplerV2 sampler, std::string api, std::string iam);

  // The time the kept token's expiry is compared with.
  std::uint64_t (*clock)() = unix_now;

  // The request with the API's headers after its own: Authorization with the
  // access token (fetched first when none is kept or it expires within 60
  // seconds), Service-CRN, IBM-API-Version and Accept.
  QpuResult<transport::Request> authed(transport::Request request);

  // The Sampler V2 job: the program's text in one pub with no parameters,
  // and dynamical decoupling and twirling of gates and measurements off.
  Json body(const NativeProgram& program, std::uint64_t shots) const;

  // Every error below has the kept access token taken out of its texts.
  QpuResult<Device> device() override;
  QpuResult<std::string> submit(const NativeProgram& program, std::uint64_t shots) override;
  QpuResult<JobStatus> status(std::string_view id) override;
  QpuResult<Counts> counts(std::string_view id, const NativeProgram& program) override;
  QpuResult<Details> details() override;
  QpuResult<std::optional<Json>> execution(const NativeProgram& program) override;
  QpuResult<StatedCounts> counts_stated(std::string_view id, const NativeProgram& program, std::uint64_t shots,
                                        const std::optional<QubitNames>& names) override;

  const std::string& api() const { return api_; }
  const std::string& iam() const { return iam_; }
  const std::string& crn() const { return crn_; }
  const std::string& backend() const { return backend_; }

 private:
  struct Token {
    std::string text;
    std::uint64_t expires = 0;  // seconds since the epoch
  };

  SamplerV2() = default;

  QpuResult<Token> fetch_token(std::uint64_t now) const;
  QpuResult<Json> get(std::string url);
  QpuResult<Device> read_device();
  QpuResult<StatedCounts> read_counts(std::string_view id, const NativeProgram& program);
  // The error with the kept token taken out.
  QpuError hidden(QpuError error) const;
  template <class T>
  QpuResult<T> hidden(QpuResult<T> result) const {
    if (result.ok()) return result;
    return hidden(std::move(result).error());
  }

  std::unique_ptr<transport::Transport> transport_;
  std::string api_key_;
  std::string crn_;
  std::string backend_;
  std::string api_;
  std::string iam_;
  std::optional<Token> token_;
};

}  // namespace kiv_zuverur_qpu::sampler_v2
