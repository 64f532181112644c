/*
 * Builds the back-end: create takes over the transport and account values and fills in the
 * built-in endpoints, which with_endpoints can then replace.
 */
#include "sampler_v2.hpp"

namespace kiv_zuverur_qpu::sampler_v2 {

SamplerV2 SamplerV2::create(std::unique_ptr<transport::Transport> transport, std::string api_key, std::string crn,
                            std::string backend) {
  SamplerV2 sampler;
  sampler.transport_ = std::move(transport);
  sampler.api_key_ = std::move(api_key);
  sampler.crn_ = std::move(crn);
  sampler.backend_ = std::move(backend);
  sampler.api_ = std::string(kApiEndpoint);
  sampler.iam_ = std::string(kIamEndpoint);
  return sampler;
}

// The sampler must be moved in, since its unique_ptr member rules out copying.
SamplerV2 SamplerV2::with_endpoints(SamplerV2 sampler, std::string api, std::string iam) {
  sampler.api_ = std::move(api);
  sampler.iam_ = std::move(iam);
  return sampler;
}

}  // namespace kiv_zuverur_qpu::sampler_v2
