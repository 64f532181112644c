/*
 * Checks how providers that were left out of the build answer, and which addresses the sampler
 * uses before and after they are replaced. The first test builds two providers through their
 * ordinary constructors, pairs each with the name its refusal must carry, and drives both through
 * the same calls. The second reads a sampler's two endpoints, swaps them and reads them again.
 * Neither test expects an answer from a network.
 */
#include "absent_backend.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "open_provider.hpp"
#include "prx_circuits.hpp"
#include "sampler_v2.hpp"

namespace kiv_zuverur_qpu {
namespace {

// Each object built here takes ownership of its transport, so every use needs a new one.
std::unique_ptr<transport::Transport> curl() { return std::make_unique<transport::Curl>("curl", 120); }

// A back-end that is not built never answers as if it were: each operation
// refuses, naming what is missing.
TEST(AbsentBackend, EveryOperationNamesTheMissingBackEnd) {
  std::vector<std::pair<std::unique_ptr<Provider>, std::string>> providers;
  providers.emplace_back(std::make_unique<prx_circuits::PrxCircuits>(curl(), "token", "qc", "https://iqm.test/api/v1"),
                         "the IQM back-end (prx-circuits)");
  providers.emplace_back(std::make_unique<open_provider::OpenProvider>(
                             std::make_unique<open_provider::Process>(std::vector<std::string>{"p"}, std::nullopt,
                                                                      std::chrono::seconds(120)),
                             Json::object()),
                         "the open provider (kiv.zuverur.provider/1)");
  // An empty program is enough, since the refusal is expected whatever the arguments hold.
  const NativeProgram program;
  for (auto& [provider, name] : providers) {
    // The whole message is compared, so a change in its wording fails here as well as a change in
    // the name.
    const std::string expected = "unsupported: " + name + " is not built into this version";
    EXPECT_EQ(provider->device().error().message(), expected);
    EXPECT_EQ(provider->details().error().message(), expected);
    EXPECT_EQ(provider->submit(program, 10).error().message(), expected);
    EXPECT_EQ(provider->status("j").error().message(), expected);
    EXPECT_EQ(provider->counts("j", program).error().message(), expected);
    EXPECT_EQ(provider->counts_stated("j", program, 10, std::nullopt).error().message(), expected);
    EXPECT_EQ(provider->estimate(program, 10).error().message(), expected);
    EXPECT_EQ(provider->execution(program).error().message(), expected);
    EXPECT_EQ(provider->qubit_names(program).error().message(), expected);
    EXPECT_EQ(provider->cancel("j").error().message(), expected);
    // The one call that answers plainly instead of refusing.
    EXPECT_FALSE(provider->can_cancel());
  }
}

TEST(SamplerV2, BuiltInEndpointsUntilReplaced) {
  auto sampler = sampler_v2::SamplerV2::create(curl(), "key", "crn", "backend");
  EXPECT_EQ(sampler.api(), sampler_v2::kApiEndpoint);
  EXPECT_EQ(sampler.iam(), sampler_v2::kIamEndpoint);
  // The sampler is handed over by move, so only `moved` is read from here on.
  auto moved = sampler_v2::SamplerV2::with_endpoints(std::move(sampler), "http://127.0.0.1:9/api", "http://127.0.0.1:9/iam");
  EXPECT_EQ(moved.api(), "http://127.0.0.1:9/api");
  EXPECT_EQ(moved.iam(), "http://127.0.0.1:9/iam");
}

}  // namespace
}  // namespace kiv_zuverur_qpu
