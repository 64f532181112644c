#include "engine/targets/noise.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <optional>
#include <string>
#include <tuple>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "engine/targets/layout.hpp"
#include "engine/targets/library.hpp"
#include "engine/targets/placement.hpp"
#include "engine/targets/placement.test.hpp"
#include "numeric/repro.hpp"
#include "zuverur_toolchain/native.hpp"

namespace kiv_zuverur::engine::targets::noise {
namespace {

namespace nat = zuverur_toolchain::native;
using linalg::C;

// One channel as (variant index, first qubit, second qubit, probability),
// comparable in a table.
using NoiseChannelRow = std::tuple<std::size_t, std::uint32_t, std::uint32_t, double>;
constexpr std::size_t kNoiseDep1 = 0;
constexpr std::size_t kNoiseDep2 = 1;
constexpr std::size_t kNoiseDephase = 2;
constexpr std::size_t kNoiseDamp = 3;

NoiseChannelRow noise_row_of(const Channel& c) {
  return std::visit(
      [&](const auto& v) -> NoiseChannelRow {
        using V = std::decay_t<decltype(v)>;
        if constexpr (std::is_same_v<V, Channel::Depolarizing1q>) return {kNoiseDep1, v.qubit, 0, v.p};
        if constexpr (std::is_same_v<V, Channel::Depolarizing2q>) return {kNoiseDep2, v.a, v.b, v.p};
        if constexpr (std::is_same_v<V, Channel::Dephasing>) return {kNoiseDephase, v.qubit, 0, v.p};
        if constexpr (std::is_same_v<V, Channel::AmplitudeDamping>) return {kNoiseDamp, v.qubit, 0, v.gamma};
      },
      c.channel);
}

std::vector<std::vector<NoiseChannelRow>> noise_rows_of(const DeviceNoise& noise) {
  std::vector<std::vector<NoiseChannelRow>> groups;
  for (const auto& group : noise.channels) {
    groups.emplace_back();
    for (const Channel& c : group) groups.back().push_back(noise_row_of(c));
  }
  return groups;
}

// A target of `n` plain qubits; gates are added with `offer` and put in the
// target's order by `noise_ready`.
Target noise_target(std::uint16_t n, std::vector<Pair> coupling = {}) {
  Target t;
  t.name = "noise-fixture";
  t.qubits.resize(n);
  t.coupling = std::move(coupling);
  return t;
}

void noise_offer(Target& t, std::string gate, std::vector<std::uint16_t> on, std::optional<double> error = std::nullopt,
           std::optional<double> duration = std::nullopt) {
  t.gates.push_back(GateAt{std::move(gate), std::move(on), error, duration});
}

Target noise_ready(Target t) {
  std::sort(t.gates.begin(), t.gates.end(),
            [](const GateAt& a, const GateAt& b) { return a.gate != b.gate ? a.gate < b.gate : a.qubits < b.qubits; });
  return t;
}

layout::Placement noise_placed(std::vector<nat::Place> layout, std::vector<nat::Place> final_layout,
                         std::vector<nat::NativeGate> gates, std::vector<nat::Owed> owed = {},
                         std::uint8_t basis = nat::kRzSxXCz) {
  layout::Placement p;
  p.program.layout = std::move(layout);
  p.program.final_layout = std::move(final_layout);
  p.program.gates = std::move(gates);
  p.program.owed = std::move(owed);
  p.program.basis = basis;
  p.program.qubits = static_cast<std::uint8_t>(p.program.layout.size());
  return p;
}

// The target's own native entries, as placement would cost with them.
DeviceNoise noise_derive_on(const Target& target, const layout::Placement& placement) {
  const Result<layout::Native> native = layout::native_of(target);
  EXPECT_TRUE(native.ok());
  return derive(target, native.value().entries, placement);
}

// The relaxation the calibration's lifetimes give over t ns, as the model
// defines it (T2 already cut to 2·T1 by the caller).
struct NoiseExpectedRelax {
  double gamma;
  double dephase;
  double fidelity;
};
NoiseExpectedRelax noise_relax(std::optional<double> t1_ns, std::optional<double> t2_ns, double t) {
  const double gamma = t1_ns ? 1.0 - repro::exp(-t / *t1_ns) : 0.0;
  double rate = 0.0;
  if (t1_ns && t2_ns) rate = std::max(0.0, 1.0 / *t2_ns - 1.0 / (2.0 * *t1_ns));
  if (!t1_ns && t2_ns) rate = 1.0 / *t2_ns;
  const double p = (1.0 - repro::exp(-t * rate)) * 0.5;
  const double s = std::sqrt(1.0 - gamma);
  return {gamma, p, ((p * (1.0 - s)) * (1.0 - s) + ((1.0 - p) * (1.0 + s)) * (1.0 + s)) * 0.25};
}

const std::string kNoiseNoLifetimes = "the target reports no T1 or T2: no relaxation is modelled";

TEST(NoiseDerive, ATargetWithoutFiguresGivesBareGatesAndThreeNotes) {
  Target t = noise_target(3, {{0, 1}, {1, 2}});
  for (std::uint16_t q = 0; q < 3; ++q) {
    noise_offer(t, "rz", {q});
    noise_offer(t, "sx", {q});
    noise_offer(t, "x", {q});
  }
  noise_offer(t, "cz", {0, 1});
  noise_offer(t, "cz", {1, 2});
  t = noise_ready(std::move(t));
  // Qubit 2 is touched by no gate and is still simulated.
  const layout::Placement p = noise_placed({0, 1, 2}, {0, 1, 2},
                                     {nat::Sx{0}, nat::Cz{0, 1}, nat::Rz{1, nat::kQuarterTurn}, nat::X{1}, nat::Sx{0}});
  const DeviceNoise noise = noise_derive_on(t, p);

  EXPECT_EQ(noise.qubits, (std::vector<std::uint16_t>{0, 1, 2}));
  EXPECT_EQ(noise.ops.size(), 5u);
  ASSERT_EQ(noise.channels.size(), 6u);
  for (const auto& group : noise.channels) EXPECT_TRUE(group.empty());
  EXPECT_EQ(noise.channel_count, 0u);
  EXPECT_EQ(noise.duration_ns, 0.0);
  EXPECT_EQ(noise.notes, (std::vector<std::string>{
                             "the target reports no error for sx, cz, rz, x: relaxation alone is applied to them",
                             "the target reports no duration for sx, cz, rz, x: no relaxation is counted while they "
                             "run",
                             kNoiseNoLifetimes,
                         }));
  EXPECT_EQ(noise.readout, (std::vector<std::pair<double, double>>(3, {0.0, 0.0})));
  EXPECT_EQ(noise.map, (std::vector<std::uint32_t>{0, 1, 2}));
  // With no gate of a kind counted, its mean is the number 0, not null.
  EXPECT_EQ(noise.summary["channels"], 0);
  EXPECT_TRUE(noise.summary["one_qubit_depolarizing"]["mean"].is_number());
  EXPECT_EQ(noise.summary["one_qubit_depolarizing"]["mean"].get<double>(), 0.0);
  EXPECT_EQ(noise.summary["two_qubit_depolarizing"]["gates"], 0);
  EXPECT_TRUE(noise.summary["two_qubit_depolarizing"]["mean"].is_number());
}

TEST(NoiseDerive, AGateErrorWithoutLifetimesIsAllDepolarising) {
  struct Case {
    bool two_qubit;
    double error;
    double p;
  };
  // p = (d + 1)·e / d while e ≤ (d − 1)/d; above, λ holds at 1 and p at (d² − 1)/d².
  const Case cases[] = {
      {false, 0.001, 0.0015}, {false, 0.2, 0.3}, {false, 0.5, 0.75}, {false, 0.7, 0.75},
      {true, 0.01, 0.0125},   {true, 0.4, 0.5},  {true, 0.75, 0.9375}, {true, 0.9, 0.9375},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.error) + (c.two_qubit ? " two-qubit" : " one-qubit"));
    Target t = noise_target(2, {{0, 1}});
    // A duration without T1 or T2 relaxes nothing: F stays 1.
    noise_offer(t, "sx", {0}, c.error, 35.0);
    noise_offer(t, "sx", {1}, c.error, 35.0);
    noise_offer(t, "x", {0}, 0.0, 35.0);
    noise_offer(t, "x", {1}, 0.0, 35.0);
    noise_offer(t, "rz", {0}, 0.0, 0.0);
    noise_offer(t, "rz", {1}, 0.0, 0.0);
    noise_offer(t, "cz", {0, 1}, c.error, 300.0);
    t = noise_ready(std::move(t));
    const nat::NativeGate gate = c.two_qubit ? nat::NativeGate{nat::Cz{1, 0}} : nat::NativeGate{nat::Sx{1}};
    const DeviceNoise noise = noise_derive_on(t, noise_placed({0, 1}, {0, 1}, {gate}));

