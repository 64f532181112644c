#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <cmath>

#include "engine/mitigate/fixture.test.hpp"

namespace kiv_zuverur::engine::mitigate {
namespace {

using Json = nlohmann::ordered_json;
using namespace testing;
using qasm::Kind;

TEST(MitigateVd, NoiseFreeIsPureAndWithinShotNoise) {
  const qasm::Program program = program_of(2, {{Kind::Ry, {0}, {0.4}}, {Kind::Cx, {0, 1}, {}}});
  const std::vector<catalog::Observable> observables = {z_on(1), z_on(0, -3)};
  const Json out = record_of(program, noise_of(0, 0, 0, 0), observables, R"({"method": "vd", "shots": 4000})");
  ASSERT_FALSE(out.contains("error")) << out.dump();
  EXPECT_NEAR(out.at("details").at("purity").get<double>(), 1.0, 1e-12);
  EXPECT_EQ(out.at("details").at("copies"), 2);
  EXPECT_EQ(out.at("cost").dump(), R"({"circuits":2,"shots":8000})");
  for (const Json& row : out.at("observables")) {
    const double scale = std::fabs(row.at("coef").get<double>());
    EXPECT_NEAR(row.at("mitigated").get<double>(), row.at("ideal").get<double>(), 5 * row.at("stderr").get<double>());
    EXPECT_GT(row.at("stderr").get<double>(), 0.0);
    EXPECT_LT(row.at("stderr").get<double>(), 0.1 * scale);
  }
  // The same request gives the same bytes.
  EXPECT_EQ(record_of(program, noise_of(0, 0, 0, 0), observables, R"({"method": "vd", "shots": 4000})").dump(),
            out.dump());
}

TEST(MitigateVd, DistillationPullsANoisyValueTowardTheIdeal) {
  const qasm::Program program = program_of(1, {{Kind::X, {0}, {}}, {Kind::Ry, {0}, {0.3}}});
  const Json out = record_of(program, noise_of(0.2, 0, 0, 0), {z_on(0)}, R"({"method": "vd", "shots": 1000000})");
  ASSERT_FALSE(out.contains("error")) << out.dump();
  const Json& row = out.at("observables").at(0);
  const double ideal = row.at("ideal").get<double>();
  EXPECT_LT(std::fabs(row.at("mitigated").get<double>() - ideal), std::fabs(row.at("raw").get<double>() - ideal));
  EXPECT_LT(out.at("details").at("purity").get<double>(), 1.0);
}

TEST(MitigateVd, APurityEstimateAtOrBelowZeroIsRefused) {
  // Fully depolarized qubits: purity 1/4, so one shot often reads −1.
  const qasm::Program program = program_of(2, {{Kind::H, {0}, {}}, {Kind::H, {1}, {}}});
  bool refused = false;
  for (std::uint64_t seed = 0; seed < 20 && !refused; ++seed) {
    const std::string mitigate = R"({"method": "vd", "shots": 1, "seed": )" + std::to_string(seed) + "}";
    const Json out = record_of(program, noise_of(0.75, 0, 0, 0), {z_on(0)}, mitigate.c_str());
    if (out.contains("error")) {
      EXPECT_EQ(out.at("error"), "mitigate: the estimated purity is not positive with these shots: give more shots");
      refused = true;
    }
  }
  EXPECT_TRUE(refused);
}

}  // namespace
}  // namespace kiv_zuverur::engine::mitigate
