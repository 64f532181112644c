/*
 * Pins the numeric building blocks of a mitigation to hand-worked values: noise tables, the change
 * between fidelities and probabilities, channel terms, step order, the two evaluations, random
 * streams and output rows. Many checks use exact equality on purpose, so reordering a sum or
 * product in the code can break them. Small helpers build observables and gate matrices and reduce
 * a step list to the qubits its channels touch.
 */
#include "engine/mitigate/exact.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <cmath>

#include "engine/catalog/catalog.hpp"
#include "qasm/program.hpp"
#include "numeric/repro.hpp"

namespace kiv_zuverur::engine::mitigate {
namespace {

using zuverur_noisy::Step;

catalog::Observable observable(std::string label, std::vector<std::pair<std::uint32_t, char>> factors,
                               double coefficient = 1.0) {
  return catalog::Observable{std::move(label), coefficient, std::move(factors)};
}

// A failure is recorded and an empty list returned, because gtest's ASSERT macros cannot be used
// in a function that returns a value.
std::vector<gates::Gate> gates_of(std::uint32_t n, std::vector<qasm::Op> ops) {
  qasm::Program program;
  program.qubit_count = n;
  program.ops = std::move(ops);
  auto gates = program.matrices();
  if (!gates.ok()) ADD_FAILURE() << gates.error().message;
  return gates.ok() ? *gates : std::vector<gates::Gate>{};
}

// The qubit list of every channel step, in order; a unitary step is empty.
std::vector<std::vector<std::uint32_t>> channel_places(const std::vector<Step>& steps) {
  std::vector<std::vector<std::uint32_t>> places;
  for (const Step& step : steps) {
    const auto* channel = std::get_if<Step::Kraus>(&step.step);
    // Reading the first term relies on channel_terms putting the identity there whatever its
    // probability.
    places.push_back(channel == nullptr ? std::vector<std::uint32_t>{} : channel->terms.front().second.qubits);
  }
  return places;
}

TEST(MitigateExact, NativeTablesTwirlTheJobsNoise) {
  catalog::BuiltinNoise damping{};
  damping.amplitude_damping = 0.1;
  // Damping of 0.1 costs X and Y a square root, √0.9, but Z the full factor 0.9.
  EXPECT_EQ(native(damping, 1), (Fidelities{1, {1, std::sqrt(0.9), std::sqrt(0.9), 0.9}}));
  // Wider gates than a pair take the one-qubit table.
  EXPECT_EQ(native(damping, 3), native(damping, 1));

  catalog::BuiltinNoise mixed{};
  mixed.depolarizing_1q = 0.3;  // not in the pair's table
  mixed.depolarizing_2q = 0.15;
  mixed.dephasing = 0.1;
  const Fidelities pair = native(mixed, 2);
  ASSERT_EQ(pair.width, 2u);
  ASSERT_EQ(pair.values.size(), 16u);
  // The factors are 0.84 for the pair's depolarizing and 0.8 for dephasing, so Y X, where both
  // letters are dephased, comes to 0.84 · 0.64 = 0.5376.
  const double depolarizing = 1 - 16 * 0.15 / 15, x = 1 - 2 * 0.1;
  EXPECT_EQ(pair.values[0], 1.0);
  EXPECT_EQ(pair.values[1], depolarizing * 1 * x);       // I X
  EXPECT_EQ(pair.values[3], depolarizing * 1 * 1);       // I Z
  EXPECT_EQ(pair.values[4 * 2 + 1], depolarizing * x * x);  // Y X
  EXPECT_EQ(pair.values[4 * 3 + 2], depolarizing * 1 * x);  // Z Y

  // One-qubit depolarizing noise alone: (1 − p, p/3, p/3, p/3).
  catalog::BuiltinNoise depolarizing_only{};
  depolarizing_only.depolarizing_1q = 0.3;
  // The fidelities are 1, 0.6, 0.6, 0.6, so the identity gets (1 + 1.8) / 4 = 0.7 and X gets (1 +
  // 0.6 − 1.2) / 4 = 0.1.
  const std::vector<double> p = probs_of(1, native(depolarizing_only, 1).values);
  ASSERT_EQ(p.size(), 4u);
  EXPECT_NEAR(p[0], 0.7, 1e-15);
  for (int k = 1; k < 4; ++k) EXPECT_NEAR(p[k], 0.1, 1e-15);
}

TEST(MitigateExact, ProbabilitiesFromFidelities) {
  EXPECT_EQ(probs_of(1, std::vector<double>{1, 1, 1, 1}), (std::vector<double>{1, 0, 0, 0}));
  // Losing every Pauli but the identity is the fully depolarizing channel, an even mix of all
  // four. The sums are small and the scale a power of two, so equality is exact.
  EXPECT_EQ(probs_of(1, std::vector<double>{1, 0, 0, 0}), (std::vector<double>{0.25, 0.25, 0.25, 0.25}));
  // Zero qubits leave one entry and a scale of 1, so the value passes through.
  EXPECT_EQ(probs_of(0, std::vector<double>{0.5}), (std::vector<double>{0.5}));
  // The pair: all ones is the identity channel, and X on the first qubit
  // alone (fidelity −1 for the Paulis that anticommute with it) is XI.
  std::vector<double> ones(16, 1.0);
  std::vector<double> identity(16, 0.0);
  identity[0] = 1;
  EXPECT_EQ(probs_of(2, ones), identity);
  std::vector<double> flip(16);
  // Index 4 has digits 1 and 0, which is X on the first qubit and the identity on the second.
  for (std::uint32_t i = 0; i < 16; ++i) flip[i] = anticommute(2, i, 4) ? -1.0 : 1.0;
  std::vector<double> xi(16, 0.0);
  xi[4] = 1;
  EXPECT_EQ(probs_of(2, flip), xi);
  // Inverted fidelities give quasi-probabilities that still sum to one.
  const std::vector<double> inverse = probs_of(1, std::vector<double>{1, 1 / 0.8, 1 / 0.8, 1 / 0.9});
  // For X the sum is (1 + 1.25 − 1.25 − 1.11) / 4, about −0.028, and the identity rises to about
  // 1.153. The total equals the identity's fidelity, which is 1.
  EXPECT_LT(std::min({inverse[1], inverse[2], inverse[3]}), 0.0);
  EXPECT_NEAR(inverse[0] + inverse[1] + inverse[2] + inverse[3], 1.0, 1e-15);
}

TEST(MitigateExact, FidelitiesOfRatesAndTheirProducts) {
  const std::vector<double> rates = {0, 0.01, 0.02, 0.04};
  const Fidelities f = fidelities_of(1, rates);
  // Each entry leaves out its own rate, as a Pauli commutes with itself. The sums are written in
  // index order to match the code's rounding.
  EXPECT_EQ(f, (Fidelities{1,
                           {1, repro::exp(-2 * (0.02 + 0.04)), repro::exp(-2 * (0.01 + 0.04)),
                            repro::exp(-2 * (0.01 + 0.02))}}));
  EXPECT_EQ(fidelities_of(2, std::vector<double>(16, 0.0)), (Fidelities{2, std::vector<double>(16, 1.0)}));
  // On the pair, a rate on IX spares XI and every Pauli that is I or X on
  // the second qubit.
  std::vector<double> ix(16, 0.0);
  ix[1] = 0.5;
  const Fidelities pair = fidelities_of(2, ix);
  // A Pauli that anticommutes with I X has the single rate 0.5 in its sum, giving exp(−2 · 0.5) =
  // exp(−1); the others stay at exactly 1.
  for (std::uint32_t i = 0; i < 16; ++i) EXPECT_EQ(pair.values[i], anticommute(2, i, 1) ? repro::exp(-1.0) : 1.0) << i;
  EXPECT_EQ(mul(Fidelities{1, {1, 0.5, 0.25, 2}}, Fidelities{1, {1, 4, 2, 0.5}}), (Fidelities{1, {1, 2, 0.5, 1}}));
}

TEST(MitigateExact, ChannelTermsKeepTheIdentityAndDropOtherZeros) {
  // Fidelities (1, 1, −1, −1) are the X flip: a zero identity, X with 1.
  const zuverur_noisy::KrausList flip = channel_terms(1, std::vector<double>{1, 1, -1, -1}, {2});
  // Two terms: the identity stays at probability 0, while Y and Z, also 0, are dropped.
  ASSERT_EQ(flip.size(), 2u);
  EXPECT_EQ(flip[0].first, 0.0);
  EXPECT_EQ(flip[0].second, zuverur_noisy::pauli(2, 0));
  EXPECT_EQ(flip[1].first, 1.0);
  EXPECT_EQ(flip[1].second, zuverur_noisy::pauli(2, 1));
  // Two qubits: the high digit acts on the first qubit given.
  std::vector<double> f(16);
  // Index 13 is Z on the first listed qubit and X on the second; with the list {1, 0}, Z lands on
  // qubit 1.
  for (std::uint32_t i = 0; i < 16; ++i) f[i] = anticommute(2, i, 4 * 3 + 1) ? -1.0 : 1.0;
  const zuverur_noisy::KrausList zx = channel_terms(2, f, {1, 0});
  ASSERT_EQ(zx.size(), 2u);
  EXPECT_EQ(zx[0].second, zuverur_noisy::pauli_pair(1, 0, 0));
  // The place in the list is not the Pauli index: after the zeros are dropped, index 13 comes
  // second.
  EXPECT_EQ(zx[1], (std::pair{1.0, zuverur_noisy::pauli_pair(1, 0, 13)}));
}

TEST(MitigateExact, EveryGateIsFollowedByItsTwirledNoise) {
  using qasm::Kind;
  const std::vector<gates::Gate> gates =
      gates_of(3, {{Kind::H, {0}, {}}, {Kind::Cx, {0, 2}, {}}, {Kind::Ccx, {1, 2, 0}, {}}});
  catalog::BuiltinNoise noise{};
  noise.depolarizing_1q = 0.01;
  // The pair channel on the cx is present although depolarizing_2q is zero; it then holds the
  // identity alone.
  const std::vector<Step> steps = steps_of(gates, noise);
  // The Toffoli held whole gets the one-qubit channel on each of its qubits.
  EXPECT_EQ(channel_places(steps), (std::vector<std::vector<std::uint32_t>>{
                                       {}, {0}, {}, {0, 2}, {}, {1}, {2}, {0}}));
  // Index 4 follows the h, its channel, the cx and its channel, so it is the Toffoli's unitary.
  EXPECT_EQ(std::get<Step::Unitary>(steps[4].step).gate, gates[2]);
}

TEST(MitigateExact, WithoutNoiseExactEqualsIdeal) {
  using qasm::Kind;
  const std::vector<gates::Gate> gates = gates_of(
      3, {{Kind::H, {0}, {}}, {Kind::Cx, {0, 1}, {}}, {Kind::Ccx, {0, 1, 2}, {}}, {Kind::Ry, {2}, {0.7}}});
  const std::vector<Step> steps = steps_of(gates, catalog::BuiltinNoise{});
  // With all rates zero, each channel must shrink to one identity term of probability exactly 1,
  // with no rounding residue on other Paulis.
  for (const Step& step : steps) {
    if (const auto* channel = std::get_if<Step::Kraus>(&step.step)) {
      ASSERT_EQ(channel->terms.size(), 1u);
      EXPECT_EQ(channel->terms[0].first, 1.0);
      const std::vector<std::uint32_t>& on = channel->terms[0].second.qubits;
      EXPECT_EQ(channel->terms[0].second,
                on.size() == 2 ? zuverur_noisy::pauli_pair(on[0], on[1], 0) : zuverur_noisy::pauli(on[0], 0));
    }
  }
  const std::vector<catalog::Observable> observables = {
      observable("Z0 Z1", {{0, 'Z'}, {1, 'Z'}}), observable("X0 X1", {{0, 'X'}, {1, 'X'}}),
      observable("Z2", {{2, 'Z'}}), observable("Y0 Y1", {{0, 'Y'}, {1, 'Y'}})};
  const auto ideals = ideal(3, gates, observables);
  const auto exacts = exact(3, steps, observables);
  ASSERT_TRUE(ideals.ok() && exacts.ok());
  ASSERT_EQ(ideals->size(), 4u);
  // The two simulators work independently, so agreement checks qubit order and letter handling on
  // both sides; rounding differs, hence the tolerance.
  for (std::size_t i = 0; i < 4; ++i) EXPECT_NEAR((*exacts)[i], (*ideals)[i], 1e-12) << i;
  // The first three gates make (|000⟩ + |111⟩)/√2, so Z0 Z1 is 1, and the ry on qubit 2 cannot
  // change it.
  EXPECT_NEAR((*ideals)[0], 1.0, 1e-12);
}

TEST(MitigateExact, ExactValuesCarryTheNoise) {
  using qasm::Kind;
  const std::vector<gates::Gate> gates = gates_of(1, {{Kind::X, {0}, {}}});
  catalog::BuiltinNoise noise{};
  noise.depolarizing_1q = 0.03;
  noise.readout = 0.4;  // acts on counts only
  const std::vector<catalog::Observable> z = {observable("Z0", {{0, 'Z'}})};
  const auto noisy = exact(1, steps_of(gates, noise), z);
  ASSERT_TRUE(noisy.ok());
  // X takes Z0 to −1 and the noise shrinks it by 0.96, giving −0.96; the large readout rate leaves
  // no trace.
  EXPECT_NEAR(noisy->at(0), -(1 - 4 * 0.03 / 3), 1e-15);
  // With no gates at all, the refusal can come only from the 33 qubits, and it must arrive as an
  // error result.
  const auto too_many = ideal(33, {}, z);
  ASSERT_FALSE(too_many.ok());
}

TEST(MitigateExact, StreamsAndTheShotEstimate) {
  splitmix::SplitMix64 first = stream(1, 1);
  // Spells out the starting state, since any change to the salt, the increment or the way they
  // combine would alter every seeded result.
  EXPECT_EQ(first.state(), (1 * 0x9E3779B97F4A7C15ULL) ^ (1 ^ 0x6D171647A7E30001ULL));
  EXPECT_EQ(first.next(), 0xbbc3b5d73d940c5fULL);
  // Four of the stream's first ten uniforms fall below one half.
  splitmix::SplitMix64 again = stream(1, 1);
  // Four draws below one half in ten give 2 · 0.4 − 1 = −0.2.
  EXPECT_EQ(shot_estimate(0.0, 10, again), 2.0 * 4 / 10 - 1);
  EXPECT_DOUBLE_EQ(2.0 * 4 / 10 - 1, -0.2);
  // Certain values stay certain; values beyond ±1 are clamped.
  splitmix::SplitMix64 other = stream(7, 3);
  // One generator serves three calls in a row; a certain outcome must not depend on where the
  // stream stands.
  EXPECT_EQ(shot_estimate(1.0, 100, other), 1.0);
  EXPECT_EQ(shot_estimate(-1.5, 100, other), -1.0);
  EXPECT_EQ(shot_estimate(2.0, 100, other), 1.0);
  EXPECT_EQ(shot_stderr(0.6, 16), std::sqrt(0.64 / 16));
  EXPECT_EQ(shot_stderr(1.0, 16), 0.0);
  // An estimate beyond ±1 gives zero and not NaN.
  EXPECT_EQ(shot_stderr(-1.2, 16), 0.0);
  // Streams differ by number and by seed.
  EXPECT_NE(stream(1, 2).next(), stream(1, 1).next());
  EXPECT_NE(stream(2, 1).next(), stream(1, 1).next());
}

TEST(MitigateExact, RowsScaleByTheCoefficient) {
  const nlohmann::ordered_json out = row(0.5, 0.1, 0.75, 0.2, 1.0, observable("-2 Z0", {{0, 'Z'}}, -2.0));
  // Compares the whole text, which also fixes the order of the keys. The coefficient −2 flips the
  // sign of the values, but the standard errors 0.1 and 0.2 become 0.2 and 0.4.
  EXPECT_EQ(out.dump(),
            R"({"observable":"-2 Z0","coef":-2.0,"raw":-1.0,"raw_stderr":0.2,"mitigated":-1.5,"stderr":0.4,)"
            R"("ideal":-2.0})");
  const nlohmann::ordered_json broken =
      row(std::nan(""), 0.1, INFINITY, 0.2, 1.0, observable("Z0", {{0, 'Z'}}));
  // NaN and infinity each become null in their own field, while a finite value in the same row
  // stays a number.
  EXPECT_TRUE(broken.at("raw").is_null());
  EXPECT_TRUE(broken.at("mitigated").is_null());
  EXPECT_EQ(broken.at("ideal"), 1.0);
}

}  // namespace
}  // namespace kiv_zuverur::engine::mitigate
