#include "engine/synth/phase.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace kiv_zuverur::engine::synth::phase {
namespace {

using qasm::Kind;
using qasm::Op;

constexpr double kQuarter = 0.7853981633974483;

Op g(Kind kind, std::vector<std::uint32_t> qubits, std::vector<double> params = {}) {
  return Op{kind, std::move(qubits), std::move(params)};
}

TEST(PhaseWalk, TermsCarryParitySignIndexAndAngle) {
  struct Case {
    const char* what;
    std::uint32_t n;
    std::vector<Op> ops;
    std::vector<std::optional<Term>> want;
  };
  const std::vector<Case> cases = {
      {"cx 0→1 then t on the target",
       2,
       {g(Kind::Cx, {0, 1}), g(Kind::T, {1})},
       {std::nullopt, Term{{0, 1}, 1, 1.0, kQuarter}}},
      {"x on the target before the t complements it",
       2,
       {g(Kind::Cx, {0, 1}), g(Kind::X, {1}), g(Kind::T, {1})},
       {std::nullopt, std::nullopt, Term{{0, 1}, 2, -1.0, kQuarter}}},
      {"a complemented control passes its flag to the target",
       2,
       {g(Kind::Y, {0}), g(Kind::Cx, {0, 1}), g(Kind::S, {1}), g(Kind::Sdg, {0})},
       {std::nullopt, std::nullopt, Term{{0, 1}, 2, -1.0, 1.5707963267948966},
        Term{{0}, 3, -1.0, -1.5707963267948966}}},
      {"h between two t gives a fresh variable",
       2,
       {g(Kind::T, {0}), g(Kind::H, {0}), g(Kind::T, {0})},
       {Term{{0}, 0, 1.0, kQuarter}, std::nullopt, Term{{2}, 2, 1.0, kQuarter}}},
      {"swap exchanges parities and flags",
       2,
       {g(Kind::X, {1}), g(Kind::Swap, {0, 1}), g(Kind::T, {0}), g(Kind::Z, {1})},
       {std::nullopt, std::nullopt, Term{{1}, 2, -1.0, kQuarter}, Term{{0}, 3, 1.0, 3.141592653589793}}},
      {"ccx refreshes only its target",
       3,
       {g(Kind::Ccx, {0, 1, 2}), g(Kind::T, {0}), g(Kind::Tdg, {2})},
       {std::nullopt, Term{{0}, 1, 1.0, kQuarter}, Term{{3}, 2, 1.0, -kQuarter}}},
      {"diagonal two-qubit gates change nothing; rz and p carry their angle",
       2,
       {g(Kind::Cz, {0, 1}), g(Kind::Rzz, {0, 1}, {0.2}), g(Kind::Rz, {1}, {0.3}), g(Kind::P, {0}, {-0.4})},
       {std::nullopt, std::nullopt, Term{{1}, 2, 1.0, 0.3}, Term{{0}, 3, 1.0, -0.4}}},
      {"fresh variables count up in op order and qubit order",
       2,
       {g(Kind::Ch, {1, 0}), g(Kind::Sx, {1}), g(Kind::T, {0}), g(Kind::T, {1})},
       {std::nullopt, std::nullopt, Term{{3}, 2, 1.0, kQuarter}, Term{{4}, 3, 1.0, kQuarter}}},
  };
  for (const auto& c : cases) EXPECT_EQ(walk(c.n, c.ops), c.want) << c.what;
}

TEST(PhasePolynomial, MergesParitiesAndCountsEighths) {
  struct Case {
    const char* what;
    std::uint32_t n;
    std::vector<Op> ops;
    Polynomial want;
  };
  const std::vector<Case> cases = {
      {"t then tdg: 1 + 7 eighths, no angle",
       1,
       {g(Kind::T, {0}), g(Kind::Tdg, {0})},
       {{{0}, Coefficient{8, 0.0}}}},
      {"a complemented parity subtracts",
       1,
       {g(Kind::X, {0}), g(Kind::T, {0}), g(Kind::X, {0}), g(Kind::S, {0})},
       {{{0}, Coefficient{-1 + 2, -kQuarter + 1.5707963267948966}}}},
      {"an rz off the eighths removes the count for good",
       1,
       {g(Kind::T, {0}), g(Kind::Rz, {0}, {0.3}), g(Kind::T, {0})},
       {{{0}, Coefficient{std::nullopt, kQuarter + (0.3 + kQuarter)}}}},
      {"a whole turn counts eight, a negative multiple its low three bits",
       2,
       {g(Kind::Rz, {1}, {-3 * kQuarter}), g(Kind::P, {0}, {8 * kQuarter})},
       {{{0}, Coefficient{0, 8 * kQuarter}}, {{1}, Coefficient{5, -3 * kQuarter}}}},
      {"parities in key order, a prefix first",
       3,
       {g(Kind::Cx, {1, 2}), g(Kind::Cx, {0, 1}), g(Kind::T, {2}), g(Kind::T, {1}), g(Kind::T, {0})},
       {{{0}, Coefficient{1, kQuarter}}, {{0, 1}, Coefficient{1, kQuarter}}, {{1, 2}, Coefficient{1, kQuarter}}}},
  };
  for (const auto& c : cases) EXPECT_EQ(polynomial(c.n, c.ops), c.want) << c.what;
}

}  // namespace
}  // namespace kiv_zuverur::engine::synth::phase
