/*
 * Checks the tableau against hand-worked rows, gate identities and two slow references: a dense
 * state vector, and a sampler that adds one generator at a time. Most states are built by running
 * a gate list from |0…0⟩, either written out or drawn at random. Random input comes from fixed
 * SplitMix64 seeds, so a failing case shows up again on the next run. The tests move from layout
 * and gates through row reduction to expectations, supports and sampling, and end with a
 * comparison of the read-outs with the dense vector on up to ten qubits.
 */
#include "zuverur_tableau/zuverur_tableau.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <map>
#include <set>

#include "clifford_dense.test.hpp"
#include "splitmix.hpp"

namespace kiv_zuverur::zuverur_tableau {
namespace {

using K = Clifford::Kind;
using Words = std::vector<std::uint64_t>;

Clifford g1(K kind, std::uint32_t q) { return Clifford{kind, q, 0}; }
Clifford g2(K kind, std::uint32_t a, std::uint32_t b) { return Clifford{kind, a, b}; }

// Runs the gates from |0…0⟩. A refused circuit is recorded with its message first, because taking
// the value of a failed result then goes to internal_fault.
Tableau made(std::uint32_t n, std::vector<Clifford> gates = {}) {
  auto t = Tableau::run(n, gates);
  if (!t) ADD_FAILURE() << t.error().message();
  return std::move(t).value();
}

// Row r as a signed Pauli string, qubit 0 first: "+XZ", "-Y".
std::string row_text(const Tableau& t, std::size_t r) {
  std::string s = ((t.signs[r / 64] >> (r % 64)) & 1U) ? "-" : "+";
  for (std::size_t q = 0; q < t.qubits; ++q) {
    const bool x = (t.x_col(q)[r / 64] >> (r % 64)) & 1U;
    const bool z = (t.z_col(q)[r / 64] >> (r % 64)) & 1U;
    s += x ? (z ? 'Y' : 'X') : (z ? 'Z' : 'I');
  }
  return s;
}

// A random Clifford gate on n ≥ 2 qubits (one-qubit kinds only when n = 1).
Clifford random_gate(splitmix::SplitMix64& g, std::uint32_t n) {
  // Codes 0 to 7 are the one-qubit kinds and 8 to 11 the two-qubit ones, so modulo 8 keeps a
  // single qubit from getting a pair gate.
  const std::uint32_t kinds = n >= 2 ? 12 : 8;
  const auto kind = static_cast<K>(g.next() % kinds);
  const auto a = static_cast<std::uint32_t>(g.next() % n);
  auto b = static_cast<std::uint32_t>(g.next() % n);
  // A pair gate on equal qubits would be refused, so b moves to the next qubit, wrapping at n.
  // One-qubit kinds ignore b and may keep the clash.
  if (static_cast<std::uint32_t>(kind) >= 8 && b == a) b = (a + 1) % n;
  return Clifford{kind, a, b};
}

std::vector<Clifford> random_circuit(splitmix::SplitMix64& g, std::uint32_t n, std::size_t len) {
  std::vector<Clifford> gates;
  for (std::size_t i = 0; i < len; ++i) gates.push_back(random_gate(g, n));
  return gates;
}

// ------------------------------------------------------------ construction

TEST(Tableau, LargestTableauAndOneMoreQubit) {
  auto t = Tableau::create(32768);
  ASSERT_TRUE(t);
  // 32768 qubits have 65536 rows, which fill 1024 words a column; the x bits alone then take 256
  // MiB.
  EXPECT_EQ(t->words, 1024U);
  EXPECT_EQ(t->x_bits.size(), 32768U * 1024U);
  auto over = Tableau::create(32769);
  ASSERT_FALSE(over);
  EXPECT_EQ(over.error(), TableauError::too_large(32769));
  EXPECT_EQ(over.error().message(), "32769 qubits; a tableau holds at most 32768");
}

TEST(Tableau, NewTableauLayout) {
  Tableau t = made(33);
  EXPECT_EQ(t.words, 2U);  // 66 rows, the last word holding 2
  EXPECT_EQ(row_text(t, 0), "+X" + std::string(32, 'I'));
  // Row 65 is stabilizer 32, whose only factor is Z on the last qubit.
  EXPECT_EQ(row_text(t, 33 + 32), "+" + std::string(32, 'I') + "Z");
  // Row 65 is bit 1 of word 1. Comparing the whole word also shows that row 64 has no Z here and
  // that the unused bits above row 65 are zero.
  EXPECT_EQ(t.z_col(32)[1], 0b10U);  // row 65

  Tableau empty = made(0);
  EXPECT_EQ(empty.words, 0U);
  auto h = empty.apply(g1(K::H, 0));
  ASSERT_FALSE(h);
  EXPECT_EQ(h.error().message(), "qubit 0 of a 0-qubit tableau");
}

TEST(Tableau, GateChecksInOrderAndLeaveTheTableauAlone) {
  struct Case {
    Clifford gate;
    TableauError error;
    const char* message;
  };
  // The cases fix the order of the checks: a's range, then b's range, then equality. Cx 5,7
  // therefore reports 5, and Swap 4,4 reports a qubit out of range rather than one named twice.
  const Case cases[] = {
      {g2(K::Cx, 5, 7), TableauError::qubit_out_of_range(5, 4), "qubit 5 of a 4-qubit tableau"},
      {g2(K::Cz, 1, 9), TableauError::qubit_out_of_range(9, 4), "qubit 9 of a 4-qubit tableau"},
      {g2(K::Cx, 2, 2), TableauError::qubit_twice(2), "qubit 2 named twice"},
      {g2(K::Swap, 4, 4), TableauError::qubit_out_of_range(4, 4), "qubit 4 of a 4-qubit tableau"},
      {g1(K::Sx, 4), TableauError::qubit_out_of_range(4, 4), "qubit 4 of a 4-qubit tableau"},
  };
  for (const Case& c : cases) {
    Tableau t = made(4, {g1(K::H, 0), g2(K::Cx, 0, 1), g1(K::S, 2)});
    const Tableau before = t;
    auto r = t.apply(c.gate);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(), c.error);
    EXPECT_EQ(r.error().message(), c.message);
    EXPECT_EQ(t, before);
  }
  // Two gates here are invalid; the error must name qubit 3 of the second gate, not qubit 9 of the
  // third, since run returns the first error.
  auto run = Tableau::run(3, std::vector<Clifford>{g1(K::H, 0), g2(K::Cy, 0, 3), g1(K::X, 9)});
  ASSERT_FALSE(run);
  EXPECT_EQ(run.error(), TableauError::qubit_out_of_range(3, 3));
}

TEST(Tableau, ErrorMessages) {
  EXPECT_EQ(TableauError::not_pauli('W').message(), "'W' is not a Pauli factor");
  // Quotes, backslashes and control characters appear escaped inside the quoted letter, so the
  // message stays on one printable line.
  EXPECT_EQ(TableauError::not_pauli('\'').message(), "'\\'' is not a Pauli factor");
  EXPECT_EQ(TableauError::not_pauli('\\').message(), "'\\\\' is not a Pauli factor");
  EXPECT_EQ(TableauError::not_pauli('\n').message(), "'\\n' is not a Pauli factor");
  EXPECT_EQ(TableauError::not_pauli('\x01').message(), "'\\u{1}' is not a Pauli factor");
  EXPECT_EQ(TableauError::not_probability("1.5").message(), "1.5 is not a probability");
  EXPECT_EQ(TableauError::qubit_twice(7).to_error().message, "qubit 7 named twice");
}

// ------------------------------------------------------------ gate algebra

TEST(Tableau, GateIdentities) {
  splitmix::SplitMix64 g(11);
  // A well-mixed start state gives the gates many letter and sign combinations to act on. Its 140
  // rows also span three words a column, the last only partly used.
  const Tableau start = made(70, random_circuit(g, 70, 400));
  struct Case {
    std::vector<Clifford> a, b;  // applying a equals applying b
  };
  // Identities need to hold only up to a global phase, because conjugating a row cancels it: X
  // then Z is iY as a matrix, yet acts on the tableau exactly like Y.
  const Case cases[] = {
      {{g1(K::S, 3), g1(K::S, 3)}, {g1(K::Z, 3)}},
      {{g1(K::Sx, 65), g1(K::Sx, 65)}, {g1(K::X, 65)}},
      {{g1(K::S, 5), g1(K::Sdg, 5)}, {}},
      {{g1(K::Sx, 6), g1(K::Sxdg, 6)}, {}},
      {{g1(K::H, 7), g1(K::S, 7), g1(K::H, 7)}, {g1(K::Sx, 7)}},
      {{g2(K::Cz, 1, 68)}, {g2(K::Cz, 68, 1)}},
      {{g2(K::Swap, 2, 40), g2(K::Swap, 2, 40)}, {}},
      {{g1(K::X, 8), g1(K::Z, 8)}, {g1(K::Y, 8)}},
      {{g2(K::Cx, 0, 1), g2(K::Cx, 1, 0), g2(K::Cx, 0, 1)}, {g2(K::Swap, 0, 1)}},
      {{g1(K::Sdg, 9), g2(K::Cx, 4, 9), g1(K::S, 9)}, {g2(K::Cy, 4, 9)}},
  };
  for (const Case& c : cases) {
    Tableau a = start, b = start;
    for (const auto& gate : c.a) ASSERT_TRUE(a.apply(gate));
    for (const auto& gate : c.b) ASSERT_TRUE(b.apply(gate));
    // Equality covers destabilizers and signs as well as stabilizers. The label reads a[0], so
    // side a of a case must not be empty; side b may be.
    EXPECT_EQ(a, b) << static_cast<int>(c.a[0].kind);
  }
}

TEST(Tableau, OneQubitRows) {
  Tableau h = made(1, {g1(K::H, 0)});
  // Row 0 is the destabilizer, X at the start, and row 1 the stabilizer, Z at the start; H
  // exchanges the two letters.
  EXPECT_EQ(row_text(h, 0), "+Z");
  EXPECT_EQ(row_text(h, 1), "+X");
  Tableau x = made(1, {g1(K::X, 0)});
  // X anticommutes with Z, so conjugation keeps the letter and flips the sign.
  EXPECT_EQ(row_text(x, 1), "-Z");
  Tableau sx = made(1, {g1(K::Sx, 0)});
  EXPECT_EQ(row_text(sx, 1), "-Y");  // √X|0⟩ is stabilized by −Y
}

// ------------------------------------------------------------ rows

TEST(Rows, ProductPhases) {
  Rows r(2, 2);
  // row 0 = +ZZ (i), row 1 = ±XX (j)
  r.z_bits[0] = 0b11;
  r.x_bits[1] = 0b11;
  Rows plus = r;
  // XX·ZZ multiplies qubit by qubit: XZ = −iY on each, and (−i)² = −1 leaves −YY. The rows commute
  // because they clash on two qubits, which is what keeps the phase real.
  plus.mul_into(0, 1);
  EXPECT_EQ(plus.x_bits[0], 0b11U);
  EXPECT_EQ(plus.z_bits[0], 0b11U);
  EXPECT_EQ(plus.signs[0], 1);  // −YY
  Rows minus = r;
  minus.signs[1] = 1;
  minus.mul_into(0, 1);
  EXPECT_EQ(minus.signs[0], 0);  // +YY

  // 130 qubits take three words a row, so row 2 starts at word 6; the bits set in words 0 and 2
  // must move to words 6 and 8.
  Rows s(3, 130);
  s.x_bits[0] = 5;
  s.z_bits[3 * 0 + 2] = 1;
  s.signs[0] = 1;
  s.swap(0, 2);
  EXPECT_EQ(s.x_bits[2 * 3], 5U);
  EXPECT_EQ(s.z_bits[2 * 3 + 2], 1U);
  EXPECT_EQ(s.signs[2], 1);
  EXPECT_EQ(s.signs[0], 0);
  const Rows before = s;
  s.swap(1, 1);
  EXPECT_EQ(s, before);
}

TEST(Rows, CopyMatchesTheColumns) {
  splitmix::SplitMix64 g(5);
  // The sizes sit around word boundaries: 33 qubits have 66 rows, just past one word, 64 qubits
  // fill a row word exactly, and 130 need three words a row.
  for (std::uint32_t n : {1U, 33U, 64U, 70U, 130U}) {
    const Tableau t = made(n, random_circuit(g, n, 6 * n));
    // The ranges are all rows, the stabilizers, a stretch that starts among the destabilizers and
    // ends just past the first stabilizer, and an empty one.
    const std::pair<std::size_t, std::size_t> ranges[] = {{0, 2 * n}, {n, 2 * n}, {n / 2, n + 1}, {n, n}};
    for (auto [first, end] : ranges) {
      const Rows r = t.rows(first, end);
      ASSERT_EQ(r.count(), end - first);
      for (std::size_t i = 0; i < r.count(); ++i) {
        std::string s = r.signs[i] ? "-" : "+";
        for (std::size_t q = 0; q < n; ++q) {
          const bool x = (r.x_row(i)[q / 64] >> (q % 64)) & 1U;
          const bool z = (r.z_row(i)[q / 64] >> (q % 64)) & 1U;
          s += x ? (z ? 'Y' : 'X') : (z ? 'Z' : 'I');
        }
        ASSERT_EQ(s, row_text(t, first + i)) << "n " << n << " row " << first + i;
      }
    }
  }
}

TEST(Rows, ReduceXGivesEchelonForm) {
  splitmix::SplitMix64 g(9);
  for (std::uint32_t n : {3U, 20U, 100U}) {
    std::vector<Clifford> gates = random_circuit(g, n, 3 * n);
    const Tableau t = made(n, gates);
    Rows r = t.rows(n, 2 * n);
    const std::size_t rank = r.reduce_x();
    std::size_t last_pivot = 0;
    for (std::size_t i = 0; i < n; ++i) {
      const std::uint64_t* x = r.x_row(i);
      // The value n stands for a row without x bits, which is what the rows from rank on must
      // show.
      std::size_t first = n;
      for (std::size_t q = 0; q < n; ++q) {
        if ((x[q / 64] >> (q % 64)) & 1U) {
          first = q;
          break;
        }
      }
      if (i >= rank) {
        EXPECT_EQ(first, n) << "row " << i << " past the rank has x bits";
        continue;
      }
      ASSERT_LT(first, n);
      if (i > 0) {
        EXPECT_GT(first, last_pivot);
      }
      last_pivot = first;
      // Reduced form asks for more than a staircase: the pivot column must be clear in the rows
      // above as well as below.
      for (std::size_t j = 0; j < n; ++j) {
        if (j != i) {
          EXPECT_FALSE((r.x_row(j)[first / 64] >> (first % 64)) & 1U);
        }
      }
    }
    // Every reduced row is still a stabilizer with its sign.
    for (std::size_t i = 0; i < n; ++i) {
      std::vector<PauliPair> obs;
      for (std::uint32_t q = 0; q < n; ++q) {
        const bool x = (r.x_row(i)[q / 64] >> (q % 64)) & 1U;
        const bool z = (r.z_row(i)[q / 64] >> (q % 64)) & 1U;
        obs.emplace_back(q, x ? (z ? 'Y' : 'X') : (z ? 'Z' : 'I'));
      }
      // A product of stabilizers has expectation +1 or −1 according to its sign. A 0 would mean
      // that the reduction had left the stabilizer group, and the opposite value that it had lost
      // a phase.
      EXPECT_EQ(*t.expectation(obs), r.signs[i] ? -1 : 1);
    }
  }
}

// ------------------------------------------------------------ read-outs

TEST(Readout, ZNegative) {
  Tableau t = made(5);
  for (std::size_t q = 0; q < 5; ++q) EXPECT_FALSE(t.z_negative(q));
  ASSERT_TRUE(t.apply(g1(K::X, 2)));
  for (std::size_t q = 0; q < 5; ++q) EXPECT_EQ(t.z_negative(q), q == 2);
  // A determined qubit entangled with others: H, Cx, H, Cx leave |0⟩ or |1⟩
  // products; X 0, Cx 0→4 gives qubit 4 = 1.
  Tableau u = made(70, {g1(K::X, 0), g2(K::Cx, 0, 69), g1(K::H, 1), g2(K::Cx, 1, 2), g2(K::Cx, 1, 2)});
  // X on qubit 0 copied to 69 makes both read 1. The two Cx on qubits 1 and 2 cancel, so qubit 2
  // is a determined 0 again; qubit 1 is random and is not asked.
  EXPECT_TRUE(u.z_negative(69));
  EXPECT_TRUE(u.z_negative(0));
  EXPECT_FALSE(u.z_negative(2));
}

TEST(Readout, Expectations) {
  using Obs = std::vector<PauliPair>;
  struct Case {
    std::vector<Clifford> gates;
    Obs obs;
    int value;
  };
  const std::vector<Clifford> bell = {g1(K::H, 0), g2(K::Cx, 0, 1)};
  // On the Bell state, YY is −(XX)(ZZ), hence −1, while XY anticommutes with the stabilizer ZZ,
  // hence 0. Letter case, factor order and explicit identities must not matter, and an empty
  // observable is the identity with value 1.
  const Case cases[] = {
      {{}, {{0, 'Z'}}, 1},
      {{}, {{0, 'X'}}, 0},
      {{g1(K::H, 0)}, {{0, 'X'}}, 1},
      {{g1(K::H, 0)}, {{0, 'Z'}}, 0},
      {{g1(K::X, 0), g1(K::H, 0)}, {{0, 'X'}}, -1},
      {bell, {{0, 'X'}, {1, 'X'}}, 1},
      {bell, {{0, 'Z'}, {1, 'Z'}}, 1},
      {bell, {{0, 'Y'}, {1, 'Y'}}, -1},
      {bell, {{0, 'X'}, {1, 'Y'}}, 0},
      {bell, {{0, 'y'}, {1, 'y'}}, -1},
      {bell, {{1, 'x'}, {0, 'x'}}, 1},
      {bell, {}, 1},
      {bell, {{0, 'I'}, {1, 'i'}}, 1},
  };
  for (const Case& c : cases) {
    const Tableau t = made(2, c.gates);
    auto v = t.expectation(c.obs);
    ASSERT_TRUE(v) << v.error().message();
    EXPECT_EQ(*v, c.value);
  }
  EXPECT_EQ(*made(0).expectation(Obs{}), 1);
}

TEST(Readout, ExpectationRefusals) {
  using Obs = std::vector<PauliPair>;
  const Tableau t = made(2);
  struct Case {
    Obs obs;
    TableauError error;
  };
  // Factors are checked from left to right, and within one the range comes before the letter:
  // (5,'q') reports the qubit, but 'W' on qubit 0 is reported before the bad qubit 7 after it. An
  // identity factor still counts as naming its qubit.
  const Case cases[] = {
      {{{1, 'X'}, {1, 'Z'}}, TableauError::qubit_twice(1)},
      {{{1, 'I'}, {1, 'Z'}}, TableauError::qubit_twice(1)},
      {{{0, 'q'}}, TableauError::not_pauli('Q')},
      {{{5, 'X'}}, TableauError::qubit_out_of_range(5, 2)},
      {{{5, 'q'}}, TableauError::qubit_out_of_range(5, 2)},
      {{{0, 'W'}, {7, 'X'}}, TableauError::not_pauli('W')},
  };
  for (const Case& c : cases) {
    auto v = t.expectation(c.obs);
    ASSERT_FALSE(v);
    EXPECT_EQ(v.error(), c.error);
  }
  EXPECT_EQ(t.expectation(Obs{{0, 'q'}}).error().message(), "'Q' is not a Pauli factor");
}

Words word(std::uint64_t w) { return Words{w}; }

TEST(Readout, SupportOfSimpleStates) {
  const Support zero = made(3).support();
  EXPECT_EQ(zero.shift, word(0));
  EXPECT_TRUE(zero.basis.empty());
  // Each qubit of |000⟩ is fixed by its own Z check, so there are three checks and no free qubit;
  // three H gates reverse this below.
  EXPECT_EQ(zero.checks.size(), 3U);

  const Support plus = made(3, {g1(K::H, 0), g1(K::H, 1), g1(K::H, 2)}).support();
  EXPECT_EQ(plus.shift, word(0));
  EXPECT_EQ(plus.basis, (std::vector<Words>{word(1), word(2), word(4)}));
  EXPECT_TRUE(plus.checks.empty());

  const Support one = made(3, {g1(K::X, 1)}).support();
  EXPECT_EQ(one.shift, word(2));
  const std::uint32_t all[] = {0, 1, 2};
  EXPECT_EQ(one.sampler(all).counts(10, 3), (std::vector<OutcomeCount>{{word(2), 10}}));
  // Measured lists: a qubit twice gives two equal bits, an index past the
  // qubits a constant 0.
  const std::uint32_t listed[] = {1, 1, 9, 0};
  // Outcome bits follow the list: qubit 1 reads 1 twice and fills bits 0 and 1, index 9 gives 0 in
  // bit 2, and qubit 0 gives 0 in bit 3.
  EXPECT_EQ(one.sampler(listed).counts(4, 0), (std::vector<OutcomeCount>{{word(0b0011), 4}}));

  const Support ghz = made(3, {g1(K::H, 0), g2(K::Cx, 0, 1), g2(K::Cx, 1, 2), g1(K::X, 1)}).support();
  EXPECT_EQ(ghz.basis, (std::vector<Words>{word(7)}));
  EXPECT_EQ(ghz.shift, word(0b010));  // |010⟩ + |101⟩
  const std::uint32_t pair[] = {1, 1};
  const Sampler twice = ghz.sampler(pair);
  // Both listed bits come from the same qubit, so the shift and the generator each project to 11
  // and the outcomes 01 and 10 cannot occur.
  for (const auto& [outcome, count] : twice.counts(50, 8)) EXPECT_TRUE(outcome == word(0) || outcome == word(3));
}

TEST(Sampling, SeededDraws) {
  Sampler plus;
  plus.bits = 1;
  plus.shift = word(0);
  plus.generators = {word(1)};
  // These exact tallies pin the draw sequence: a change in how bits are taken from the generator
  // alters the results users get for a given seed, and fails here.
  EXPECT_EQ(plus.counts(8, 0), (std::vector<OutcomeCount>{{word(0), 5}, {word(1), 3}}));
  EXPECT_EQ(plus.counts(1000, 0), (std::vector<OutcomeCount>{{word(0), 513}, {word(1), 487}}));
  EXPECT_TRUE(plus.counts(0, 0).empty());

  Sampler two;
  two.bits = 2;
  two.shift = word(0);
  two.generators = {word(1), word(2)};
  // Sorting is by count first, so outcome 2 with three shots comes before outcome 1 with one; the
  // fourth outcome was not drawn and has no entry.
  EXPECT_EQ(two.counts(8, 42), (std::vector<OutcomeCount>{{word(0), 4}, {word(2), 3}, {word(1), 1}}));

  Sampler none;
  none.bits = 3;
  none.shift = word(5);
  // Without generators nothing is random, and every shot gives the shift itself.
  EXPECT_EQ(none.counts(7, 1), (std::vector<OutcomeCount>{{word(5), 7}}));
}

TEST(Sampling, DrawsContinueAcrossWordsOfGenerators) {
  // 130 generators: each shot draws three values; the counts of a seed are
  // a function of it alone.
  Sampler s;
  s.bits = 130;
  s.shift = Words(3, 0);
  for (std::size_t j = 0; j < 130; ++j) {
    Words v(3, 0);
    v[j / 64] = std::uint64_t{1} << (j % 64);
    s.generators.push_back(v);
  }
  const auto a = s.counts(20, 77);
  EXPECT_EQ(a, s.counts(20, 77));
  EXPECT_NE(a, s.counts(20, 78));
  // Reproduce the first shot by hand.
  splitmix::SplitMix64 gen(77 ^ 0x7ab1ea005eed0001ULL);
  Words first(3);
  first[0] = gen.next();
  first[1] = gen.next();
  // The 130 generators use 64 + 64 + 2 bits, so only the two lowest bits of the third draw count.
  // With a zero shift and unit-vector generators, the drawn bits are the outcome itself.
  first[2] = gen.next() & 0b11;
  bool found = false;
  // The tally is sorted and no longer knows the order of shots, so the first shot has to be
  // searched for.
  for (const auto& [outcome, count] : a) found = found || outcome == first;
  EXPECT_TRUE(found);
}

// The draws written out shot by shot, one generator at a time: what the
// grouped tables and the blocks on threads must reproduce.
std::map<Words, std::uint64_t> drawn_one_by_one(const Sampler& s, std::uint64_t shots, std::uint64_t seed) {
  splitmix::SplitMix64 gen(seed ^ 0x7ab1ea005eed0001ULL);
  std::map<Words, std::uint64_t> out;
  for (std::uint64_t shot = 0; shot < shots; ++shot) {
    Words outcome = s.shift;
    std::uint64_t draw = 0;
    for (std::size_t j = 0; j < s.generators.size(); ++j) {
      // A new draw starts at generators 0, 64, 128 and so on, and bits left over at the end of a
      // shot are dropped. A shot thus uses ⌈generators/64⌉ draws, which lets a block of shots
      // compute where its draws begin.
      if (j % 64 == 0) draw = gen.next();
      if (((draw >> (j % 64)) & 1U) != 0) {
        for (std::size_t w = 0; w < outcome.size(); ++w) outcome[w] ^= s.generators[j][w];
      }
    }
    ++out[outcome];
  }
  return out;
}

std::map<Words, std::uint64_t> streamed(const Sampler& s, std::uint64_t shots, std::uint64_t seed,
                                        std::size_t threads) {
  std::map<Words, std::uint64_t> out;
  // Blocks may arrive in any order but never two at once, so the sink can fill the map without a
  // lock, and the map makes their order irrelevant.
  s.stream(shots, seed, threads, [&](const KeyBlock& b) {
    for (std::size_t r = 0; r < b.outcomes; ++r) out[Words(b.key(r), b.key(r) + b.width)] += b.count(r);
  });
  return out;
}

TEST(Sampling, StreamDrawsTheSingleStreamOnAnyThreadCount) {
  // Generator sets whose tables take groups of 8, of 4 and of 1 generator,
  // with a last group only partly filled; the first spans three blocks of
  // shots.
  struct Case {
    std::size_t generators;
    std::size_t width;
    std::uint64_t shots;
  };
  const Case cases[] = {{131, 3, 9000}, {0, 2, 5000}, {603, 300, 40}, {1101, 1000, 6}};
  splitmix::SplitMix64 fill(5);
  for (const Case& c : cases) {
    Sampler s;
    // Every word is fully used, so the random shift and generators need no masking.
    s.bits = 64 * c.width;
    for (std::size_t w = 0; w < c.width; ++w) s.shift.push_back(fill.next());
    for (std::size_t j = 0; j < c.generators; ++j) {
      Words v(c.width);
      for (auto& w : v) w = fill.next();
      s.generators.push_back(v);
    }
    const auto expected = drawn_one_by_one(s, c.shots, 99);
    for (const std::size_t threads : {1, 3, 8}) {
      EXPECT_EQ(streamed(s, c.shots, 99, threads), expected) << c.generators << " generators, " << threads << " threads";
      // The two cases with wide outcomes have only 40 and 6 shots and stop after the
      // single-threaded run.
      if (c.shots < 100) break;
    }
  }
}

// ------------------------------------------------------------ done when

TEST(Scenario, BellPair) {
  const Tableau t = made(2, {g1(K::H, 0), g2(K::Cx, 0, 1)});
  EXPECT_EQ(*t.expectation(std::vector<PauliPair>{{0, 'Z'}, {1, 'Z'}}), 1);
  const std::uint32_t measured[] = {0, 1};
  const Sampler s = t.support().sampler(measured);
  const auto counts = s.counts(1000, 2024);
  ASSERT_EQ(counts.size(), 2U);
  std::uint64_t total = 0;
  for (const auto& [outcome, count] : counts) {
    EXPECT_TRUE(outcome == word(0) || outcome == word(3));
    total += count;
  }
  EXPECT_EQ(total, 1000U);
  EXPECT_EQ(counts, s.counts(1000, 2024));
}

TEST(Scenario, GhzOnTenThousandQubits) {
  constexpr std::uint32_t n = 10000;
  std::vector<Clifford> gates = {g1(K::H, 0)};
  // The chain copies qubit 0 onward step by step, giving |0…0⟩ + |1…1⟩.
  for (std::uint32_t q = 0; q + 1 < n; ++q) gates.push_back(g2(K::Cx, q, q + 1));
  const Tableau t = made(n, gates);
  // Z on the two ends is the product of all 9999 neighbouring ZZ stabilizers, so the sign is
  // gathered over a long product; a lone Z anticommutes with X…X and averages to 0.
  EXPECT_EQ(*t.expectation(std::vector<PauliPair>{{0, 'Z'}, {n - 1, 'Z'}}), 1);
  EXPECT_EQ(*t.expectation(std::vector<PauliPair>{{0, 'Z'}}), 0);
  // Products of all n stabilizers' letters, across every column word:
  // ⟨X…X⟩ = 1, ⟨Y…Y⟩ = Re i^n = 1 for n divisible by 4, ⟨Y Y X…X⟩ = −1.
  std::vector<PauliPair> xs, ys;
  for (std::uint32_t q = 0; q < n; ++q) {
    xs.emplace_back(q, 'X');
    ys.emplace_back(q, 'Y');
  }
  EXPECT_EQ(*t.expectation(xs), 1);
  EXPECT_EQ(*t.expectation(ys), 1);
  xs[0].second = xs[n / 2].second = 'Y';
  EXPECT_EQ(*t.expectation(xs), -1);
  const Support sup = t.support();
  ASSERT_EQ(sup.basis.size(), 1U);
  std::vector<std::uint32_t> measured(n);
  for (std::uint32_t q = 0; q < n; ++q) measured[q] = q;
  const auto counts = sup.sampler(measured).counts(16, 7);
  const Words zeros((n + 63) / 64, 0);
  Words ones = zeros;
  // 10000 qubits take 157 words, and the last holds only 16 of them. Setting bits one by one
  // leaves its upper 48 bits zero, as in a sampled outcome.
  for (std::uint32_t q = 0; q < n; ++q) ones[q / 64] |= std::uint64_t{1} << (q % 64);
  std::uint64_t total = 0;
  for (const auto& [outcome, count] : counts) {
    EXPECT_TRUE(outcome == zeros || outcome == ones);
    total += count;
  }
  // Seeing both outcomes in 16 shots is settled by the fixed seed, not left to chance.
  EXPECT_EQ(counts.size(), 2U);
  EXPECT_EQ(total, 16U);
}

// ------------------------------------------------------------ dense reference

// A dense state vector, qubit q being bit q of the index; only expectations
// and probabilities are compared.
struct Dense {
  using C = std::complex<double>;
  std::uint32_t n;
  std::vector<C> amp;

