/*
 * Checks the regression at two levels: fit_line directly on small hand-worked lists, and the whole
 * method through record_of, which takes a program, noise, observables and the request's mitigation
 * text and gives back a JSON record. The end-to-end cases cover both refusals, the reported
 * details and cost, and repeatability.
 */
#include "engine/mitigate/cdr.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <cmath>

#include "engine/mitigate/fixture.test.hpp"

namespace kiv_zuverur::engine::mitigate {
namespace {

using Json = nlohmann::ordered_json;
using namespace testing;
using qasm::Kind;

constexpr double kPi = 3.141592653589793;
const std::string kNoVariation = "mitigate: cdr trains on near-Clifford versions of the program, and this program "
                                 "has no non-Clifford gate to vary: its noisy value is already all a Clifford "
                                 "simulation can say";

// The two H gates turn the rz angle θ into a Z value of cos θ, so rounding to 0 or a quarter turn
// gives ideals of 1 or 0 and a line can be fitted.
TEST(MitigateCdr, RotationsOffTheQuarterTurnsAreVaried) {
  const catalog::BuiltinNoise noise = noise_of(0.01, 0.02, 0, 0);
  const std::vector<std::pair<double, bool>> angles = {
      {kPi / 2, false}, {kPi, false}, {-kPi / 2, false}, {kPi / 4, true}, {-kPi / 4, true}, {0.3, true}};
  for (const auto& [angle, varied] : angles) {
    const qasm::Program program = program_of(1, {{Kind::H, {0}, {}}, {Kind::Rz, {0}, {angle}}, {Kind::H, {0}, {}}});
    // keep 5 exceeds the single non-Clifford gate, so it is cut to 0 kept gates.
    const Json out = record_of(program, noise, {z_on(0)}, R"({"method": "cdr", "keep": 5})");
    if (!varied) {
      EXPECT_EQ(out.value("error", ""), kNoVariation) << angle;
      continue;
    }
    ASSERT_FALSE(out.contains("error")) << angle << out.dump();
    EXPECT_EQ(out.at("details").at("non_clifford_gates"), 1u);
    EXPECT_EQ(out.at("details").at("kept_per_circuit"), 0u);
  }
  // An empty program is refused with the same message, here with the method given as a plain
  // string.
  EXPECT_EQ(record_of(program_of(1, {}), noise, {z_on(0)}, R"("cdr")").value("error", ""), kNoVariation);
}

TEST(MitigateCdr, ValuesThatDoNotVaryCannotBeFitted) {
  // T, and any rz put in its place, leaves |0⟩ where it is, so the ideal Z0 is 1 in every training
  // circuit and y has no spread, whatever the shots give.
  const qasm::Program program = program_of(2, {{Kind::T, {0}, {}}});
  const std::vector<catalog::Observable> observables = {{"1.5 Z0", 1.5, {{0, 'Z'}}}};
  EXPECT_EQ(record_of(program, noise_of(0.01, 0, 0, 0), observables, R"("cdr")").value("error", ""),
            "mitigate: 1.5 Z0: the training circuits' values do not vary, so no line can be fitted; give more "
            "training circuits or keep fewer non-Clifford gates");
}

TEST(MitigateCdr, TheLineAndItsResidualSpread) {
  struct Case {
    std::vector<double> x, y;
    double slope, intercept, variance;
  };
  // In the second case sxx is 5 and sxy is 4, so the slope is 0.8 and the intercept 0.3; the
  // residuals −0.3, −0.1, 1.1 and −0.7 have squares summing to 1.8.
  const std::vector<Case> cases = {
      // Three points: the residual sum is divided by 1.
      {{0, 1, 2}, {0, 1, 3}, 1.5, -1.0 / 6, 1.0 / 6},
      // Four: by 2.
      {{0, 1, 2, 3}, {0, 1, 3, 2}, 0.8, 0.3, 1.8 / 2},
  };
  for (const Case& c : cases) {
    const auto fit = fit_line(c.x, c.y, "Z0");
    ASSERT_TRUE(fit.ok());
    EXPECT_NEAR(fit->slope, c.slope, 1e-15);
    EXPECT_NEAR(fit->intercept, c.intercept, 1e-15);
    EXPECT_NEAR(fit->variance, c.variance, 1e-15);
  }
  // No spread in x, then none in y: each alone is enough for a refusal.
  EXPECT_FALSE(fit_line({0.5, 0.5, 0.5}, {0, 1, 2}, "Z0").ok());
  EXPECT_FALSE(fit_line({0, 1, 2}, {0.5, 0.5, 0.5}, "Z0").ok());
}

TEST(MitigateCdr, FitsALineAndReportsTheProgramAsWritten) {
  const catalog::BuiltinNoise noise = noise_of(0.01, 0.03, 0.002, 0.002);
  const qasm::Program program = program_of(
      2, {{Kind::H, {0}, {}}, {Kind::T, {0}, {}}, {Kind::H, {0}, {}}, {Kind::H, {1}, {}}, {Kind::Tdg, {1}, {}},
          {Kind::H, {1}, {}}, {Kind::Cx, {0, 1}, {}}, {Kind::Rx, {1}, {0.3}}});
  const char* mitigate = R"({"method": "cdr", "training": 12, "keep": 1, "shots": 100000})";
  const std::vector<catalog::Observable> observables = {z_on(0, -2), z_on(1)};
  const Json out = record_of(program, noise, observables, mitigate);
  ASSERT_FALSE(out.contains("error")) << out.dump();
  const Json& details = out.at("details");
  EXPECT_EQ(details.at("training"), 12u);
  EXPECT_EQ(details.at("kept_per_circuit"), 1u);
  // T, Tdg and the rx of 0.3 each bring at least one non-Clifford gate; a lower bound leaves room
  // for how the rx is lowered.
  EXPECT_GE(details.at("non_clifford_gates").get<std::uint64_t>(), 3u);
  EXPECT_EQ(details.at("fits").size(), 2u);
  EXPECT_EQ(details.at("program"), "lowered to the compile basis (h x y z s sdg t tdg cx cz swap rz)");
  // 12 training circuits and the program make 13, each at 100000 shots.
  EXPECT_EQ(out.at("cost").dump(), R"({"circuits":13,"shots":1300000})");
  // The reported ideal is the program's own; the row applies the line.
  const Json& row = out.at("observables")[0];
  const Json& fit = details.at("fits")[0];
  // Rows are scaled by the coefficient −2 while the fit is in bare Pauli values, so the scale is
  // divided out first.
  const double raw = row.at("raw").get<double>() / -2;
  EXPECT_NEAR(row.at("mitigated").get<double>() / -2,
              fit.at("slope").get<double>() * raw + fit.at("intercept").get<double>(), 1e-12);
  // A second run must match byte for byte, which holds only if all the random draws follow from
  // the seed.
  EXPECT_EQ(record_of(program, noise, observables, mitigate).dump(), out.dump());
}

}  // namespace
}  // namespace kiv_zuverur::engine::mitigate