    ASSERT_EQ(noise.channels.size(), 2u);
    EXPECT_TRUE(noise.channels[0].empty());
    ASSERT_EQ(noise.channels[1].size(), 1u);
    const auto [kind, a, b, p] = noise_row_of(noise.channels[1][0]);
    EXPECT_EQ(kind, c.two_qubit ? kNoiseDep2 : kNoiseDep1);
    EXPECT_EQ(a, 1u);  // the gate's own qubit order
    EXPECT_EQ(b, 0u);
    EXPECT_NEAR(p, c.p, 1e-15);
    EXPECT_EQ(noise.channel_count, 1u);
    const Json& kindRecord = noise.summary[c.two_qubit ? "two_qubit_depolarizing" : "one_qubit_depolarizing"];
    EXPECT_EQ(kindRecord["gates"], 1);
    EXPECT_EQ(kindRecord["mean"].get<double>(), p);
    EXPECT_EQ(noise.notes, std::vector<std::string>{kNoiseNoLifetimes});
  }
}

TEST(NoiseDerive, ATooLongT2IsCutToTwiceT1AndNamedOnce) {
  // Qubit 3 waits 50 ns for qubit 2's sx, then runs a cz: its T2 of 3·T1 is
  // cut at the wait, during the cz and at the close.
  Target t = noise_target(4, {{0, 1}, {1, 2}, {2, 3}});
  t.qubits[3].t1_us = 100.0;
  t.qubits[3].t2_us = 300.0;
  for (std::uint16_t q = 0; q < 4; ++q) {
    noise_offer(t, "rz", {q});
    noise_offer(t, "sx", {q}, 0.0, 50.0);
    noise_offer(t, "x", {q}, 0.0, 50.0);
  }
  for (std::uint16_t q = 0; q < 3; ++q) {
    noise_offer(t, "cz", {q, static_cast<std::uint16_t>(q + 1)}, std::nullopt, 100.0);
  }
  t = noise_ready(std::move(t));
  const DeviceNoise noise =
      noise_derive_on(t, noise_placed({2, 3}, {2, 3}, {nat::Sx{2}, nat::Cz{2, 3}, nat::Sx{2}, nat::Sx{2}}));

  const double t1 = 100000.0;
  const std::uint32_t q3 = 1;  // its simulated position
  // Cut to 2·T1 the dephasing rate is 0: damping alone.
  const auto damp = [&](double ns) { return NoiseChannelRow{kNoiseDamp, q3, 0, noise_relax(t1, t1 + t1, ns).gamma}; };
  using Rows = std::vector<NoiseChannelRow>;
  EXPECT_EQ(noise_rows_of(noise), (std::vector<Rows>{{}, {damp(50.0)}, {damp(100.0)}, {}, {damp(100.0)}}));
  EXPECT_EQ(noise.channel_count, 3u);
  EXPECT_EQ(noise.duration_ns, 250.0);
  EXPECT_EQ(noise.summary["idle_ns"].get<double>(), 150.0);
  EXPECT_EQ(noise.notes, (std::vector<std::string>{
                             "qubits [3] report a T2 past 2·T1, which no qubit can have; it is taken as 2·T1",
                             "the target reports no error for cz: relaxation alone is applied to them",
                         }));
}

