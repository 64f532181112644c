/*
 * Pins the extrapolation on points worked by hand, then runs whole zne and pea records. Those
 * records are checked against themselves and against values rebuilt from the same exact simulation
 * and random streams, so many comparisons are exact despite the sampling. The last test follows
 * which noise models pea learns for a given set of gates.
 */
#include "engine/mitigate/scales.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <cmath>

#include "engine/mitigate/exact.hpp"
#include "engine/mitigate/fixture.test.hpp"
#include "qasm/value.hpp"
#include "numeric/repro.hpp"

namespace kiv_zuverur::engine::mitigate {
namespace {

using Json = nlohmann::ordered_json;
using namespace testing;
using qasm::Kind;

// The text passed to bad() in extrapolate() lacks the "mitigate: " prefix, which is expected on
// the finished message.
const std::string kExponential =
    "mitigate: exponential extrapolation needs the values to keep one sign and never be zero: use linear or "
    "richardson";

TEST(MitigateScales, ExtrapolationsToZeroNoise) {
  const std::vector<Point> two = {{1, 0.8, 0.01}, {3, 0.5, 0.02}};
  const auto richardson = extrapolate(Extrapolation::Richardson, two);
  ASSERT_TRUE(richardson.ok());
  // The weights for factors 1 and 3 are 1.5 and −0.5, which gives 0.95; the error bar below uses
  // their squares, 2.25 and 0.25.
  EXPECT_DOUBLE_EQ(richardson->value, 1.5 * 0.8 - 0.5 * 0.5);
  EXPECT_DOUBLE_EQ(richardson->stderr, std::sqrt(2.25 * 0.01 * 0.01 + 0.25 * 0.02 * 0.02));
  // A straight line is recovered by every fit; beyond [−1, 1] is kept.
  const std::vector<Point> line = {{1, 1.1, 0.01}, {2, 1.2, 0.01}, {4, 1.4, 0.01}};
  for (const Extrapolation fit : {Extrapolation::Richardson, Extrapolation::Linear}) {
    const auto out = extrapolate(fit, line);
    ASSERT_TRUE(out.ok());
    // The points lie on 1 + 0.1x, so the value at zero is 1.0 even though the inputs lie above 1.
    EXPECT_NEAR(out->value, 1.0, 1e-12);
  }
  // An exponential decay is recovered by the exponential fit, sign and all.
  const std::vector<Point> decay = {
      {1, -0.9 * repro::exp(-0.2), 0.01}, {2, -0.9 * repro::exp(-0.4), 0.01}, {3, -0.9 * repro::exp(-0.6), 0.02}};
  const auto exponential = extrapolate(Extrapolation::Exponential, decay);
  ASSERT_TRUE(exponential.ok());
  EXPECT_NEAR(exponential->value, -0.9, 1e-12);
  EXPECT_GT(exponential->stderr, 0.0);
  // In turn: a change of sign, a zero, a negative zero that shares its neighbour's sign bit, and a
  // NaN. The third is caught only by the test for zero.
  for (const std::vector<Point>& bad_values : {std::vector<Point>{{1, 0.5, 0.1}, {2, -0.1, 0.1}},
                                               std::vector<Point>{{1, 0.5, 0.1}, {2, 0.0, 0.1}},
                                               std::vector<Point>{{1, -0.0, 0.1}, {2, -0.5, 0.1}},
                                               std::vector<Point>{{1, 0.5, 0.1}, {2, std::nan(""), 0.1}}}) {
    const auto refused = extrapolate(Extrapolation::Exponential, bad_values);
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.error().message, kExponential);
    // The linear fit takes no logarithm, so it accepts the same points.
    EXPECT_TRUE(extrapolate(Extrapolation::Linear, bad_values).ok());
  }
}

const qasm::Program kProgram =
    program_of(2, {{Kind::H, {0}, {}}, {Kind::Cx, {0, 1}, {}}, {Kind::Ry, {1}, {0.3}}, {Kind::T, {0}, {}}});

TEST(MitigateScales, ZneFoldsTheWholeProgram) {
  const catalog::BuiltinNoise noise = noise_of(0.002, 0.01, 0.001, 0.001);
  const std::vector<catalog::Observable> observables = {z_on(0), z_on(1, 0.5)};
  const Json out = record_of(kProgram, noise, observables, R"({"method": "zne", "shots": 100000})");
  ASSERT_FALSE(out.contains("error")) << out.dump();
  const Json& scales = out.at("details").at("scales");
  ASSERT_EQ(scales.size(), 3u);
  // Factors 1, 3 and 5 turn the four gates into 4, 12 and 20.
  for (std::size_t i = 0; i < 3; ++i) EXPECT_EQ(scales[i].at("gates"), 4u * (2 * i + 1));
  // This bound is tighter than the 1e-9 at which zne itself refuses.
  EXPECT_LT(out.at("details").at("folding_check").at("largest_difference").get<double>(), 1e-12);
  EXPECT_EQ(out.at("cost").dump(), R"({"circuits":3,"shots":300000})");
  // The raw value is factor 1's estimate; the first factor's first
  // observable draws from stream 1, factor 3's second from stream 4.
  const Json& row = out.at("observables").at(1);
  // The values under "scales" are without the observable's coefficient; its 0.5 enters only in the
  // row.
  EXPECT_EQ(row.at("raw").get<double>(), 0.5 * scales[0].at("values")[1].at("value").get<double>());
  for (const Json& r : out.at("observables")) {
    EXPECT_NEAR(r.at("mitigated").get<double>(), r.at("ideal").get<double>(), 0.05) << r.dump();
  }
  // The same request must give the same text, which would break if a draw depended on anything but
  // the seed and stream number.
  const Json again = record_of(kProgram, noise, observables, R"({"method": "zne", "shots": 100000})");
  EXPECT_EQ(again.dump(), out.dump());
  // Without 1 the first factor is the reference.
  const Json no_one = record_of(kProgram, noise, observables, R"({"method": "zne", "factors": [5, 3]})");
  ASSERT_FALSE(no_one.contains("error")) << no_one.dump();
  // The order of the list decides here: 5 is the reference because it comes first, although 3 is
  // nearer to 1.
  EXPECT_EQ(no_one.at("observables")[0].at("raw"), no_one.at("details").at("scales")[0].at("values")[0].at("value"));
  EXPECT_EQ(no_one.at("observables")[0].at("raw_stderr"),
            no_one.at("details").at("scales")[0].at("values")[0].at("stderr"));
}

TEST(MitigateScales, PeaAtFactorOneIsTheJobsOwnNoise) {
  const catalog::BuiltinNoise noise = noise_of(0.01, 0.02, 0.005, 0.002);
  const std::vector<catalog::Observable> observables = {z_on(0)};
  const Json out = record_of(kProgram, noise, observables, R"({"method": "pea", "factors": [1, 2], "shots": 1000})");
  ASSERT_FALSE(out.contains("error")) << out.dump();
  auto gates = kProgram.matrices();
  ASSERT_TRUE(gates.ok());
  // This is the noisy value computed as zne does for an unfolded program, with no learned model
  // involved.
  const auto exact_values = exact(2, steps_of(*gates, noise), observables);
  ASSERT_TRUE(exact_values.ok());
  splitmix::SplitMix64 first = stream(1, 1);
  // Equality can be exact because factor 1 scales the learned rates by 0, so errors in the
  // learning do not reach this value.
  EXPECT_EQ(out.at("details").at("scales")[0].at("values")[0].at("value").get<double>(),
            shot_estimate(exact_values->at(0), 1000, first));
  EXPECT_EQ(out.at("details").at("learned").size(), 2u);
  // There is one generator per Pauli string other than the identity: 4 − 1 = 3 on one qubit and 16
  // − 1 = 15 on two.
  EXPECT_EQ(out.at("details").at("learned")[0].at("generators"), 3);
  EXPECT_EQ(out.at("details").at("learned")[1].at("generators"), 15);
  // Two factors at 1000 shots each; the shots spent on learning are not in the cost.
  EXPECT_EQ(out.at("cost").dump(), R"({"circuits":2,"shots":2000})");
  const Json again = record_of(kProgram, noise, observables, R"({"method": "pea", "factors": [1, 2], "shots": 1000})");
  EXPECT_EQ(again.dump(), out.dump());
}

TEST(MitigateScales, PeaLearnsTheModelsItsGatesNeed) {
  const catalog::BuiltinNoise noise = noise_of(0.01, 0.02, 0, 0);
  // Ccx acts on three qubits and is grouped with the single-qubit gates, so it asks for width 1
  // and Cz for width 2. A program without gates learns nothing and must still succeed.
  const std::vector<std::pair<qasm::Program, std::vector<std::uint32_t>>> cases = {
      {program_of(2, {}), {}},
      {program_of(2, {{Kind::H, {0}, {}}}), {1}},
      {program_of(2, {{Kind::Cx, {0, 1}, {}}}), {2}},
      {program_of(3, {{Kind::Ccx, {0, 1, 2}, {}}, {Kind::Cz, {0, 1}, {}}}), {1, 2}},
  };
  for (const auto& [program, widths] : cases) {
    const Json out = record_of(program, noise, {z_on(0)}, R"({"method": "pea", "learn_shots": 100})");
    ASSERT_FALSE(out.contains("error")) << out.dump();
    std::vector<std::uint32_t> learned;
    for (const Json& summary : out.at("details").at("learned")) learned.push_back(summary.at("qubits"));
    EXPECT_EQ(learned, widths);
  }
}

}  // namespace
}  // namespace kiv_zuverur::engine::mitigate
