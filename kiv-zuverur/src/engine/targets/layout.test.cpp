#include "engine/targets/layout.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "numeric/repro.hpp"

namespace kiv_zuverur::engine::targets::layout {
namespace {

namespace nat = zuverur_toolchain::native;

using Entries = std::vector<NativeEntry>;
using Notes = std::vector<std::string>;
using Qubits = std::vector<std::uint16_t>;

constexpr double kInf = std::numeric_limits<double>::infinity();

Target sorted(Target target) {
  std::sort(target.gates.begin(), target.gates.end(),
            [](const GateAt& a, const GateAt& b) { return a.gate != b.gate ? a.gate < b.gate : a.qubits < b.qubits; });
  return target;
}

// Three qubits; each named gate on qubit 0, or on (0, 1) for a two-qubit
// name; (0, 1) coupled when asked; qubit 2 a resonator when asked.
Target offering(std::vector<std::string> names, bool coupled = true, bool resonator = false) {
  Target target;
  target.qubits.resize(3);
  target.qubits[2].resonator = resonator;
  if (coupled) target.coupling = {{0, 1}};
  for (std::string& name : names) {
    Qubits on = is_two_qubit(name) ? Qubits{0, 1} : Qubits{0};
    target.gates.push_back(GateAt{std::move(name), std::move(on), std::nullopt, std::nullopt});
  }
  return sorted(std::move(target));
}

std::string costed_note(std::string_view family, std::string_view renamed) {
  return "the target's gates do not hold one of the compiler's sets, so the program is compiled to " +
         std::string(family) + " and each gate costed as the target's (" + std::string(renamed) +
         "): the same up to one-qubit gates, which are not counted; a simulation of the device, not a program it runs "
         "as it is";
}

const std::string kFrameNote =
    "Z rotations are taken as changes of frame: no error and no time, as the target lists no rz";

TEST(NativeOf, ChoosesTheFamilyAndCostsEachGate) {
  struct Case {
    Target target;
    std::uint8_t basis;
    bool exact;
    Entries entries;
    Notes notes;
  };
  const Case cases[] = {
      {offering({"rz", "sx", "x", "cz"}), 0, true, {{"rz", "rz"}, {"sx", "sx"}, {"x", "x"}, {"cz", "cz"}}, {}},
      // The first rule wins: prx cz is taken only when rz, sx or x is missing.
      {offering({"rz", "sx", "x", "prx", "cz"}), 0, true, {{"rz", "rz"}, {"sx", "sx"}, {"x", "x"}, {"cz", "cz"}}, {}},
      {offering({"rx", "rz", "cz"}),
       0,
       false,
       {{"rz", "rz"}, {"sx", "rx"}, {"x", "rx"}, {"cz", "cz"}},
       {costed_note("rz sx x cz", "sx as rx, x as rx")}},
      {offering({"sx", "x", "cx"}),
       0,
       false,
       {{"rz", std::nullopt}, {"sx", "sx"}, {"x", "x"}, {"cz", "cx"}},
       {kFrameNote, costed_note("rz sx x cz", "cz as cx")}},
      // The xx family may have a free rz without a note.
      {offering({"xx", "prx"}), 3, true, {{"prx", "prx"}, {"rz", std::nullopt}, {"xx", "xx"}}, {}},
      {offering({"r", "rxx"}), 3, true, {{"prx", "r"}, {"rz", std::nullopt}, {"xx", "rxx"}}, {}},
      {offering({"gpi", "gpi2", "ms"}),
       2,
       false,
       {{"gpi", "gpi"}, {"gpi2", "gpi2"}, {"zz", "ms"}},
       {costed_note("gpi gpi2 zz", "zz as ms")}},
      // Nothing coupled: no two-qubit gate is needed, and cz is free.
      {offering({"sx", "rz"}, false),
       0,
       false,
       {{"rz", "rz"}, {"sx", "sx"}, {"x", "sx"}, {"cz", std::nullopt}},
       {costed_note("rz sx x cz", "x as sx")}},
      {offering({"prx", "cz", "move"}, true, true),
       1,
       true,
       {{"prx", "prx"}, {"cz", "cz"}, {"move", "move"}},
       {"a cz between a qubit that moves into a computational resonator and a qubit coupled to it is move, cz on the "
        "resonator, move: costed as two moves and that cz"}},
  };
  for (const Case& c : cases) {
    const Result<Native> native = native_of(c.target);
    ASSERT_TRUE(native.ok()) << native.error().message;
    EXPECT_EQ(native.value().basis, c.basis);
    EXPECT_EQ(native.value().exact, c.exact);
    EXPECT_EQ(native.value().entries, c.entries);
    EXPECT_EQ(native.value().notes, c.notes);
  }
}

TEST(NativeOf, RefusesWhatTheCompilerCannotCost) {
  const struct {
    Target target;
    std::string message;
  } cases[] = {
      {offering({"xx", "rx"}),
       "the target's gates (rx xx) hold no two-qubit gate the compiler can cost: cz, xx, or one equal to cz up to "
       "one-qubit gates (cx, ecr, ms, zz, rzz)"},
      {offering({}, false),
       "the target's gates () hold no one-qubit rotation the compiler can cost (sx, x, rx, prx, r, u, gpi, gpi2)"},
      {offering({"cz", "p"}),
       "the target's gates (cz p) hold no one-qubit rotation the compiler can cost (sx, x, rx, prx, r, u, gpi, gpi2)"},
      {offering({"u2", "cz"}), "the target lists no gate to cost the compiler's x as"},
      {offering({"gpi", "gpi2", "zz"}, true, true),
       "the target has a computational resonator, and its gates (gpi gpi2 zz) are compiled to gpi gpi2 zz: only "
       "programs in rz sx x cz or prx cz go through a resonator, whose gates are move and cz"},
      {offering({"prx", "cz"}, true, true), "the target has a computational resonator but lists no move into it"},
  };
  for (const auto& c : cases) {
    const Result<Native> native = native_of(c.target);
    EXPECT_EQ(native.ok() ? "(costed)" : native.error().message, c.message);
  }
}

GateAt at(std::string gate, Qubits qubits, std::optional<double> error, std::optional<double> duration = std::nullopt) {
  return GateAt{std::move(gate), std::move(qubits), error, duration};
}

Target calibrated(std::vector<GateAt> gates) {
  Target target;
  target.qubits.resize(4);
  target.coupling = {{0, 1}, {1, 2}};
  target.gates = std::move(gates);
  return sorted(std::move(target));
}

const Native& basis0() {
  static const Native native = native_of(offering({"rz", "sx", "x", "cz"})).value();
  return native;
}

TEST(NativeCost, TakesTheLowerErrorDirection) {
  const Target target = calibrated({
      at("cz", {0, 1}, 0.02, 40.0),
      at("cz", {1, 0}, 0.01, 50.0),
      at("cz", {1, 2}, 0.03, 60.0),
      at("cz", {2, 1}, 0.03, 70.0),
      at("cz", {2, 3}, std::nullopt, 80.0),
      at("cz", {3, 2}, 0.5, 90.0),
      at("cz", {3, 0}, 0.04, 100.0),
      at("sx", {2}, 0.001, 35.0),
  });
  const struct {
    std::string gate;
    Qubits qubits;
    GateCost cost;
  } cases[] = {
      {"cz", {0, 1}, {0.01, 50.0, "cz"}},
      {"cz", {1, 0}, {0.01, 50.0, "cz"}},
      {"cz", {1, 2}, {0.03, 60.0, "cz"}},  // equal errors: the asked direction
      {"cz", {2, 1}, {0.03, 70.0, "cz"}},
      {"cz", {2, 3}, {0.5, 90.0, "cz"}},  // no error counts as worse than any
      {"cz", {0, 3}, {0.04, 100.0, "cz"}},
      {"cz", {0, 2}, {std::nullopt, std::nullopt, "cz"}},
      {"sx", {2}, {0.001, 35.0, "sx"}},
      {"sx", {2, 0, 1}, {0.001, 35.0, "sx"}},  // past two qubits, the first alone
      {"gpi", {2}, {0.0, 0.0, std::nullopt}},
  };
  for (const auto& c : cases) EXPECT_EQ(basis0().cost(target, c.gate, c.qubits), c.cost) << c.gate;
}

TEST(NativeCost, ErrorIsReportedElseRelaxationOverTheDuration) {
  Target target = calibrated({at("sx", {0}, std::nullopt, 50.0), at("sx", {1}, std::nullopt, 0.0),
                              at("sx", {2}, 0.25, 50.0), at("x", {0}, std::nullopt, 50.0)});
  target.qubits[0].t1_us = 20.0;
  target.qubits[1].t1_us = 20.0;
  const double kept = std::sqrt(repro::exp(-50.0 / 20000.0));
  EXPECT_DOUBLE_EQ(basis0().error_of(target, "sx", Qubits{0}), (1.0 - (1.0 + kept) * (1.0 + kept) / 4.0) * 2.0 / 3.0);
  EXPECT_EQ(basis0().error_of(target, "sx", Qubits{1}), 0.0);
  EXPECT_EQ(basis0().error_of(target, "sx", Qubits{2}), 0.25);
  EXPECT_EQ(basis0().error_of(target, "sx", Qubits{3}), 0.0);
  // Pure dephasing over T2 on both qubits of a two-qubit gate: 4/5 of 1 − F.
  Target dephasing = calibrated({at("cz", {0, 1}, std::nullopt, 100.0)});
  dephasing.qubits[0].t2_us = 10.0;
  dephasing.qubits[1].t2_us = 10.0;
  const double p_phi = (1.0 - repro::exp(-100.0 / 10000.0)) * 0.5;
  const double factor = (1.0 - p_phi) * 4.0 * 0.25;
  EXPECT_DOUBLE_EQ(basis0().error_of(dephasing, "cz", Qubits{0, 1}), (1.0 - factor * factor) * 4.0 / 5.0);
}

TEST(NativeCost, ReachErrorGoesThroughAResonator) {
  // Qubits 0, 1, 2 and resonator 3; 0 moves into it, 1 and 2 are coupled to it.
  Target target;
  target.qubits.resize(4);
  target.qubits[3].resonator = true;
  target.coupling = {{0, 3}, {1, 3}, {2, 3}};
  target.gates = {at("cz", {1, 3}, 0.02), at("cz", {2, 3}, 0.05), at("move", {0, 3}, 0.01), at("prx", {0}, 0.001)};
  target = sorted(std::move(target));
  const Native native = native_of(target).value();
  const nat::Coupling coupling = nat::Coupling::with_resonators(4, {{0, 3}, {1, 3}, {2, 3}}, {3}, {{0, 3}}).value();

  const double through = 1.0 - ((1.0 - 0.02) * (1.0 - 0.01)) * (1.0 - 0.01);
  EXPECT_EQ(native.reach_error(target, coupling, 0, 1), through);
  EXPECT_EQ(native.reach_error(target, coupling, 1, 0), through);
  EXPECT_EQ(native.reach_error(target, coupling, 2, 3), 0.05);  // coupled: the cz itself
  EXPECT_EQ(native.reach_error(target, coupling, 1, 2), 0.0);   // no route at all
}

TEST(NativeCost, WeightedPathsAvoidALinkThatAlwaysFails) {
  // A ring of four whose cz on (0, 1) always fails: 0 reaches 1 the long way.
  Target target;
  target.qubits.resize(4);
  target.coupling = {{0, 1}, {0, 3}, {1, 2}, {2, 3}};
  target.gates = {at("rz", {0}, 0.0),     at("sx", {0}, 0.0),     at("x", {0}, 0.0),     at("cz", {0, 1}, 1.0),
                  at("cz", {1, 2}, 0.05), at("cz", {2, 3}, 0.05), at("cz", {0, 3}, 0.05)};
  target = sorted(std::move(target));
  const Native native = native_of(target).value();
  const nat::Coupling ring = nat::Coupling::create(4, {{0, 1}, {1, 2}, {2, 3}, {3, 0}}).value();
  const nat::Paths paths =
      ring.weighted_paths([&](Place a, Place b) { return native.reach_error(target, ring, a, b); });
  EXPECT_EQ(paths.previous[0], (std::vector<Place>{0, 2, 3, 0}));
  EXPECT_EQ(paths.previous[1], (std::vector<Place>{3, 1, 1, 2}));
}

TEST(ExpectedSuccess, SumsGateAndReadoutLogarithms) {
  Target target = calibrated({at("cz", {0, 1}, 0.02), at("sx", {0}, 0.01), at("x", {1}, 1.0)});
  target.qubits[1].readout = Readout{0.02, 0.04};
  nat::NativeProgram program;
  program.final_layout = {1, 0};
  EXPECT_EQ(log_expected_success(target, basis0(), program, {}), 0.0);

  program.gates = {nat::Sx{0}, nat::Rz{0, nat::Dyadic::of(1, 2)}, nat::Cz{1, 0}};
  const std::uint32_t measured[] = {0, 1, 5};
  // Logical 0 ends on qubit 1 with a readout, logical 1 on qubit 0 without,
  // and 5 is past the layout.
  EXPECT_EQ(log_expected_success(target, basis0(), program, measured), ln1m(0.01) + 0.0 + ln1m(0.02) + ln1m(0.03));

  program.gates.push_back(nat::X{1});
  EXPECT_EQ(log_expected_success(target, basis0(), program, measured), -kInf);
}

TEST(TwoQubitNames, AreExactAndCaseSensitive) {
  for (std::string_view name : {"cz", "cx", "ms", "move", "sqrt_iswap", "cphase", "swap"}) {
    EXPECT_TRUE(is_two_qubit(name)) << name;
  }
  for (std::string_view name : {"CZ", "rz", "sqrt_x", "", "cz "}) EXPECT_FALSE(is_two_qubit(name)) << name;
}

}  // namespace
}  // namespace kiv_zuverur::engine::targets::layout