TEST(NoiseDerive, RelaxationDuringAGateFollowsItsDepolarisingRemainder) {
  Target t = noise_target(2, {{0, 1}});
  t.qubits[0].t1_us = 50.0;
  t.qubits[0].t2_us = 60.0;
  t.qubits[1].t2_us = 40.0;  // T2 alone: dephasing, no damping
  for (std::uint16_t q = 0; q < 2; ++q) {
    noise_offer(t, "rz", {q});
    noise_offer(t, "sx", {q}, 0.02, 1000.0);
    noise_offer(t, "x", {q}, 0.02, 1000.0);
  }
  noise_offer(t, "cz", {0, 1}, 0.08, 2000.0);
  t = noise_ready(std::move(t));
  const DeviceNoise noise = noise_derive_on(t, noise_placed({0, 1}, {0, 1}, {nat::Sx{0}, nat::Cz{0, 1}}));

  const NoiseExpectedRelax q0 = noise_relax(50000.0, 60000.0, 1000.0);
  const NoiseExpectedRelax q1_wait = noise_relax(std::nullopt, 40000.0, 1000.0);
  const NoiseExpectedRelax q0_cz = noise_relax(50000.0, 60000.0, 2000.0);
  const NoiseExpectedRelax q1_cz = noise_relax(std::nullopt, 40000.0, 2000.0);

  const double r1 = ((1.0 - q0.fidelity) * 2.0) / 3.0;
  const double p1 = (3.0 * std::clamp(((0.02 - r1) * 2.0) / ((1.0 - r1) * 2.0 - 1.0), 0.0, 1.0)) / 4.0;
  const double r2 = ((1.0 - q0_cz.fidelity * q1_cz.fidelity) * 4.0) / 5.0;
  const double p2 = (15.0 * std::clamp(((0.08 - r2) * 4.0) / ((1.0 - r2) * 4.0 - 1.0), 0.0, 1.0)) / 16.0;
  ASSERT_GT(p1, 0.0);
  ASSERT_GT(p2, 0.0);
  using Rows = std::vector<NoiseChannelRow>;
  // Group 1: the sx's depolarising, its relaxation, then qubit 1's wait.
  EXPECT_EQ(noise_rows_of(noise), (std::vector<Rows>{
                                      {},
                                      {{kNoiseDep1, 0, 0, p1},
                                       {kNoiseDamp, 0, 0, q0.gamma},
                                       {kNoiseDephase, 0, 0, q0.dephase},
                                       {kNoiseDephase, 1, 0, q1_wait.dephase}},
                                      {{kNoiseDep2, 0, 1, p2},
                                       {kNoiseDamp, 0, 0, q0_cz.gamma},
                                       {kNoiseDephase, 0, 0, q0_cz.dephase},
                                       {kNoiseDephase, 1, 0, q1_cz.dephase}},
                                  }));
  EXPECT_EQ(noise.channel_count, 8u);
  EXPECT_EQ(noise.duration_ns, 3000.0);
  EXPECT_TRUE(noise.notes.empty());
}

