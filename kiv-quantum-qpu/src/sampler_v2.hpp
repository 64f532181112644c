// The IBM Zuverur Sampler V2 back-end (kind "sampler-v2").
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "absent_backend.hpp"
#include "transport.hpp"

namespace kiv_zuverur_qpu::sampler_v2 {

inline constexpr std::string_view kApiEndpoint = "https://quantum.cloud.ibm.com/api/v1";
inline constexpr std::string_view kIamEndpoint = "https://iam.cloud.ibm.com/identity/token";

// least form: every operation answers unsupported until the back-end is built.
class SamplerV2 : public AbsentBackend {
 public:
  // The service's built-in endpoints and no token fetched yet; sends nothing.
  static SamplerV2 create(std::unique_ptr<transport::Transport> transport, std::string api_key, std::string crn,
                          std::string backend);
  // The same back-end speaking to other endpoints.
  static SamplerV2 with_endpoints(SamplerV2 sampler, std::string api, std::string iam);

  const std::string& api() const { return api_; }
  const std::string& iam() const { return iam_; }
  const std::string& crn() const { return crn_; }
  const std::string& backend() const { return backend_; }

 private:
  SamplerV2() : AbsentBackend("the Sampler V2 back-end (sampler-v2)") {}

  std::unique_ptr<transport::Transport> transport_;
  std::string api_key_;
  std::string crn_;
  std::string backend_;
  std::string api_;
  std::string iam_;
  std::optional<std::string> token_;
};

}  // namespace kiv_zuverur_qpu::sampler_v2
