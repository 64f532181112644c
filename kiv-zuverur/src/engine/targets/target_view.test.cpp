/*
 * Checks the JSON that Target::summary() and Target::view() return for small targets built by
 * hand. The summary tests cover spreads and the native family or its refusal; the view tests cover
 * the drawn positions and the error shown for each qubit and pair. Many compare dumped text, which
 * pins the order of members and the spelling of numbers as well as the values.
 */
#include <gtest/gtest.h>

#include <cmath>

#include <nlohmann/json.hpp>

#include "engine/targets/mod.hpp"
#include "json.hpp"

namespace kiv_zuverur::engine::targets {
namespace {

// Builds a target whose qubits carry no figures; tests that need some set them on the returned
// object. A refused target is recorded as a failure with its message before the value is taken.
Target made(std::size_t qubits, std::vector<Pair> coupling, std::vector<GateAt> gates = {}) {
  auto target = Target::create("t", Source{"hand", std::nullopt}, Calibration{}, std::vector<Qubit>(qubits),
                               std::move(gates), std::move(coupling));
  if (!target.ok()) ADD_FAILURE() << target.error().message;
  return std::move(target).value();
}

// Reads the coordinates back from the JSON, after scaling and rounding, so the tests see what a
// drawing would use.
std::vector<std::pair<double, double>> positions(const Target& target) {
  std::vector<std::pair<double, double>> out;
  const Json view = target.view();
  for (const Json& q : view["qubits"]) out.emplace_back(q["x"].get<double>(), q["y"].get<double>());
  return out;
}

TEST(TargetSummary, GatesAndQubitFiguresAsSpreads) {
  std::vector<GateAt> gates;
  // Deliberately unsorted, so that the expected minimum, median and maximum depend on the sort in
  // the summary.
  const double errors[] = {0.01, 0.04, 0.02, 0.03};
  const std::vector<Pair> ring = {{0, 1}, {1, 2}, {2, 3}, {0, 3}};
  // The cz entries carry an error and no duration, the x entries a duration and no error, so each
  // gate shows one filled spread and one null.
  for (std::size_t i = 0; i < 4; ++i) {
    gates.push_back({"cz", {ring[i].first, ring[i].second}, errors[i], std::nullopt});
    gates.push_back({"x", {static_cast<std::uint16_t>(i)}, std::nullopt, 20.0 + static_cast<double>(i)});
  }
  Target target = made(4, ring, gates);
  target.qubits[1].readout = Readout{0.1, 0.3};
  target.qubits[2].t1_us = 50.0;

  const Json summary = target.summary();
  EXPECT_EQ(summary["hash"], target.hash());
  EXPECT_EQ(summary["source"], target.to_json()["source"]);
  EXPECT_EQ(summary["calibration"], Json::object());
  EXPECT_EQ(summary["qubits"], 4);
  EXPECT_EQ(summary["pairs"], 4);
  // Sorted, the errors are 0.01, 0.02, 0.03, 0.04; the median is the one at index 4 / 2 = 2, so
  // 0.03 and not the mean 0.025.
  EXPECT_EQ(json::dump(summary["gates"][0]),
            R"({"gate":"cz","qubits":2,"where":4,"error":{"min":0.01,"median":0.03,"max":0.04,"of":4},"duration_ns":null})");
  EXPECT_EQ(summary["gates"][1]["error"], nullptr);
  // The durations are 20, 21, 22 and 23, and index 2 holds 22.
  EXPECT_EQ(summary["gates"][1]["duration_ns"]["median"], 22.0);
  EXPECT_TRUE(summary["native"].contains("refused"));
  // One qubit has a readout, with error (0.1 + 0.3) / 2 = 0.2, so all three figures agree and "of"
  // is 1 although the target has four qubits.
  EXPECT_EQ(json::dump(summary["readout_error"]), R"({"min":0.2,"median":0.2,"max":0.2,"of":1})");
  EXPECT_EQ(summary["t1_us"]["of"], 1);
  EXPECT_EQ(summary["t2_us"], nullptr);
}

TEST(TargetView, SmallShapesAreDrawnWhereExpected) {
  // A single qubit skips the scaling altogether, and a lone pair is stretched to length 1 with its
  // left end moved to 0.
  EXPECT_EQ(positions(made(1, {})), (std::vector<std::pair<double, double>>{{0, 0}}));
  EXPECT_EQ(positions(made(2, {{0, 1}})), (std::vector<std::pair<double, double>>{{0, 0}, {1, 0}}));

  // A line lies on the x axis, one unit apart, in line order or mirrored.
  const auto line = positions(made(5, {{0, 1}, {1, 2}, {2, 3}, {3, 4}}));
  // An eigenvector's sign is arbitrary, so the line may run either way along x; both are accepted.
  const bool mirrored = line[0].first > line[4].first;
  for (std::size_t i = 0; i < 5; ++i) {
    // Exact comparison works because positions are rounded to thousandths, which absorbs the
    // rounding left by the iterations.
    EXPECT_EQ(line[i].first, mirrored ? 4.0 - static_cast<double>(i) : static_cast<double>(i));
    EXPECT_EQ(line[i].second, 0.0);
  }
}

TEST(TargetView, DisconnectedChainsAreDrawnApartAndFiguresShown) {
  // No gates are given, so no native family fits: the errors and pair gates must be null while the
  // positions are still drawn.
  Target target = made(4, {{0, 1}, {2, 3}});
  target.qubits[0].readout = Readout{0.02, 0.04};
  target.qubits[3].label = "q3";
  const Json view = target.view();
  EXPECT_DOUBLE_EQ(view["qubits"][0]["readout_error"].get<double>(), 0.03);
  EXPECT_EQ(view["qubits"][3]["label"], "q3");
  EXPECT_EQ(view["qubits"][0]["error_1q"], nullptr);
  EXPECT_EQ(json::dump(view["pairs"][1]), R"({"qubits":[2,3],"error":null,"gate":null})");
  const auto p = positions(target);
  const auto distance = [&](std::size_t a, std::size_t b) {
    return std::hypot(p[a].first - p[b].first, p[a].second - p[b].second);
  };
  // The tolerance covers rounding: each coordinate is off by up to 0.0005, so a distance can be
  // off by about 0.0014.
  EXPECT_NEAR(distance(0, 1), 1.0, 0.002);
  // The two chains have no path between them and are laid out as if 2 hops apart, so they must
  // stand clearly further apart than a coupled pair.
  EXPECT_GT(distance(1, 2), 1.5);
  // The same target is drawn the same way every time.
  EXPECT_EQ(target.view(), view);
}

TEST(TargetSummary, NativeFamilyIsRenderedOrRefused) {
  // cz and x alone hold no family's one-qubit gate.
  const Target none = made(2, {{0, 1}}, {{"cz", {0, 1}, 0.01, std::nullopt}, {"x", {0}, std::nullopt, std::nullopt}});
  EXPECT_TRUE(none.summary()["native"]["refused"].is_string());
  // A target with no gates gives an empty list, not null.
  EXPECT_EQ(made(1, {}).summary()["gates"], Json::array());

  // Holds rz, sx and x on both qubits and cz on their pair, so every native gate is costed as
  // itself and there is nothing to note.
  const Target full = made(2, {{0, 1}},
                           {{"cz", {0, 1}, 0.01, std::nullopt},
                            {"rz", {0}, std::nullopt, std::nullopt},
                            {"rz", {1}, std::nullopt, std::nullopt},
                            {"sx", {0}, 0.001, std::nullopt},
                            {"sx", {1}, 0.002, std::nullopt},
                            {"x", {0}, std::nullopt, std::nullopt},
                            {"x", {1}, std::nullopt, std::nullopt}});
  const Json native = full.summary()["native"];
  EXPECT_EQ(native["basis"], "rzsxxcz");
  EXPECT_EQ(native["exact"], true);
  EXPECT_EQ(json::dump(native["costed_as"]), R"({"rz":"rz","sx":"sx","x":"x","cz":"cz"})");
  EXPECT_EQ(native["note"], Json::array());
}

TEST(TargetView, GateFiguresComeFromTheNativeCosts) {
  const Target full = made(3, {{0, 1}, {1, 2}},
                           {{"cz", {0, 1}, 0.01, std::nullopt},
                            {"cz", {2, 1}, 0.03, std::nullopt},
                            {"sx", {0}, 0.001, std::nullopt},
                            {"sx", {1}, std::nullopt, std::nullopt},
                            {"sx", {2}, 0.002, std::nullopt},
                            {"x", {0}, std::nullopt, std::nullopt},
                            {"x", {1}, std::nullopt, std::nullopt},
                            {"x", {2}, std::nullopt, std::nullopt}});
  const Json view = full.view();
  // The one-qubit error is the sx figure at that same qubit, which is why the two ends differ.
  EXPECT_EQ(view["qubits"][0]["error_1q"], 0.001);
  EXPECT_EQ(view["qubits"][2]["error_1q"], 0.002);
  EXPECT_EQ(json::dump(view["pairs"][0]), R"({"qubits":[0,1],"error":0.01,"gate":"cz"})");
  // The pair is listed the other way round in the gates.
  EXPECT_EQ(json::dump(view["pairs"][1]), R"({"qubits":[1,2],"error":0.03,"gate":"cz"})");
}

TEST(TargetView, AResonatorLinkWithOnlyMoveIsDrawnAsMove) {
  // Qubit 0 moves into resonator 2; qubit 1 has a cz with it.
  std::vector<Qubit> qubits(3);
  qubits[2].resonator = true;
  // Calls create directly because the resonator flag has to be set before the target is checked,
  // and made() offers no way to pass qubits in.
  const auto target = Target::create("t", Source{"hand", std::nullopt}, Calibration{}, std::move(qubits),
                                     {{"cz", {1, 2}, 0.02, std::nullopt},
                                      {"move", {0, 2}, 0.005, std::nullopt},
                                      {"prx", {0}, 0.001, std::nullopt},
                                      {"prx", {1}, 0.001, std::nullopt}},
                                     {{0, 2}, {1, 2}});
  ASSERT_TRUE(target.ok()) << target.error().message;
  const Json view = target->view();
  // Move is the only gate on this pair, so its own error and name are shown; the next pair has a
  // cz and shows that instead.
  EXPECT_EQ(json::dump(view["pairs"][0]), R"({"qubits":[0,2],"error":0.005,"gate":"move"})");
  EXPECT_EQ(json::dump(view["pairs"][1]), R"({"qubits":[1,2],"error":0.02,"gate":"cz"})");
  EXPECT_EQ(view["qubits"][2]["resonator"], true);
}

}  // namespace
}  // namespace kiv_zuverur::engine::targets