TEST(NoiseDerive, AnErrorAtOrBelowRelaxationGetsRelaxationOnly) {
  const NoiseExpectedRelax q0 = noise_relax(20000.0, 30000.0, 500.0);
  const double r = ((1.0 - q0.fidelity) * 2.0) / 3.0;
  struct Case {
    double error;
    std::vector<std::string> notes;
  };
  const Case cases[] = {
      {r, {}},
      {r * 0.5,
       {"1 gates report an error below what relaxation over their duration gives; relaxation alone is applied to "
        "them"}},
  };
  for (const Case& c : cases) {
    Target t = noise_target(1);
    t.qubits[0].t1_us = 20.0;
    t.qubits[0].t2_us = 30.0;
    noise_offer(t, "rz", {0});
    noise_offer(t, "sx", {0}, c.error, 500.0);
    noise_offer(t, "x", {0}, c.error, 500.0);
    t = noise_ready(std::move(t));
    const DeviceNoise noise = noise_derive_on(t, noise_placed({0}, {0}, {nat::Sx{0}}));
    using Rows = std::vector<NoiseChannelRow>;
    EXPECT_EQ(noise_rows_of(noise),
              (std::vector<Rows>{{}, {{kNoiseDamp, 0, 0, q0.gamma}, {kNoiseDephase, 0, 0, q0.dephase}}}));
    EXPECT_EQ(noise.notes, c.notes);
    // Counted among the one-qubit gates with p = 0.
    EXPECT_EQ(noise.summary["one_qubit_depolarizing"]["gates"], 1);
    EXPECT_EQ(noise.summary["one_qubit_depolarizing"]["mean"].get<double>(), 0.0);
  }
}

