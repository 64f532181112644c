#include "zuverur_qec/decoders.hpp"

#include <gtest/gtest.h>

#include <random>

#include "zuverur_ldpc/zuverur_ldpc.hpp"

namespace kiv_zuverur::zuverur_qec {
namespace {

std::vector<std::uint8_t> flips_at(std::size_t n, std::initializer_list<std::size_t> qubits) {
  std::vector<std::uint8_t> flips(n, 0);
  for (std::size_t q : qubits) flips[q] = 1;
  return flips;
}

// The residual of an error and its correction: whether it reproduces the
// syndrome and leaves the logical state alone.
void expect_corrects(const CssCode& code, const std::vector<std::uint8_t>& error,
                     const std::vector<std::uint8_t>& correction) {
  ASSERT_EQ(correction.size(), code.n);
  std::vector<std::size_t> residual;
  for (std::size_t q = 0; q < code.n; ++q) {
    if ((error[q] ^ correction[q]) != 0) residual.push_back(q);
  }
  EXPECT_EQ(syndrome_of(code.checks, correction), syndrome_of(code.checks, error));
  EXPECT_TRUE(code.stab_basis.contains(residual));
}

TEST(UnionFind, ZeroSyndromeGivesNoCorrection) {
  for (const CssCode& code : {CssCode::surface(5), CssCode::toric(4)}) {
    const std::vector<std::uint8_t> zero(code.checks.size(), 0);
    EXPECT_EQ(union_find_correct(code, zero), std::vector<std::uint8_t>(code.n, 0));
  }
}

TEST(UnionFind, SurfaceThreeCases) {
  const CssCode code = CssCode::surface(3);
  // X on qubit 4 violates checks 0 and 1 and is corrected exactly.
  EXPECT_EQ(union_find_correct(code, std::vector<std::uint8_t>{1, 1, 0, 0}), flips_at(9, {4}));
  // Check 2 ({3, 6}) alone: qubit 6 is in no other check, so the cluster
  // reaches the boundary through it.
  EXPECT_EQ(union_find_correct(code, std::vector<std::uint8_t>{0, 0, 1, 0}), flips_at(9, {6}));
}

TEST(UnionFind, SyndromeLengthsAndBytes) {
  const CssCode code = CssCode::surface(3);
  // Bytes past the checks are ignored; a short syndrome leaves the rest satisfied.
  EXPECT_EQ(union_find_correct(code, std::vector<std::uint8_t>{1, 1, 0, 0, 1, 1}), flips_at(9, {4}));
  EXPECT_EQ(union_find_correct(code, std::vector<std::uint8_t>{0, 0, 1}), flips_at(9, {6}));
  // Only a byte of exactly 1 is a violated check.
  EXPECT_EQ(union_find_correct(code, std::vector<std::uint8_t>{3, 2, 0, 0}), flips_at(9, {}));
}

TEST(UnionFind, QubitsInThreeChecksGiveNone) {
  const zuverur_ldpc::BbCode gross{12, 6, 3, 1, 2, 3, 1, 2};
  const CssCode code = CssCode::from_families("bb", 144, gross.hz(), gross.hx());
  EXPECT_FALSE(union_find_correct(code, std::vector<std::uint8_t>(72, 0)).has_value());
}

// Single and double flips on the surface and toric codes: every one of
// weight below half the distance is corrected up to a stabilizer.
TEST(UnionFind, CorrectsLowWeightErrors) {
  for (const CssCode& code : {CssCode::surface(5), CssCode::toric(5)}) {
    for (std::size_t a = 0; a < code.n; ++a) {
      for (std::size_t b = a; b < code.n; ++b) {
        std::vector<std::uint8_t> error(code.n, 0);
        error[a] ^= 1;
        error[b] ^= 1;
        const auto correction = union_find_correct(code, syndrome_of(code.checks, error));
        ASSERT_TRUE(correction.has_value());
        expect_corrects(code, error, *correction);
      }
    }
  }
}

TEST(RelayBp, ZeroSyndromeConvergesAtOnce) {
  const CssCode code = CssCode::surface(5);
  const Tanner graph = Tanner::of(code);
  const RelayBpResult result = relay_bp_correct(code, std::vector<std::uint8_t>(code.checks.size(), 0), 9);
  EXPECT_EQ(result.correction, std::vector<std::uint8_t>(code.n, 0));
  EXPECT_TRUE(result.converged);
  EXPECT_EQ(result.legs, 1U);
  EXPECT_EQ(result.iterations, 1U);
  EXPECT_EQ(result.messages, 2 * graph.edges);
}

TEST(RelayBp, TannerGraphOrder) {
  const CssCode code = CssCode::create("t", 4, {{2, 0}, {}, {0, 3, 1}}, {});
  const Tanner graph = Tanner::of(code);
  EXPECT_EQ(graph.edge_qubit, (std::vector<std::uint32_t>{2, 0, 0, 3, 1}));
  EXPECT_EQ(graph.check_edges,
            (std::vector<std::pair<std::uint32_t, std::uint32_t>>{{0, 2}, {2, 2}, {2, 5}}));
  EXPECT_EQ(graph.qubit_edges, (std::vector<std::vector<std::uint32_t>>{{1, 2}, {4}, {0}, {3}}));
  EXPECT_EQ(graph.edges, 5U);
}

// One iteration by hand on the checks {0, 1} (violated) and {1, 2}, every
// message starting at 5000. Each check's min1 and min2 are 5000, so every
// check message has magnitude 7·5000/8 = 4375: negative on check 0 (its
// syndrome bit), positive on check 1. Qubit 0 then totals 4096 - 4375 < 0
// and flips, qubit 1 totals 4096 and qubit 2 4096 + 4375: both checks are
// satisfied after one iteration.
TEST(RelayBp, OneIterationByHand) {
  const CssCode code = CssCode::create("h", 3, {{0, 1}, {1, 2}}, {});
  const Tanner graph = Tanner::of(code);
  const std::vector<std::uint8_t> syndrome{1, 0};
  struct Case {
    std::int64_t gamma;
    std::vector<std::int64_t> to_checks;
  };
  // Extrinsic values: 4096, 8471, -279, 4096; with γ = 2048 each message
  // becomes floor((5000 + extrinsic) / 2).
  for (const Case& c : {Case{0, {4096, 8471, -279, 4096}}, Case{2048, {4548, 6735, 2360, 4548}}}) {
    std::vector<std::int64_t> q(4, 5000), r(4, 0), memory(3, c.gamma);
    const BpLegResult leg = bp_leg(graph, syndrome, memory, q, r);
    EXPECT_TRUE(leg.converged);
    EXPECT_EQ(leg.iterations, 1U);
    EXPECT_EQ(leg.messages, 8U);
    EXPECT_EQ(leg.correction, flips_at(3, {0}));
    EXPECT_EQ(r, (std::vector<std::int64_t>{-4375, -4375, 4375, 4375}));
    EXPECT_EQ(q, c.to_checks) << c.gamma;
  }
}

// A qubit in one check has extrinsic 4096, so after one converging
// iteration each message is floor((q·γ + 4096·(4096 - γ)) / 4096), rounded
// toward minus infinity: -16750640 / 4096 = -4089.5 becomes -4090.
TEST(RelayBp, BlendRoundsDown) {
  const CssCode code = CssCode::create("h", 2, {{0, 1}}, {});
  const Tanner graph = Tanner::of(code);
  std::vector<std::int64_t> q{-5000, -5000}, r(2, 0), memory{3686, 3686};
  const BpLegResult leg = bp_leg(graph, std::vector<std::uint8_t>{0}, memory, q, r);
  ASSERT_TRUE(leg.converged);
  EXPECT_EQ(leg.correction, flips_at(2, {0, 1}));
  EXPECT_EQ(q, (std::vector<std::int64_t>{-4090, -4090}));
}

// Messages stay within the limit through every leg of long runs.
TEST(RelayBp, MessagesStayClamped) {
  const CssCode code = CssCode::toric(4);
  const Tanner graph = Tanner::of(code);
  std::mt19937_64 random(11);
  for (int shot = 0; shot < 20; ++shot) {
    std::vector<std::uint8_t> syndrome(code.checks.size());
    for (auto& bit : syndrome) bit = random() % 2;
    std::vector<std::int64_t> q(graph.edges, 4096), r(graph.edges, 0), memory(code.n);
    for (auto& gamma : memory) gamma = static_cast<std::int64_t>(random() % 6144) - 2457;
    (void)bp_leg(graph, syndrome, memory, q, r);
    for (std::int64_t value : q) {
      EXPECT_LE(value, kMessageLimit);
      EXPECT_GE(value, -kMessageLimit);
    }
  }
}

TEST(RelayBp, SameSeedSameResultAndTheFirstLegIgnoresTheSeed) {
  const CssCode code = CssCode::toric(6);
  std::mt19937_64 random(5);
  std::size_t several_legs = 0;
  for (int shot = 0; shot < 60; ++shot) {
    std::vector<std::uint8_t> error(code.n, 0);
    for (auto& bit : error) bit = random() % 100 < 12 ? 1 : 0;
    const std::vector<std::uint8_t> syndrome = syndrome_of(code.checks, error);
    const RelayBpResult a = relay_bp_correct(code, syndrome, 1), b = relay_bp_correct(code, syndrome, 1);
    EXPECT_EQ(a.correction, b.correction);
    EXPECT_EQ(a.legs, b.legs);
    EXPECT_EQ(a.iterations, b.iterations);
    EXPECT_EQ(a.messages, b.messages);
    const RelayBpResult other = relay_bp_correct(code, syndrome, 77);
    if (a.legs == 1 || other.legs == 1) {
      EXPECT_EQ(a.legs, other.legs);
      EXPECT_EQ(a.correction, other.correction);
    }
    several_legs += a.legs > 1 ? 1 : 0;
    if (a.converged) {
      EXPECT_EQ(syndrome_of(code.checks, a.correction), syndrome);
    }
    EXPECT_LE(a.legs, 16U);
    EXPECT_LE(a.iterations, 16U * 64U);
    EXPECT_EQ(a.messages, 2U * Tanner::of(code).edges * a.iterations);
  }
  // Degenerate toric syndromes need the relay legs now and then.
  EXPECT_GT(several_legs, 0U);
}

TEST(RelayBp, SyndromeLengths) {
  const CssCode code = CssCode::surface(3);
  // Bytes past the checks are ignored.
  const RelayBpResult longer = relay_bp_correct(code, std::vector<std::uint8_t>{1, 1, 0, 0, 1, 1, 1}, 1);
  const RelayBpResult exact = relay_bp_correct(code, std::vector<std::uint8_t>{1, 1, 0, 0}, 1);
  EXPECT_EQ(longer.correction, exact.correction);
  EXPECT_EQ(longer.iterations, exact.iterations);
  // With no syndrome at all no check takes part: converged at once.
  const RelayBpResult empty = relay_bp_correct(code, {}, 1);
  EXPECT_TRUE(empty.converged);
  EXPECT_EQ(empty.iterations, 1U);
  EXPECT_TRUE(exact.converged);
  EXPECT_EQ(syndrome_of(code.checks, exact.correction), (std::vector<std::uint8_t>{1, 1, 0, 0}));
}

}  // namespace
}  // namespace kiv_zuverur::zuverur_qec
