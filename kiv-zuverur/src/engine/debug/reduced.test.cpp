/*
 * Checks the probe's numeric helpers directly, without a debugger or a program. States are written
 * out amplitude by amplitude with `pure_of`, and `rho_of` turns one into a density matrix so that
 * the pure and mixed routes can be compared on the same state. Where the exact text matters, as
 * with signed zeros and member order, the JSON is compared as a string; computed values mostly get
 * a small tolerance. The last test covers the index and entropy helpers on which the others rest.
 */
#include "engine/debug/reduced.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "engine/debug/arith.hpp"
#include "engine/debug/state.hpp"

namespace kiv_zuverur::engine::debug {
namespace {

// The double nearest to 1/√2. Its square is not exactly one half, hence the tolerances on the
// values derived from it.
constexpr double kHalfRoot = 0.7071067811865476;

// The listed amplitudes overwrite the vector from index 0, and later entries stay as `zero` made
// them. Nothing is normalised, and the list may hold at most 2^n entries.
zuverur_sv::StateVector pure_of(std::uint32_t n, const std::vector<linalg::C>& amplitudes) {
  auto psi = zuverur_sv::StateVector::zero(n).value();
  for (std::size_t i = 0; i < amplitudes.size(); ++i) {
    psi.re[i] = amplitudes[i].re;
    psi.im[i] = amplitudes[i].im;
  }
  return psi;
}

// |ψ⟩⟨ψ| as the debugger's density matrix.
Rho rho_of(const zuverur_sv::StateVector& psi) {
  const std::uint32_t n = psi.n_qubits;
  // The matrix is kept as a vector over 2n qubits. Its initial contents do not matter, since the
  // loops below write every entry.
  Rho rho{zuverur_sv::StateVector::zero(2 * n).value(), n};
  const std::uint64_t side = psi.re.size();
  for (std::uint64_t r = 0; r < side; ++r) {
    for (std::uint64_t c = 0; c < side; ++c) {
      // Entry (r, c) is ψ[r] times the conjugate of ψ[c], with the row in the high half of the
      // index, the layout that `reduced_rho` reads.
      rho.vector.re[r * side + c] = psi.re[r] * psi.re[c] + psi.im[r] * psi.im[c];
      rho.vector.im[r * side + c] = psi.im[r] * psi.re[c] - psi.re[r] * psi.im[c];
    }
  }
  return rho;
}

const zuverur_sv::StateVector kBell = pure_of(2, {{kHalfRoot, 0}, {}, {}, {kHalfRoot, 0}});

TEST(DebugReduced, OneQubitInStateOne) {
  const auto psi = pure_of(1, {{}, {1, 0}});
  const std::vector<std::uint32_t> q0 = {0};
  const auto reduced = reduced_pure(psi, q0);
  EXPECT_EQ(reduced, (std::vector<linalg::C>{{0, 0}, {0, 0}, {0, 0}, {1, 0}}));
  EXPECT_EQ(bloch_json(0, reduced).dump(),
            R"({"qubit":0,"x":0.0,"y":0.0,"z":-1.0,"length":1.0,"purity":1.0,"p1":1.0})");
  EXPECT_EQ(amplitudes(psi, 64).first.dump(), R"([{"bits":"1","re":1.0,"im":0.0,"p":1.0,"phase":0.0}])");
  // Negative zeros in the matrix never reach the vector.
  const std::vector<linalg::C> signed_zeros = {{-0.0, 0}, {-0.0, 0.0}, {-0.0, -0.0}, {0.0, 0}};
  // Here z = -0 - 0 and x = -0 + -0 are both negative zeros before +0.0 is added. Comparing the
  // text catches a lost sign fix, since -0.0 == 0.0 holds for doubles.
  EXPECT_EQ(bloch_json(3, signed_zeros).dump(),
            R"({"qubit":3,"x":0.0,"y":0.0,"z":0.0,"length":0.0,"purity":0.0,"p1":0.0})");
}

TEST(DebugReduced, TheBellState) {
  const std::vector<std::uint32_t> q0 = {0};
  const auto reduced = reduced_pure(kBell, q0);
  EXPECT_NEAR(reduced[0].re, 0.5, 1e-15);
  EXPECT_NEAR(reduced[3].re, 0.5, 1e-15);
  // This sum pairs amplitudes 0 with 2 and 1 with 3. One of each pair is zero, so the result is
  // exactly 0 and needs no tolerance.
  EXPECT_EQ(reduced[1].re, 0.0);
  const Json json = reduced_json(q0, reduced);
  EXPECT_NEAR(json["purity"].get<double>(), 0.5, 1e-15);
  EXPECT_NEAR(json["entropy_bits"].get<double>(), 1.0, 1e-12);
  EXPECT_EQ(json["matrix"].size(), 2u);
  EXPECT_EQ(bloch_json(0, reduced)["length"].get<double>(), 0.0);

  const auto [listed, count] = amplitudes(kBell, 64);
  EXPECT_EQ(count, 2u);
  EXPECT_EQ(listed[0]["bits"], "00");
  EXPECT_EQ(listed[1]["bits"], "11");

  const Json pure = entanglement_pure(kBell, cut_of(std::nullopt, 2));
  EXPECT_EQ(pure["cut"], Json::array({0}));
  EXPECT_EQ(pure["schmidt_rank"], 2);
  EXPECT_NEAR(pure["entropy_bits"].get<double>(), 1.0, 1e-12);

  const Json mixed = entanglement_rho(rho_of(kBell), cut_of(std::nullopt, 2));
  // The same Bell pair through the mixed route: one bit of logarithmic negativity, matching the
  // one bit of entropy found above.
  EXPECT_NEAR(mixed["log_negativity"].get<double>(), 1.0, 1e-12);
  EXPECT_EQ(reduced_rho(rho_of(kBell), q0).size(), 4u);
  EXPECT_NEAR(reduced_rho(rho_of(kBell), q0)[3].re, 0.5, 1e-15);

  // A product: no entanglement, written as a positive zero.
  const auto product = pure_of(2, {{kHalfRoot, 0}, {}, {kHalfRoot, 0}, {}});
  // The state is |+⟩ on qubit 0 and |0⟩ on qubit 1. The text "0.0" rules out both a leftover of
  // rounding and a negative zero.
  const Json none = entanglement_rho(rho_of(product), cut_of(std::vector<std::uint32_t>{1}, 2));
  EXPECT_EQ(none["log_negativity"].dump(), "0.0");
  EXPECT_EQ(entanglement_pure(product, cut_of(std::nullopt, 2))["schmidt_rank"], 1);
}

TEST(DebugReduced, TheListedOrderOfQubitsDefinesTheReducedBasis) {
  // Four unequal complex amplitudes, so that no two entries agree by symmetry. Their squares add
  // up to 0.9969, which means the division by the trace takes part too.
  const auto psi = pure_of(2, {{0.1, 0.2}, {0.3, -0.1}, {-0.5, 0.4}, {0.2, 0.63}});
  const std::vector<std::uint32_t> forward = {0, 1}, backward = {1, 0};
  const auto a = reduced_pure(psi, forward);
  const auto b = reduced_pure(psi, backward);
  // Listing the qubits in reverse swaps the two bits of a reduced index: 01 and 10 change places,
  // 00 and 11 stay.
  const std::size_t swapped[] = {0, 2, 1, 3};
  for (std::size_t i = 0; i < 4; ++i) {
    for (std::size_t j = 0; j < 4; ++j) EXPECT_EQ(b[i * 4 + j], a[swapped[i] * 4 + swapped[j]]) << i << "," << j;
  }
  EXPECT_EQ(reduced_json(backward, b)["qubits"], Json::array({1, 0}));
  // A zero vector's matrix stays as summed.
  const auto zero = pure_of(2, {{0, 0}});
  // The trace is 0 here, so a division would have filled the matrix with NaNs.
  const auto empty = reduced_pure(zero, forward);
  for (const linalg::C& c : empty) EXPECT_FALSE(std::isnan(c.re));
}

TEST(DebugReduced, PhasesAndProbabilities) {
  // The second amplitude has p = 1e-26: above 0, so it is counted, but below 1e-24, so its phase
  // is written as 0. Its negative sign would otherwise give 1, as it does for the first.
  const auto psi = pure_of(2, {{-1, 0}, {-1e-13, 0}, {}, {}});
  const auto [listed, count] = amplitudes(psi, 64);
  ASSERT_EQ(count, 2u);
  EXPECT_EQ(listed[0]["phase"], 1.0);
  EXPECT_EQ(listed[1]["phase"], 0.0);

  // None of these passes: 1e-12 is the threshold itself and not above it, and a NaN fails every
  // comparison.
  const std::vector<double> faint = {1e-12, 0.0, std::nan(""), 1e-13};
  EXPECT_EQ(probabilities(faint, 2, 64), (std::pair<Json, std::uint64_t>{Json::array(), 0}));
  const std::vector<double> p = {0.25, 0.5, 0.0, 0.25};
  const auto [top, kept] = probabilities(p, 2, 1);
  // Index 1 of two qubits means qubit 1 is set, and the highest-numbered qubit is written first,
  // hence "10". The count below stays 3 although only one entry was asked for.
  EXPECT_EQ(top.dump(), R"([{"bits":"10","p":0.5}])");
  EXPECT_EQ(kept, 3u);
  // Indices 0 and 3 tie at 0.25 behind the leader, and the lower index takes second place.
  EXPECT_EQ(probabilities(p, 2, 3).first[1]["bits"], "00");
}

TEST(DebugReduced, CutsAreCheckedOrChosen) {
  using Cut = std::optional<std::vector<std::uint32_t>>;
  const std::string some = "a cut is some of the program's ";
  const std::string limit = "the entanglement across a cut is computed here when one side has at most 6 qubits";
  // An empty message means the cut is accepted and `chosen` is the expected value, which may
  // itself be none. Otherwise the cut must be refused with exactly this message.
  struct Case {
    Cut cut;
    std::uint32_t n;
    Cut chosen;
    std::string message;
  };
  // The defaults for 13 and 14 qubits stand on either side of the limit: 6 against 7 passes, 7
  // against 7 does not. {3, 0} must come back unsorted, and {0} of 16 shows that a large program
  // is fine while one side is small.
  const Case cases[] = {
      {std::nullopt, 1, std::nullopt, ""},
      {std::nullopt, 5, std::vector<std::uint32_t>{0, 1}, ""},
      {std::nullopt, 13, std::vector<std::uint32_t>{0, 1, 2, 3, 4, 5}, ""},
      {std::nullopt, 14, std::nullopt, limit},
      {std::vector<std::uint32_t>{3, 0}, 4, std::vector<std::uint32_t>{3, 0}, ""},
      {std::vector<std::uint32_t>{2, 2}, 4, std::nullopt, "a cut names each qubit once"},
      {std::vector<std::uint32_t>{0, 1, 2}, 3, std::nullopt, some + "3 qubits, not none and not all"},
      {std::vector<std::uint32_t>{}, 3, std::nullopt, some + "3 qubits, not none and not all"},
      {std::vector<std::uint32_t>{2, 4}, 4, std::nullopt, some + "4 qubits, not none and not all"},
      {std::vector<std::uint32_t>{0}, 16, std::vector<std::uint32_t>{0}, ""},
  };
  for (const Case& c : cases) {
    const auto got = cut_of(c.cut, c.n);
    if (c.message.empty()) {
      ASSERT_TRUE(got.ok()) << got.error().message;
      EXPECT_EQ(*got, c.chosen) << c.n;
    } else {
      ASSERT_FALSE(got.ok()) << c.n;
      EXPECT_EQ(got.error().message, c.message);
    }
  }
  // A refused cut is a note; no cut is null.
  EXPECT_EQ(entanglement_pure(kBell, cut_of(std::vector<std::uint32_t>{2, 2}, 4)).dump(),
            R"({"note":"a cut names each qubit once"})");
  // A single qubit has no default cut, which is a success without a value and so gives null, not a
  // note.
  EXPECT_TRUE(entanglement_pure(pure_of(1, {{1, 0}}), cut_of(std::nullopt, 1)).is_null());
  // Past six qubits the density matrix's negativity is not computed.
  const Rho seven{zuverur_sv::StateVector::zero(14).value(), 7};
  // The default cut {0, 1, 2} is accepted, so the note comes from the limit on the whole matrix
  // and not from `cut_of`.
  const Json noted = entanglement_rho(seven, cut_of(std::nullopt, 7));
  EXPECT_FALSE(noted.contains("log_negativity"));
  EXPECT_EQ(noted["note"], "the negativity of a mixed state takes its whole eigenproblem, computed here to 6 qubits");
}

TEST(DebugReduced, ArithmeticHelpers) {
  // 6 is binary 110, so qubits 0 and 1 are set and qubit 2 is clear. Written from qubit 2 down to
  // qubit 0 this reads "011".
  EXPECT_EQ(bits_of(6, 3), "011");
  EXPECT_EQ(bits_of(6, 0), "");
  EXPECT_EQ(bits_of(1, 66), "1" + std::string(63, '0') + "10");
  const std::vector<double> halves = {0.5, 0.5}, one = {1.0}, none = {};
  EXPECT_EQ(entropy(halves), 1.0);
  EXPECT_EQ(entropy(one), 0.0);
  // An equality test cannot tell -0.0 from 0.0, so the sign bit is checked separately. A negated
  // sum of p·log p would give -0.0 for a single certain outcome.
  EXPECT_FALSE(std::signbit(entropy(one)));
  EXPECT_EQ(entropy(none), 0.0);
  EXPECT_FALSE(std::signbit(entropy(none)));
  using Tables = std::vector<std::vector<std::uint64_t>>;
  const std::vector<std::uint32_t> q1 = {1}, q0 = {0}, both = {1, 0}, neither = {};
  EXPECT_EQ(split(2, q1), (Tables{{0, 2}, {1, 3}}));
  EXPECT_EQ(split(2, q0), (Tables{{0, 1}, {2, 3}}));
  // Qubit 1 is listed first and is the high bit of the table number, so table 1 means qubit 1 = 0
  // and qubit 0 = 1, which is full index 2.
  EXPECT_EQ(split(2, both), (Tables{{0}, {2}, {1}, {3}}));
  // With no qubit chosen there is a single table of all indices, so summing over it would trace
  // out the whole system.
  EXPECT_EQ(split(2, neither), (Tables{{0, 1, 2, 3}}));
}

}  // namespace
}  // namespace kiv_zuverur::engine::debug