// Two sx on one qubit with a change of frame between them, and the same
// program without it.
TEST(NoiseDerive, AFreeRzAddsADenseGateAndNothingElse) {
  Target t = noise_target(1);
  t.qubits[0].t1_us = 80.0;
  t.qubits[0].t2_us = 70.0;
  t.qubits[0].readout = Readout{0.02, 0.05};
  noise_offer(t, "sx", {0}, 0.001, 40.0);
  noise_offer(t, "x", {0}, 0.002, 40.0);
  t = noise_ready(std::move(t));
  const DeviceNoise with_rz =
      noise_derive_on(t, noise_placed({0}, {0}, {nat::Sx{0}, nat::Rz{0, nat::kEighthTurn}, nat::Sx{0}}));
  const DeviceNoise without = noise_derive_on(t, noise_placed({0}, {0}, {nat::Sx{0}, nat::Sx{0}}));

  ASSERT_EQ(with_rz.ops.size(), 3u);
  EXPECT_EQ(with_rz.ops[0], without.ops[0]);
  EXPECT_EQ(with_rz.ops[2], without.ops[1]);
  auto rows = noise_rows_of(without);
  rows.insert(rows.begin() + 2, std::vector<NoiseChannelRow>{});
  EXPECT_EQ(noise_rows_of(with_rz), rows);
  EXPECT_EQ(with_rz.channel_count, without.channel_count);
  EXPECT_EQ(with_rz.notes, without.notes);
  EXPECT_EQ(with_rz.summary, without.summary);
  EXPECT_EQ(with_rz.summary["one_qubit_depolarizing"]["gates"], 2);
}

TEST(NoiseDerive, OwedRotationsComeAfterTheClosingRelaxation) {
  Target t = noise_target(2, {{0, 1}});
  t.qubits[1].t1_us = 10.0;
  noise_offer(t, "prx", {0}, std::nullopt, 40.0);
  noise_offer(t, "prx", {1}, std::nullopt, 40.0);
  noise_offer(t, "cz", {0, 1}, std::nullopt, 100.0);
  t = noise_ready(std::move(t));
  const std::vector<nat::Owed> owed = {{0, nat::kQuarterTurn}, {1, nat::kSevenEighthTurns}};
  const DeviceNoise noise =
      noise_derive_on(t, noise_placed({0, 1}, {0, 1}, {nat::Prx{0, nat::kHalfTurn, nat::kQuarterTurn}}, owed,
                                      nat::kPrxCz));

  ASSERT_EQ(noise.ops.size(), 3u);
  ASSERT_EQ(noise.channels.size(), 4u);
  const double quarter = 6.283185307179586 / 4.0;
  const auto [s1, c1] = repro::trig::sin_cos(quarter * -0.5);
  const auto [s2, c2] = repro::trig::sin_cos(quarter * 0.5);
  EXPECT_EQ(noise.ops[1], (gates::Gate{{0}, {C{c1, s1}, C{}, C{}, C{c2, s2}}}));
  EXPECT_EQ(noise.ops[2].qubits, std::vector<std::uint32_t>{1});
  using Rows = std::vector<NoiseChannelRow>;
  // Qubit 1 waits the prx's 40 ns at the close, before either owed rotation.
  EXPECT_EQ(noise_rows_of(noise),
            (std::vector<Rows>{{}, {{kNoiseDamp, 1, 0, noise_relax(10000.0, std::nullopt, 40.0).gamma}}, {}, {}}));
  EXPECT_EQ(noise.notes, std::vector<std::string>{"the target reports no error for prx: relaxation alone is applied "
                                                  "to them"});
}

