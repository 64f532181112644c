#include "zuverur_noisy/zuverur_noisy.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "zuverur_noisy/builtin_noise.hpp"
#include "numeric/noisy_gates.test.hpp"

namespace kiv_zuverur::zuverur_noisy {
namespace {

using gates::Gate;
using linalg::C;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

using noisy_testing::ccx;
using noisy_testing::cx;
using noisy_testing::h;
using noisy_testing::rx;

Gate s(std::uint32_t q) { return gates::one(q, {C{1, 0}, C{0, 0}, C{0, 0}, C{0, 1}}); }

DensityMatrix evolved(const std::vector<Gate>& gates, std::uint32_t n, const BuiltinNoise& noise = {}) {
  auto rho = DensityMatrix::evolve(gates, n, noise);
  if (!rho) ADD_FAILURE() << rho.error().debug();
  return std::move(rho).value();
}

double z_of(const DensityMatrix& rho, std::uint32_t q) { return rho.expectation(PauliTerm{1.0, {{q, 'Z'}}}); }

TEST(Noisy, MoreThanSixteenQubitsIsTooLargeBeforeAnything) {
  // A gate outside the register would be BadGate, so TooLarge comes first.
  EXPECT_EQ(DensityMatrix::evolve({h(40)}, 17, BuiltinNoise{}).error(), SvError::too_large());
  EXPECT_EQ(DensityMatrix::evolve_steps(17, {}).error(), SvError::too_large());
}

TEST(Noisy, ProbabilitiesWithAndWithoutReadout) {
  const DensityMatrix none = evolved({}, 2);
  EXPECT_EQ(none.probabilities(0.0), (std::vector<double>{1.0, 0.0, 0.0, 0.0}));
  const std::vector<double> flipped = none.probabilities(0.1);
  const std::vector<double> want = {0.81, 0.09, 0.09, 0.01};
  for (std::size_t i = 0; i < 4; ++i) EXPECT_NEAR(flipped[i], want[i], 1e-15) << i;
  // Qubit 0 is the most significant bit.
  const DensityMatrix x = evolved({pauli(0, 1)}, 2);
  EXPECT_EQ(x.probabilities(0.0), (std::vector<double>{0.0, 0.0, 1.0, 0.0}));
  // A readout probability that is not above zero leaves the diagonal alone.
  const DensityMatrix mixed = evolved({rx(0, 0.7), rx(1, 1.9)}, 2);
  const std::vector<double> diagonal = mixed.probabilities(0.0);
  for (double pr : {-0.5, kNaN}) EXPECT_EQ(mixed.probabilities(pr), diagonal) << pr;
  // Nothing at all: one outcome, and a term without letters is its coefficient.
  const DensityMatrix empty = evolved({}, 0);
  EXPECT_EQ(empty.probabilities(0.3), std::vector<double>{1.0});
  EXPECT_EQ(empty.expectation(PauliTerm{2.5, {}}), 2.5);
}

TEST(Noisy, BuiltInChannelsGiveTheirKnownValues) {
  struct Case {
    const char* name;
    BuiltinNoise noise;
    double z;  // ⟨Z⟩ after X on |0⟩
  };
  const Case cases[] = {
      {"depolarizing", {.depolarizing_1q = 0.3}, -(1.0 - 4.0 * 0.3 / 3.0)},
      {"damping", {.amplitude_damping = 0.25}, -0.5},
      {"dephasing does not touch Z", {.dephasing = 0.4}, -1.0},
      {"two-qubit depolarizing skips one-qubit gates", {.depolarizing_2q = 0.5}, -1.0},
  };
  for (const Case& c : cases) {
    EXPECT_NEAR(z_of(evolved({pauli(0, 1)}, 1, c.noise), 0), c.z, 1e-12) << c.name;
  }
  // Dephasing shrinks the coherence of |+⟩ by 1 − 2p.
  EXPECT_NEAR(evolved({h(0)}, 1, {.dephasing = 0.1}).expectation(PauliTerm{1.0, {{0, 'X'}}}), 0.8, 1e-12);
  // Two-qubit depolarizing on a Bell pair: ⟨ZZ⟩ = 1 − 16p/15.
  const DensityMatrix bell = evolved({h(0), cx(0, 1)}, 2, {.depolarizing_2q = 0.15});
  EXPECT_NEAR(bell.expectation(PauliTerm{1.0, {{0, 'Z'}, {1, 'Z'}}}), 1.0 - 16.0 * 0.15 / 15.0, 1e-12);
}

TEST(Noisy, WithoutNoiseTheStateIsThePureOne) {
  const std::vector<Gate> gates = {h(0), rx(1, 0.9), cx(0, 2), s(2), ccx(0, 1, 2), rx(2, 2.1)};
  const DensityMatrix rho = evolved(gates, 3);
  auto psi = zuverur_sv::StateVector::zero(3).value();
  for (const Gate& g : gates) ASSERT_TRUE(psi.apply(g).ok());
  for (std::uint64_t r = 0; r < 8; ++r) {
    for (std::uint64_t c = 0; c < 8; ++c) {
      // ψ[r] · conj(ψ[c])
      const double re = psi.re[r] * psi.re[c] + psi.im[r] * psi.im[c];
      const double im = psi.im[r] * psi.re[c] - psi.re[r] * psi.im[c];
      EXPECT_NEAR(rho.state.re[r * 8 + c], re, 1e-12) << r << "," << c;
      EXPECT_NEAR(rho.state.im[r * 8 + c], im, 1e-12) << r << "," << c;
    }
  }
}

TEST(Noisy, ChannelsFollowOnlyTheGatesTheyBelongTo) {
  // One-qubit depolarizing never follows a two-qubit gate, nor two-qubit
  // depolarizing a three-qubit one: the states are the noiseless ones, bit for bit.
  const DensityMatrix p1_only = evolved({cx(0, 1)}, 2, {.depolarizing_1q = 0.2});
  EXPECT_EQ(p1_only.state.re, evolved({cx(0, 1)}, 2).state.re);
  const DensityMatrix p2_only = evolved({ccx(0, 1, 2)}, 3, {.depolarizing_2q = 0.2});
  EXPECT_EQ(p2_only.state.re, evolved({ccx(0, 1, 2)}, 3).state.re);
  // A gate with no qubits gets no channel; the run refuses its copy.
  EXPECT_EQ(DensityMatrix::evolve({pauli(0, 1), Gate{}}, 1, BuiltinNoise{}).error(), SvError::bad_gate(2));
  EXPECT_EQ(DensityMatrix::evolve({pauli(0, 1), Gate{}}, 1, {.depolarizing_1q = 0.1}).error(),
            SvError::bad_gate(3));
  // A gate outside the register is named by its place in the program.
  EXPECT_EQ(DensityMatrix::evolve({h(0), h(2)}, 2, {.dephasing = 0.1}).error(), SvError::bad_gate(1));
}

TEST(Noisy, TheModelAndItsWrittenOutStepsAgreeBitForBit) {
  // evolve places the channels itself; the same channels written as steps
  // in the same order must give the same bits.
  const BuiltinNoise noise{.depolarizing_1q = 0.03, .depolarizing_2q = 0.07, .amplitude_damping = 0.11,
                           .dephasing = 0.05};
  const std::vector<Gate> gates = {h(0), rx(1, 0.4), cx(0, 1), s(1), ccx(1, 0, 2)};
  std::vector<Step> steps;
  for (const Gate& g : gates) {
    steps.push_back(Step{Step::Unitary{g}});
    const bool pair = g.qubits.size() == 2;
    if (pair) {
      steps.push_back(Step{Step::Kraus{kraus_list({Channel::Depolarizing2q{g.qubits[0], g.qubits[1], 0.07}})}});
    }
    for (std::uint32_t q : g.qubits) {
      if (!pair) steps.push_back(Step{Step::Kraus{kraus_list({Channel::Depolarizing1q{q, 0.03}})}});
      steps.push_back(Step{Step::Kraus{kraus_list({Channel::Dephasing{q, 0.05}})}});
      steps.push_back(Step{Step::Kraus{kraus_list({Channel::AmplitudeDamping{q, 0.11}})}});
    }
  }
  const DensityMatrix model = evolved(gates, 3, noise);
  const DensityMatrix written = DensityMatrix::evolve_steps(3, steps).value();
  EXPECT_EQ(model.state.re, written.state.re);
  EXPECT_EQ(model.state.im, written.state.im);
  // A channel keeps the trace.
  double trace = 0.0;
  for (double p : model.probabilities(0.0)) trace += p;
  EXPECT_NEAR(trace, 1.0, 1e-12);
}

TEST(Noisy, BadChannelStepsAreNamedByTheirIndex) {
  const Step gate{Step::Unitary{h(0)}};
  Step crossed{Step::Kraus{{{1.0, two_qubit(pauli(0, 0), pauli(1, 0))}, {1.0, two_qubit(pauli(1, 0), pauli(0, 0))}}}};
  Step empty{Step::Kraus{}};
  Step infinite{Step::Kraus{{{kInf, pauli(0, 0)}}}};
  Step outside{Step::Kraus{{{1.0, pauli(2, 0)}}}};
  Step short_matrix{Step::Kraus{{{1.0, Gate{{0, 1}, std::vector<C>(4)}}}}};
  for (const Step& bad : {crossed, empty, infinite, outside, short_matrix}) {
    EXPECT_EQ(DensityMatrix::evolve_steps(2, {gate, gate, bad}).error(), SvError::bad_gate(2));
  }
  // The run's own refusal counts places in the doubled list: two per gate.
  EXPECT_EQ(DensityMatrix::evolve_steps(2, {gate, Step{Step::Unitary{Gate{{0, 0}, std::vector<C>(16)}}}}).error(),
            SvError::bad_gate(2));
}

TEST(Noisy, PauliConstructors) {
  const Gate identity = gates::one(5, {C{1, 0}, C{0, 0}, C{0, 0}, C{1, 0}});
  for (std::uint8_t code : {0, 4, 255}) EXPECT_EQ(pauli(5, code), identity) << int(code);
  EXPECT_EQ(pauli(1, 2).matrix, (std::vector<C>{{0, 0}, {0, -1}, {0, 1}, {0, 0}}));
  // Code 6 is X on a and Y on b; A ⊗ B puts a's index above b's.
  const Gate xy = pauli_pair(3, 1, 6);
  EXPECT_EQ(xy.qubits, (std::vector<std::uint32_t>{3, 1}));
  std::vector<C> want(16);
  want[0 * 4 + 3] = C{0, -1};
  want[1 * 4 + 2] = C{0, 1};
  want[2 * 4 + 1] = C{0, -1};
  want[3 * 4 + 0] = C{0, 1};
  EXPECT_EQ(xy.matrix, want);
  const auto [k0, k1] = damping_kraus(2, 0.75);
  EXPECT_EQ(k0.qubits, std::vector<std::uint32_t>{2});
  EXPECT_EQ(k0.matrix, (std::vector<C>{{1, 0}, {0, 0}, {0, 0}, {0.5, 0}}));
  EXPECT_EQ(k1.matrix, (std::vector<C>{{0, 0}, {std::sqrt(0.75), 0}, {0, 0}, {0, 0}}));
  // The bra copy: qubits moved, imaginary parts negated, a real zero turned to −0.0.
  const Gate bra = conj(s(1), 3);
  EXPECT_EQ(bra.qubits, std::vector<std::uint32_t>{4});
  EXPECT_EQ(bra.matrix[3].im, -1.0);
  EXPECT_TRUE(std::signbit(bra.matrix[0].im));
}

TEST(Noisy, SuperoperatorOfOneOperatorIsItsKetAndBraProduct) {
  // For a single weighted operator, S = w · K ⊗ conj(K) on (q, q + n).
  const Gate k = rx(0, 0.8);
  const Gate sop = superoperator(2, {{0.5, k}});
  EXPECT_EQ(sop.qubits, (std::vector<std::uint32_t>{0, 2}));
  for (std::size_t i = 0; i < 2; ++i) {
    for (std::size_t j = 0; j < 2; ++j) {
      for (std::size_t c = 0; c < 2; ++c) {
        for (std::size_t l = 0; l < 2; ++l) {
          const C want = k.matrix[i * 2 + c] * linalg::conj(k.matrix[j * 2 + l]);
          const C got = sop.matrix[(i * 2 + j) * 4 + c * 2 + l];
          EXPECT_NEAR(got.re, 0.5 * want.re, 1e-15);
          EXPECT_NEAR(got.im, 0.5 * want.im, 1e-15);
        }
      }
    }
  }
  // A NaN entry is carried, not skipped as a zero.
  const Gate nan = gates::one(0, {C{kNaN, 0}, C{0, 0}, C{0, 0}, C{1, 0}});
  EXPECT_TRUE(std::isnan(superoperator(1, {{1.0, nan}}).matrix[0].re));
}

TEST(Noisy, ExpectationLetters) {
  // S·H|0⟩ is the +1 eigenstate of Y; H|0⟩ that of X.
  const DensityMatrix y = evolved({h(1), s(1)}, 2);
  EXPECT_NEAR(y.expectation(PauliTerm{1.0, {{1, 'Y'}}}), 1.0, 1e-12);
  EXPECT_NEAR(y.expectation(PauliTerm{-3.0, {{1, 'Y'}, {0, 'Z'}}}), -3.0, 1e-12);
  const DensityMatrix plus = evolved({h(0)}, 1);
  const double x = plus.expectation(PauliTerm{1.0, {{0, 'X'}}});
  EXPECT_NEAR(x, 1.0, 1e-12);
  // The same letter twice is the letter once; unknown letters are the identity.
  EXPECT_EQ(plus.expectation(PauliTerm{1.0, {{0, 'X'}, {0, 'X'}}}), x);
  EXPECT_EQ(plus.expectation(PauliTerm{1.0, {{0, 'X'}, {0, 'I'}, {0, 'x'}}}), x);
  // A zero comes back positive.
  EXPECT_FALSE(std::signbit(plus.expectation(PauliTerm{-1.0, {{0, 'Z'}}})));
}

}  // namespace
}  // namespace kiv_zuverur::zuverur_noisy
