#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <cmath>

#include "engine/mitigate/fixture.test.hpp"
#include "engine/mitigate/learn.hpp"

namespace kiv_zuverur::engine::mitigate {
namespace {

using Json = nlohmann::ordered_json;
using namespace testing;
using qasm::Kind;

TEST(MitigatePec, GammaIsTheProductOverGateSlots) {
  const catalog::BuiltinNoise noise = noise_of(0.02, 0.03, 0.001, 0.002);
  // One H and one Toffoli held whole: 1 + 3 one-qubit slots, no pair.
  const qasm::Program program = program_of(3, {{Kind::H, {0}, {}}, {Kind::Ccx, {0, 1, 2}, {}}});
  const Json out = record_of(program, noise, {z_on(2)}, R"({"method": "pec", "samples": 2, "learn_shots": 1000})");
  ASSERT_FALSE(out.contains("error")) << out.dump();
  const Json& details = out.at("details");
  const double one = details.at("gamma_per_gate").at("one_qubit").get<double>();
  EXPECT_GT(one, 1.0);
  EXPECT_GT(details.at("gamma_per_gate").at("two_qubit").get<double>(), 1.0);
  EXPECT_DOUBLE_EQ(details.at("gamma").get<double>(), one * one * one * one);
  ASSERT_EQ(details.at("learned").size(), 2u);
  EXPECT_EQ(details.at("learned")[1].at("generators"), 15);
  EXPECT_EQ(details.at("samples"), 2u);
  EXPECT_EQ(out.at("cost").dump(), R"({"circuits":4,"shots":4000})");
  std::vector<std::string> keys;
  for (auto it = details.begin(); it != details.end(); ++it) keys.push_back(it.key());
  EXPECT_EQ(keys, (std::vector<std::string>{"gamma", "gamma_per_gate", "samples", "converges_to", "learned",
                                            "learning"}));
}

TEST(MitigatePec, NoGatesConvergeToTheInitialState) {
  const Json out = record_of(program_of(1, {}), noise_of(0.1, 0.1, 0, 0), {z_on(0, 3)},
                             R"({"method": "pec", "samples": 5, "shots": 10})");
  ASSERT_FALSE(out.contains("error")) << out.dump();
  EXPECT_EQ(out.at("details").at("gamma"), 1.0);
  EXPECT_EQ(out.at("details").at("converges_to").dump(), R"([{"observable":"Z0","converges_to":3.0}])");
  // Every sample measures +1 exactly: the mean is 1 and the spread 0.
  EXPECT_EQ(out.at("observables")[0].at("mitigated"), 3.0);
  EXPECT_EQ(out.at("observables")[0].at("stderr"), 0.0);
}

TEST(MitigatePec, ZeroNoiseIsTheIdentityInverse) {
  Learned clean;
  clean.qubits = 1;
  clean.learned = {0, 0, 0, 0};
  EXPECT_EQ(quasi_probs_of(clean), (std::vector<double>{1, 0, 0, 0}));
  const qasm::Program program =
      program_of(2, {{Kind::Ry, {0}, {0.7}}, {Kind::Cx, {0, 1}, {}}, {Kind::Rx, {1}, {0.2}}});
  const Json out = record_of(program, noise_of(0, 0, 0, 0), {z_on(1), z_on(0)},
                             R"({"method": "pec", "samples": 20, "shots": 500})");
  ASSERT_FALSE(out.contains("error")) << out.dump();
  EXPECT_EQ(out.at("details").at("gamma"), 1.0);
  for (const Json& row : out.at("observables")) {
    EXPECT_NEAR(row.at("mitigated").get<double>(), row.at("ideal").get<double>(), 5 * 0.01 + 1e-3) << row.dump();
  }
  for (const Json& limit : out.at("details").at("converges_to")) {
    const double ideal = limit.at("observable") == "Z1" ? out.at("observables")[0].at("ideal").get<double>()
                                                        : out.at("observables")[1].at("ideal").get<double>();
    EXPECT_NEAR(limit.at("converges_to").get<double>(), ideal, 1e-12);
  }
}

TEST(MitigatePec, CancelsTheNoiseInTheLimitAndRepeats) {
  const catalog::BuiltinNoise noise = noise_of(0.01, 0.03, 0.002, 0.002);
  const qasm::Program program = program_of(2, {{Kind::H, {0}, {}}, {Kind::Cx, {0, 1}, {}}, {Kind::Ry, {1}, {0.5}}});
  const char* mitigate = R"({"method": "pec", "samples": 40, "shots": 200, "learn_shots": 200000})";
  const Json out = record_of(program, noise, {z_on(1)}, mitigate);
  ASSERT_FALSE(out.contains("error")) << out.dump();
  const double ideal = out.at("observables")[0].at("ideal").get<double>();
  const double raw = out.at("observables")[0].at("raw").get<double>();
  const double limit = out.at("details").at("converges_to")[0].at("converges_to").get<double>();
  EXPECT_LT(std::fabs(limit - ideal), std::fabs(raw - ideal) / 3);
  EXPECT_EQ(record_of(program, noise, {z_on(1)}, mitigate).dump(), out.dump());
}

}  // namespace
}  // namespace kiv_zuverur::engine::mitigate