TEST(NoiseDerive, AnUntouchedProgramQubitRelaxesOverTheWholeScheduleAtTheClose) {
  Target t = noise_target(2);
  t.qubits[1].t1_us = 10.0;
  t.qubits[1].t2_us = 15.0;
  t.qubits[1].readout = Readout{0.125, 0.25};
  for (std::uint16_t q = 0; q < 2; ++q) {
    noise_offer(t, "sx", {q}, 0.0, 40.0);
    noise_offer(t, "x", {q}, 0.0, 40.0);
  }
  t = noise_ready(std::move(t));
  // Program qubit 1 sits on physical 1 and no gate touches it.
  const DeviceNoise noise = noise_derive_on(t, noise_placed({0, 1}, {0, 1}, {nat::Sx{0}, nat::Sx{0}}));

  EXPECT_EQ(noise.qubits, (std::vector<std::uint16_t>{0, 1}));
  EXPECT_EQ(noise.duration_ns, 80.0);
  const NoiseExpectedRelax whole = noise_relax(10000.0, 15000.0, 80.0);
  using Rows = std::vector<NoiseChannelRow>;
  EXPECT_EQ(noise_rows_of(noise),
            (std::vector<Rows>{{}, {}, {{kNoiseDamp, 1, 0, whole.gamma}, {kNoiseDephase, 1, 0, whole.dephase}}}));
  EXPECT_EQ(noise.summary["idle_ns"].get<double>(), 80.0);
  EXPECT_EQ(noise.readout, (std::vector<std::pair<double, double>>{{0.0, 0.0}, {0.125, 0.25}}));
  EXPECT_EQ(noise.map, (std::vector<std::uint32_t>{0, 1}));
}

TEST(NoiseDerive, ReadoutMapAndRecordFollowTheFinalLayout) {
  // Logical 0 ends on physical 4 after a move, logical 1 stays on 1; physical
  // 2 is simulated only because the move passes through it.
  Target t = noise_target(5, {{1, 2}, {2, 4}});
  t.qubits[4].readout = Readout{0.25, 0.125};
  t.qubits[2].readout = Readout{0.5, 0.5};
  noise_offer(t, "rz", {1});
  noise_offer(t, "sx", {1}, 0.0, 0.0);
  noise_offer(t, "x", {1}, 0.0, 0.0);
  noise_offer(t, "cz", {1, 2}, 0.0, 0.0);
  noise_offer(t, "cz", {2, 4}, 0.0, 0.0);
  noise_offer(t, "move", {2, 4}, 0.0, 0.0);
  t = noise_ready(std::move(t));
  const std::vector<layout::NativeEntry> entries = {
      {"rz", "rz"}, {"sx", "sx"}, {"x", "x"}, {"cz", "cz"}, {"move", "move"}};
  const DeviceNoise noise =
      derive(t, entries, noise_placed({2, 1}, {4, 1}, {nat::Move{4, 2}, nat::Move{2, 4}, nat::Cz{1, 2}}));

  EXPECT_EQ(noise.qubits, (std::vector<std::uint16_t>{1, 2, 4}));
  EXPECT_EQ(noise.ops[0].qubits, (std::vector<std::uint32_t>{2, 1}));
  EXPECT_EQ(noise.map, (std::vector<std::uint32_t>{2, 0}));
  // Physical 2 reports a readout but is not measured: it keeps (0, 0).
  EXPECT_EQ(noise.readout, (std::vector<std::pair<double, double>>{{0.0, 0.0}, {0.0, 0.0}, {0.25, 0.125}}));

  const Json expected = Json::parse(R"({
    "model": "a model of the device from its calibration snapshot: each gate's reported error as depolarising noise beside the amplitude damping and dephasing its T1, T2 and duration give, idling relaxed the same way, and each qubit's readout by its assignment errors; Markovian and gate-local, so crosstalk, leakage, coherent over-rotation and drift are not modelled",
    "simulated_qubits": [1, 2, 4],
    "duration_ns": 0.0,
    "idle_ns": 0.0,
    "channels": 0,
    "one_qubit_depolarizing": {"gates": 0, "mean": 0.0},
    "two_qubit_depolarizing": {"gates": 3, "mean": 0.0},
    "readout": [
      {"logical": 0, "physical": 4, "p01": 0.25, "p10": 0.125},
      {"logical": 1, "physical": 1, "p01": 0.0, "p10": 0.0}
    ],
    "notes": ["the target reports no T1 or T2: no relaxation is modelled"]
  })");
  EXPECT_EQ(noise.summary.dump(), expected.dump());
}