  explicit Dense(std::uint32_t qubits) : n(qubits), amp(std::size_t{1} << qubits) { amp[0] = 1; }

  void apply(const Clifford& g) { testing::dense_apply(amp, g); }
  // ⟨ψ|P|ψ⟩ for letters per qubit (0 I, 1 X, 2 Y, 3 Z).
  double expectation(const std::vector<int>& letters) const {
    std::size_t xmask = 0;
    for (std::uint32_t q = 0; q < n; ++q) {
      if (letters[q] == 1 || letters[q] == 2) xmask |= std::size_t{1} << q;
    }
    C sum = 0;
    for (std::size_t a = 0; a < amp.size(); ++a) {
      C phase = 1;
      for (std::uint32_t q = 0; q < n; ++q) {
        const bool bit = (a >> q) & 1U;
        if (letters[q] == 3 && bit) phase = -phase;
        // Y|0⟩ = i|1⟩ and Y|1⟩ = −i|0⟩, so the factor depends on the bit before the flip.
        if (letters[q] == 2) phase *= bit ? C(0, -1) : C(0, 1);
      }
      sum += std::conj(amp[a ^ xmask]) * phase * amp[a];
    }
    // A Pauli product is Hermitian, so the imaginary parts cancel apart from rounding.
    return sum.real();
  }
};

TEST(Property, RandomCircuitsAgreeWithADenseStateVector) {
  splitmix::SplitMix64 g(0x5eed);
  const char letters[] = {'I', 'X', 'Y', 'Z'};
  for (int round = 0; round < 40; ++round) {
    // The 40 rounds go through 1 to 10 qubits four times.
    const auto n = static_cast<std::uint32_t>(1 + round % 10);
    const auto gates = random_circuit(g, n, 10 + g.next() % 60);
    const Tableau t = made(n, gates);
    Dense d(n);
    for (const auto& gate : gates) d.apply(gate);

    // Every Pauli product on up to five qubits, a random selection beyond.
    const std::size_t all = std::size_t{1} << (2 * n);
    // With two bits a qubit there are 4^n products: 1024 on five qubits are all tried, but ten
    // qubits would have 1048576.
    const std::size_t trials = n <= 5 ? all : 300;
    for (std::size_t k = 0; k < trials; ++k) {
      const std::size_t code = n <= 5 ? k : g.next() % all;
      std::vector<int> ls(n);
      std::vector<PauliPair> obs;
      for (std::uint32_t q = 0; q < n; ++q) {
        ls[q] = static_cast<int>((code >> (2 * q)) & 3U);
        // Identity factors are named about half the time and otherwise left out, so both ways of
        // writing the same observable are tried.
        if (ls[q] != 0 || g.next() % 2) obs.emplace_back(q, letters[ls[q]]);
      }
      const double want = d.expectation(ls);
      auto got = t.expectation(obs);
      ASSERT_TRUE(got);
      ASSERT_NEAR(*got, want, 1e-9) << "round " << round << " Pauli code " << code;
    }

    // Determined qubits read their value; the support is exactly the set of
    // basis states of non-zero probability.
    for (std::uint32_t q = 0; q < n; ++q) {
      std::vector<int> ls(n, 0);
      ls[q] = 3;
      const double z = d.expectation(ls);
      // Only |⟨Z⟩| = 1 means a determined outcome; for other qubits z_negative has no meaning and
      // is not compared.
      if (std::abs(std::abs(z) - 1) < 1e-9) {
        EXPECT_EQ(t.z_negative(q), z < 0);
      }
    }
    const Support sup = t.support();
    std::set<std::size_t> members;
    // Goes through every subset of the basis and adds it to the shift, which lists the whole
    // support. Word 0 is enough for at most ten qubits.
    for (std::size_t combo = 0; combo < (std::size_t{1} << sup.basis.size()); ++combo) {
      std::uint64_t v = sup.shift[0];
      for (std::size_t j = 0; j < sup.basis.size(); ++j) {
        if ((combo >> j) & 1U) v ^= sup.basis[j][0];
      }
      members.insert(v);
    }
    // Fewer members than 2^basis.size() would mean that the basis vectors are dependent.
    EXPECT_EQ(members.size(), std::size_t{1} << sup.basis.size());
    const double p = 1.0 / static_cast<double>(members.size());
    for (std::size_t a = 0; a < d.amp.size(); ++a) {
      const double prob = std::norm(d.amp[a]);
      // Members must all have the same probability, 1/8 each for three basis vectors, and every
      // other index must have none.
      ASSERT_NEAR(prob, members.count(a) ? p : 0.0, 1e-9) << "round " << round << " index " << a;
    }
    for (const Check& c : sup.checks) {
      for (std::size_t a : members) EXPECT_EQ(std::popcount(c.z[0] & a) % 2 == 1, c.sign);
    }
    std::vector<std::uint32_t> measured(n);
    for (std::uint32_t q = 0; q < n; ++q) measured[q] = q;
    // Qubit q is listed at position q, so an outcome word equals a dense index and can be looked
    // up directly; the round number serves as the seed.
    for (const auto& [outcome, count] : sup.sampler(measured).counts(64, round)) {
      EXPECT_TRUE(members.count(outcome[0])) << outcome[0];
    }
  }
}

}  // namespace
}  // namespace kiv_zuverur::zuverur_tableau