// The closed forms of the native gates, against which the built matrices
// must agree to rounding.
using NoiseCx = std::complex<double>;
NoiseCx noise_cis(double a) { return std::polar(1.0, a); }

TEST(NoiseDerive, DenseGatesMatchTheNativeGatesClosedForms) {
  const double tau = 6.283185307179586;
  const nat::Dyadic theta{3, 3};  // 3/8 of a turn
  const nat::Dyadic phi{5, 4};    // 5/16 of a turn
  const double th = tau * 3 / 8;
  const double ph = tau * 5 / 16;
  const NoiseCx i{0.0, 1.0};
  const NoiseCx ch = std::cos(th / 2);
  const NoiseCx sh = std::sin(th / 2);
  const double h = 1.0 / std::sqrt(2.0);
  struct Case {
    const char* name;
    nat::NativeGate gate;
    std::vector<NoiseCx> matrix;
  };
  const Case cases[] = {
      {"rz", nat::Rz{0, theta}, {noise_cis(-th / 2), 0, 0, noise_cis(th / 2)}},
      {"sx", nat::Sx{0}, {NoiseCx{0.5, 0.5}, NoiseCx{0.5, -0.5}, NoiseCx{0.5, -0.5}, NoiseCx{0.5, 0.5}}},
      {"x", nat::X{0}, {0, 1, 1, 0}},
      {"prx", nat::Prx{0, theta, phi}, {ch, -i * noise_cis(-ph) * sh, -i * noise_cis(ph) * sh, ch}},
      {"gpi", nat::Gpi{0, phi}, {0, noise_cis(-ph), noise_cis(ph), 0}},
      {"gpi2", nat::Gpi2{0, phi}, {h, -i * noise_cis(-ph) * h, -i * noise_cis(ph) * h, h}},
      {"cz", nat::Cz{0, 1}, {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, -1}},
      {"zz",
       nat::Zz{0, 1, theta},
       {noise_cis(-th / 2), 0, 0, 0, 0, noise_cis(th / 2), 0, 0, 0, 0, noise_cis(th / 2), 0, 0, 0, 0,
        noise_cis(-th / 2)}},
      {"xx", nat::Xx{0, 1, theta}, {ch, 0, 0, -i * sh, 0, ch, -i * sh, 0, 0, -i * sh, ch, 0, -i * sh, 0, 0, ch}},
      {"move", nat::Move{0, 1}, {1, 0, 0, 0, 0, 0, 1, 0, 0, 1, 0, 0, 0, 0, 0, 1}},
  };
  Target t = noise_target(2, {{0, 1}});
  t = noise_ready(std::move(t));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const DeviceNoise noise = derive(t, {}, noise_placed({0, 1}, {0, 1}, {c.gate}));
    ASSERT_EQ(noise.ops.size(), 1u);
    const gates::Gate& g = noise.ops[0];
    ASSERT_EQ(g.matrix.size(), c.matrix.size());
    for (std::size_t k = 0; k < c.matrix.size(); ++k) {
      EXPECT_NEAR(g.matrix[k].re, c.matrix[k].real(), 1e-14) << k;
      EXPECT_NEAR(g.matrix[k].im, c.matrix[k].imag(), 1e-14) << k;
    }
  }
}

TEST(NoiseDerive, Gpi2KeepsItsTwoDistinctAmplitudes) {
  const DeviceNoise noise =
      derive(noise_ready(noise_target(1)), {}, noise_placed({0}, {0}, {nat::Gpi2{0, nat::Dyadic{}}}));
  const gates::Gate& g = noise.ops[0];
  EXPECT_EQ(g.matrix[0].re, 0.7071067811865476);
  EXPECT_EQ(g.matrix[3].re, 0.7071067811865476);
  EXPECT_EQ(g.matrix[1].im, -0.7071067811865475);
  EXPECT_EQ(g.matrix[2].im, -0.7071067811865475);
}

TEST(NoiseDerive, RzTakesItsPhasesFromTheReproducibleSineAndCosine) {
  const nat::Dyadic angle{7, 5};
  const double radians = (7.0 * 6.283185307179586) / 32.0;
  const DeviceNoise noise = derive(noise_ready(noise_target(1)), {}, noise_placed({0}, {0}, {nat::Rz{0, angle}}));
  const auto [s1, c1] = repro::trig::sin_cos(radians * -0.5);
  const auto [s2, c2] = repro::trig::sin_cos(radians * 0.5);
  EXPECT_EQ(noise.ops[0], (gates::Gate{{0}, {C{c1, s1}, C{}, C{}, C{c2, s2}}}));
}

TEST(NoiseMul2, MultipliesRowByColumn) {
  const std::vector<C> a = {C{1, 2}, C{3, 0}, C{0, -1}, C{2, 1}};
  const std::vector<C> b = {C{0, 1}, C{1, 1}, C{2, 0}, C{-1, 3}};
  // (1+2i)i + 3·2 = 4+i; (1+2i)(1+i) + 3(−1+3i) = −4+12i;
  // (−i)(i) + (2+i)2 = 5+2i; (−i)(1+i) + (2+i)(−1+3i) = −4+4i.
  EXPECT_EQ(mul2(a, b), (gates::M2{C{4, 1}, C{-4, 12}, C{5, 2}, C{-4, 4}}));
}

TEST(NoiseDerive, EveryBuiltInTargetGivesAWellFormedModel) {
  // A ring of four interactions: on a line it needs swaps.
  const quantum::Circuit circuit = placement_fixture::entangling(4, {{0, 1}, {1, 2}, {2, 3}, {3, 0}});
  const std::vector<std::uint32_t> measured = {0, 1, 2, 3};
  for (std::string_view name : library::kNames) {
    SCOPED_TRACE(std::string(name));
    const std::optional<Target> target = library::get(name);
    ASSERT_TRUE(target.has_value());
    Result<layout::Placement> placement = layout::place(circuit, measured, *target);
    ASSERT_TRUE(placement.ok()) << placement.error().message;
    const DeviceNoise noise = derive(*target, placement.value().native.entries, placement.value());
    const nat::NativeProgram& program = placement.value().program;

    EXPECT_TRUE(std::is_sorted(noise.qubits.begin(), noise.qubits.end()));
    EXPECT_EQ(noise.ops.size(), program.gates.size() + program.owed.size());
    ASSERT_EQ(noise.channels.size(), noise.ops.size() + 1);
    std::uint64_t count = 0;
    for (const auto& group : noise.channels) {
      for (const Channel& c : group) {
        const auto [kind, a, b, p] = noise_row_of(c);
        EXPECT_GT(p, 0.0);
        EXPECT_LE(p, 1.0);
        EXPECT_LT(a, noise.qubits.size());
        EXPECT_LT(b, noise.qubits.size());
        ++count;
      }
    }
    EXPECT_EQ(noise.channel_count, count);
    EXPECT_GT(count, 0u);
    EXPECT_EQ(noise.summary["channels"], count);
    EXPECT_EQ(noise.readout.size(), noise.qubits.size());
    ASSERT_EQ(noise.map.size(), program.final_layout.size());
    for (std::size_t k = 0; k < noise.map.size(); ++k) EXPECT_EQ(noise.qubits[noise.map[k]], program.final_layout[k]);
    EXPECT_GE(noise.duration_ns, 0.0);
    EXPECT_EQ(noise.summary["readout"].size(), program.final_layout.size());
  }
}

}  // namespace
}  // namespace kiv_zuverur::engine::targets::noise
