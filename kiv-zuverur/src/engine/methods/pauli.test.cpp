/*
 * Checks the pauli method from its memory arithmetic up to planned requests. The term cap is held
 * against the library's own accounting, and that accounting against the capacity of a real table
 * after a rotation. The ladder is driven by scripted propagations whose answers follow from the
 * call number and threshold, so whole entries can be compared as text. Runs of the full method use
 * seeded random programs and compare with a dense state vector, which gives the true value the
 * reported bounds must cover. The plans in those runs are filled in by hand, so that work and
 * memory can be set freely; the last test goes through the planner.
 */
#include "engine/methods/pauli.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/catalog/catalog.hpp"
#include "engine/catalog/catalog.test.hpp"
#include "engine/catalog/cutrank.test.hpp"
#include "engine/methods/runner.hpp"
#include "splitmix.hpp"
#include "pool.hpp"
#include "zuverur_spd/propagate.hpp"
#include "zuverur_spd/zuverur_spd.hpp"
#include "engine/planner/plan.hpp"

namespace kiv_zuverur::engine::run::pauli_tests {
namespace {

using catalog::testing::form_of;
using catalog::testing::k16GiB;
using qasm::Kind;
using qasm::Op;

constexpr std::uint64_t k1GiB = std::uint64_t{1} << 30;

// The JSON type keeps insertion order, so comparing this list checks the order in which members
// were written as well as which ones are there.
std::vector<std::string> member_names(const Json& object) {
  std::vector<std::string> keys;
  for (auto it = object.begin(); it != object.end(); ++it) keys.push_back(it.key());
  return keys;
}

// The cap is the most terms whose propagation, at its height, fits the
// memory left after the set-aside: one term more would not.
TEST(PauliMemory, TheTermCapIsTheMostTermsWhoseHoldingsFit) {
  // Repeats the constant in pauli.cpp, which has internal linkage there; the two must change
  // together.
  constexpr std::uint64_t kSetAside = std::uint64_t{256} << 20;
  // Each case must leave room for more than the 65536 floor. Where the floor applies, the cap is
  // more than fits and the first check below would fail.
  const struct {
    std::uint32_t qubits;
    std::uint64_t memory;
    std::size_t threads;
  } cases[] = {
      {20, std::uint64_t{512} << 20, 1}, {20, k1GiB, 8}, {20, std::uint64_t{2560} << 20, 64},
      {100, k16GiB, 4},                  {1024, k16GiB, 2},
  };
  for (const auto& c : cases) {
    const std::uint64_t cap = memory_term_cap(c.qubits, c.memory, c.threads);
    EXPECT_LE(zuverur_spd::held_bytes(c.qubits, cap, c.threads), c.memory - kSetAside) << c.qubits << " " << c.memory;
    EXPECT_GT(zuverur_spd::held_bytes(c.qubits, cap + 1, c.threads), c.memory - kSetAside)
        << c.qubits << " " << c.memory;
  }
}

// The bytes a table really holds once a rotation has split every live term
// of a table that holds as many dead ones: the most entries a rotation
// leaves, which the accounting must cover.
template <std::size_t N>
std::uint64_t table_after_full_split(std::uint32_t qubits, std::size_t live, std::size_t threads) {
  zuverur_spd::Terms<N> table;
  // Spells the bits of k as Z factors on the low qubits and adds a Z on the last one: with 20
  // qubits, k = 5 gives Z0 Z2 Z19. Keys stay distinct while k is below 2^19 there, well above the
  // 40000 used.
  const auto key_of = [&](std::size_t k) {
    std::vector<zuverur_spd::Factor> factors;
    // The last qubit is left out of the loop because its Z is added to every key afterwards; a
    // second factor on it would spoil the pattern.
    for (std::uint32_t q = 0; q < 32 && q + 1 < qubits; ++q) {
      if ((k >> q) & 1U) factors.push_back({q, zuverur_spd::kLetterZ});
    }
    factors.push_back({qubits - 1, zuverur_spd::kLetterZ});
    return zuverur_spd::Key<N>::of(factors);
  };
  return pool::scoped(threads, [&](pool::Pool pool) {
    // Even k get a coefficient of 1 and odd k one of 1e-9, so the truncation at 1e-6 drops exactly
    // half: 40000 entries go in and 20000 stay live.
    for (std::size_t k = 0; k < 2 * live; ++k) table.add(key_of(k), k % 2 == 0 ? 1.0 : 1e-9, pool);
    table.truncate(1e-6, std::nullopt, pool);
    // X on the last qubit anticommutes with every term: each splits in two.
    const std::vector<zuverur_spd::Factor> x = {{qubits - 1, zuverur_spd::kLetterX}};
    // The squares of 0.5 and sqrt(0.75) add up to 1, as the sine and cosine of one angle must.
    // Neither is small, so both halves of each split keep a sizeable coefficient.
    zuverur_spd::rotate(table, zuverur_spd::Key<N>::of(x), 0.5, std::sqrt(0.75), pool);
    // Capacity and not size is counted, since the slack a vector keeps after growing is memory
    // held as well.
    return std::uint64_t{table.keys.capacity() * sizeof(zuverur_spd::Key<N>) + table.coeffs.capacity() * sizeof(double) +
                         table.index.capacity() * sizeof(std::uint32_t)};
  });
}

// The terms' own part of the accounting, the threads' parts left out.
std::uint64_t terms_part(std::uint32_t qubits, std::uint64_t terms, std::size_t threads) {
  // The holding for zero terms is what the threads cost alone. Taking it off matters because the
  // measured table has no thread buffers in it, and their share could otherwise hide a shortfall
  // in the terms' part.
  return zuverur_spd::held_bytes(qubits, terms, threads) - zuverur_spd::held_bytes(qubits, 0, threads);
}

TEST(PauliMemory, TheAccountingCoversWhatARotationLeavesHeld) {
  // The accounting is asked about 20000 terms, the live ones before the rotation, yet the split
  // leaves twice as many live entries. A charge of one entry per term would therefore fall short.
  constexpr std::size_t kLive = 20000;
  for (const std::size_t threads : {std::size_t{1}, std::size_t{4}}) {
    EXPECT_LE(table_after_full_split<1>(20, kLive, threads), terms_part(20, kLive, threads)) << threads;
    EXPECT_LE(table_after_full_split<2>(100, kLive, threads), terms_part(100, kLive, threads)) << threads;
  }
}

TEST(PauliLadderSettings, OptionsCapAndRungs) {
  struct Case {
    const char* options;
    std::uint32_t n;
    std::uint64_t memory;
    double threshold;
    std::optional<std::uint64_t> max_weight;
    std::uint64_t max_terms;
    std::vector<double> rungs;
  };
  // The rungs of the default threshold 1e-5: 1000, 100 and 10 times it, then the threshold itself.
  const std::vector<double> plain = {0.01, 0.001, 0.0001, 1e-5};
  // What 100 qubits in 16 GiB on one thread may hold; the rows that ask for no cap, or for too
  // large a one, must all come out at this.
  const std::uint64_t d100 = memory_term_cap(100, k16GiB, 1);
  // Options of the wrong type, such as a quoted threshold, a ladder of 0 or a cap of 7.5, are
  // ignored and leave the default, while a numeric threshold out of range is clamped: 2 to 1 and
  // -3 to 0. Memory of 200 MiB and of exactly 256 MiB both leave nothing after the set-aside and
  // give the floor. The weight 4294967299 is 2^32 + 3 and must survive unchanged here;
  // pauli_ladder lowers it later, where a bare 32-bit cast would make it 3.
  const std::vector<Case> cases = {
      {"{}", 100, k16GiB, 1e-5, std::nullopt, d100, plain},
      {"{}", 100, std::uint64_t{200} << 20, 1e-5, std::nullopt, 65536, plain},
      {"{}", 100, std::uint64_t{256} << 20, 1e-5, std::nullopt, 65536, plain},
      {"{}", 10, k1GiB, 1e-5, std::nullopt, memory_term_cap(10, k1GiB, 1), plain},
      {R"({"max_terms":0})", 100, k16GiB, 1e-5, std::nullopt, 1, plain},
      {R"({"max_terms":1000})", 100, k16GiB, 1e-5, std::nullopt, 1000, plain},
      {R"({"max_terms":1000000000000})", 100, k16GiB, 1e-5, std::nullopt, d100, plain},
      {R"({"max_terms":-4})", 100, k16GiB, 1e-5, std::nullopt, d100, plain},
      {R"({"max_terms":7.5})", 100, k16GiB, 1e-5, std::nullopt, d100, plain},
      {R"({"threshold":0.09})", 100, k16GiB, 0.09, std::nullopt, d100, {0.8999999999999999, 0.09}},
      {R"({"threshold":0.002})", 100, k16GiB, 0.002, std::nullopt, d100, {0.2, 0.02, 0.002}},
      {R"({"threshold":0.5})", 100, k16GiB, 0.5, std::nullopt, d100, {0.5}},
      {R"({"threshold":2})", 100, k16GiB, 1.0, std::nullopt, d100, {1.0}},
      {R"({"threshold":-3})", 100, k16GiB, 0.0, std::nullopt, d100, {0.0}},
      {R"({"threshold":"0.1"})", 100, k16GiB, 1e-5, std::nullopt, d100, plain},
      {R"({"ladder":false})", 100, k16GiB, 1e-5, std::nullopt, d100, {1e-5}},
      {R"({"ladder":"no"})", 100, k16GiB, 1e-5, std::nullopt, d100, plain},
      {R"({"ladder":0})", 100, k16GiB, 1e-5, std::nullopt, d100, plain},
      {R"({"max_weight":3})", 100, k16GiB, 1e-5, 3u, d100, plain},
      {R"({"max_weight":4294967299})", 100, k16GiB, 1e-5, 4294967299u, d100, plain},
      {R"({"max_weight":-1})", 100, k16GiB, 1e-5, std::nullopt, d100, plain},
      {R"([{"threshold":0.5}])", 100, k16GiB, 1e-5, std::nullopt, d100, plain},
  };
  for (const Case& c : cases) {
    // The parsed JSON converts to catalog::Options at the call, so the reading of the options is
    // tested along with the settings made from them.
    const LadderSettings s = ladder_settings(Json::parse(c.options), c.n, c.memory, 1);
    EXPECT_EQ(s.threshold, c.threshold) << c.options;
    EXPECT_EQ(s.max_weight, c.max_weight) << c.options;
    EXPECT_EQ(s.max_terms, c.max_terms) << c.options << " n " << c.n << " memory " << c.memory;
    // Compared exactly, which is why the row for 0.09 expects 0.8999999999999999, the double that
    // ten times 0.09 gives.
    EXPECT_EQ(s.rungs, c.rungs) << c.options;
  }
}

catalog::Observable observable(std::string label, double coefficient,
                               std::vector<std::pair<std::uint32_t, char>> factors) {
  return catalog::Observable{std::move(label), coefficient, std::move(factors)};
}

// A propagation that answers from its arguments (values within the
// coefficient, as real ones are), raising the thresholds it is told to, and
// records every call.
struct Scripted {
  // The arguments of one call, kept so that a test can check what the ladder passed and in what
  // order.
  struct Call {
    double threshold;
    std::optional<std::uint32_t> max_weight;
    std::uint64_t cap;
    std::vector<zuverur_spd::ObservableTerm> terms;
  };
  std::vector<Call> calls;
  std::vector<double> raised;  // rung thresholds whose run ends at twice the rung
  // Counts calls from 1, as the call is recorded before the comparison; the default is out of
  // reach, so nothing fails.
  std::size_t fail_at = SIZE_MAX;

  // The returned function holds a pointer to this object, which must outlive it. Calls from all
  // observables add up in the same list.
  fabric::Propagation operation() {
    return [this](const zuverur_spd::RotCircuit&, std::span<const zuverur_spd::ObservableTerm> terms,
                  const zuverur_spd::Truncation& truncation, std::uint64_t cap) -> Result<fabric::Propagated> {
      // The terms are copied because the span points at a local of pauli_ladder that is gone by
      // the time the test looks.
      calls.push_back({truncation.threshold, truncation.max_weight, cap, {terms.begin(), terms.end()}});
      if (calls.size() == fail_at) return Error{"BadQubit(3)"};
      const bool raise = std::find(raised.begin(), raised.end(), truncation.threshold) != raised.end();
      const double c = terms.front().coefficient;
      const auto k = calls.size();
      // Call k answers c·k/8 with a bound of half the threshold and k as its peak. Eighths of
      // these coefficients are exact in binary, so the results can be compared as text, and the
      // value stays within ±|c| up to the eighth call.
      zuverur_spd::SpdResult r{c * static_cast<double>(k) / 8, truncation.threshold / 2, k};
      return fabric::Propagated{r, raise ? 2 * truncation.threshold : truncation.threshold};
    };
  }
};

TEST(PauliLadder, EntriesRungsAndRaisedThresholds) {
  // Of the possible rungs, 1000 times 0.002 is 2 and falls away, which leaves 0.2, 0.02 and 0.002.
  LadderSettings settings = ladder_settings(Json::parse(R"({"threshold":0.002,"max_weight":4})"), 5, k1GiB, 1);
  // Replaces the cap derived from memory with a number that is easy to recognise in the calls and
  // in the entries.
  settings.max_terms = 777;
  Scripted scripted;
  scripted.raised = {0.02, 0.002};
  const std::vector<catalog::Observable> observables = {observable("Z0 X4", 0.5, {{0, 'Z'}, {4, 'X'}}),
                                                        observable("Y2", -1.0, {{2, 'Y'}})};
  const auto entries = pauli_ladder(observables, zuverur_spd::RotCircuit{{}, 5}, settings, scripted.operation());
  ASSERT_TRUE(entries.ok()) << entries.error().message;

  ASSERT_EQ(scripted.calls.size(), 6u);
  // The ladder finishes one observable before the next, so calls 0 to 2 belong to the first and 3
  // to 5 to the second, each group starting again at the coarsest rung.
  for (std::size_t k = 0; k < 6; ++k) {
    EXPECT_EQ(scripted.calls[k].threshold, settings.rungs[k % 3]);
    EXPECT_EQ(scripted.calls[k].max_weight, std::optional<std::uint32_t>(4));
    EXPECT_EQ(scripted.calls[k].cap, 777u);
  }
  const std::vector<zuverur_spd::ObservableTerm> first = {{0.5, {{0, zuverur_spd::kLetterZ}, {4, zuverur_spd::kLetterX}}}};
  const std::vector<zuverur_spd::ObservableTerm> second = {{-1.0, {{2, zuverur_spd::kLetterY}}}};
  EXPECT_EQ(scripted.calls[0].terms, first);
  EXPECT_EQ(scripted.calls[3].terms, second);

  // The last rung (t itself) was raised, so the entry says so with the cap;
  // each rung entry carries its own raise only.
  const Json expected = Json::parse(R"([
    {"observable":"Z0 X4","coeff":0.5,"value":0.1875,"bound":0.001,"peak_terms":3,
     "threshold_reached":0.004,"max_terms":777,
     "ladder":[{"threshold":0.2,"value":0.0625,"bound":0.1,"peak_terms":1},
               {"threshold":0.02,"value":0.125,"bound":0.01,"peak_terms":2,"threshold_reached":0.04},
               {"threshold":0.002,"value":0.1875,"bound":0.001,"peak_terms":3,"threshold_reached":0.004}]},
    {"observable":"Y2","coeff":-1.0,"value":-0.75,"bound":0.001,"peak_terms":6,
     "threshold_reached":0.004,"max_terms":777,
     "ladder":[{"threshold":0.2,"value":-0.5,"bound":0.1,"peak_terms":4},
               {"threshold":0.02,"value":-0.625,"bound":0.01,"peak_terms":5,"threshold_reached":0.04},
               {"threshold":0.002,"value":-0.75,"bound":0.001,"peak_terms":6,"threshold_reached":0.004}]}])");
  // The text comparison covers member order too. As a check by hand, the third call gives 0.5·3/8
  // = 0.1875 with the bound 0.002/2 = 0.001, and the sixth gives -1·6/8 = -0.75.
  EXPECT_EQ(entries->dump(), expected.dump());

  // Only a coarser rung raised: the entry itself carries no raise.
  Scripted coarse;
  coarse.raised = {0.2};
  const auto quiet = pauli_ladder({observables[1]}, zuverur_spd::RotCircuit{{}, 5}, settings, coarse.operation());
  ASSERT_TRUE(quiet.ok());
  EXPECT_EQ(member_names((*quiet)[0]),
            (std::vector<std::string>{"observable", "coeff", "value", "bound", "peak_terms", "ladder"}));
  // The raised run ends at twice its rung, 2·0.2.
  EXPECT_EQ((*quiet)[0]["ladder"][0]["threshold_reached"], 0.4);
}

TEST(PauliLadder, OneRungHasNoLadderAndAFailureStopsEverything) {
  const LadderSettings settings = ladder_settings(Json::parse(R"({"ladder":false})"), 3, k1GiB, 1);
  const std::vector<catalog::Observable> observables = {observable("Z0", 1.0, {{0, 'Z'}}),
                                                        observable("Z1", 1.0, {{1, 'Z'}})};
  Scripted one;
  const auto entries = pauli_ladder(observables, zuverur_spd::RotCircuit{{}, 3}, settings, one.operation());
  ASSERT_TRUE(entries.ok());
  EXPECT_EQ(member_names((*entries)[1]),
            (std::vector<std::string>{"observable", "coeff", "value", "bound", "peak_terms"}));

  Scripted failing;
  // With one rung per observable, the second call is the second observable's. The first has
  // succeeded by then, and its entry must not come back with the error.
  failing.fail_at = 2;
  const auto failed = pauli_ladder(observables, zuverur_spd::RotCircuit{{}, 3}, settings, failing.operation());
  ASSERT_FALSE(failed.ok());
  EXPECT_EQ(failed.error().message, "BadQubit(3)");
}

// No observable's value can be off by more than |coeff| + |value| (its true
// value lies within ±|coeff|), so no bound is ever above that; a propagation
// whose own bound is not below it bounds nothing.
TEST(PauliLadder, ABoundIsNeverAboveWhatTheObservableCanBeOff) {
  // The rows cover a bound on either side of the trivial one and exactly at it. For c = 1 and v =
  // -3 the value returns to -1 and the trivial bound is 1 + 1 = 2, not 1 + 3. The NaN row must
  // fall back as well.
  const struct {
    double coefficient, value, bound;
    Settled settled;
  } cases[] = {
      {1.0, 0.0625, 541.0, {0.0625, 1.0625, false}},  // a bound that certifies nothing
      {1.0, 0.0625, 0.5, {0.0625, 0.5, true}},
      {-2.0, 0.5, 2.5, {0.5, 2.5, false}},          // exactly |c| + |v|: no smaller bound reached
      {-2.0, 0.5, 2.4, {0.5, 2.4, true}},
      {1.0, 1.5, 0.75, {1.0, 0.75, true}},           // a value past ±|c| comes back to it
      {1.0, -3.0, 7.0, {-1.0, 2.0, false}},
      {0.0, 0.0, 0.0, {0.0, 0.0, true}},             // a zero coefficient is exactly 0
      {1.0, 0.25, std::nan(""), {0.25, 1.25, false}},
  };
  for (const auto& c : cases) {
    const Settled got = settle(c.coefficient, c.value, c.bound);
    EXPECT_EQ(got.value, c.settled.value) << c.bound;
    EXPECT_EQ(got.bound, c.settled.bound) << c.bound;
    EXPECT_EQ(got.useful, c.settled.useful) << c.bound;
    // After clamping |v| is at most |c|, so |c| + |v| cannot pass 2|c|; this also holds for a zero
    // coefficient, where both sides are 0.
    EXPECT_LE(got.bound, 2 * std::abs(c.coefficient)) << c.bound;
  }

  // Through the ladder: every rung's bound is settled, and the entry says
  // when its own bound is no useful one.
  const LadderSettings settings = ladder_settings(Json::parse(R"({"threshold":0.002})"), 3, k1GiB, 1);
  // Answers with 5000 times the threshold as its bound. Even the finest rung, 0.002, then claims
  // 10, far above the 1 + 0.0625 the observable can be off by, so each rung has to fall back to
  // 1.0625.
  const auto loose = [](const zuverur_spd::RotCircuit&, std::span<const zuverur_spd::ObservableTerm>,
                        const zuverur_spd::Truncation& truncation, std::uint64_t) -> Result<fabric::Propagated> {
    return fabric::Propagated{zuverur_spd::SpdResult{0.0625, truncation.threshold * 5000, 9}, truncation.threshold};
  };
  const auto entries = pauli_ladder({observable("Z0", 1.0, {{0, 'Z'}})}, zuverur_spd::RotCircuit{{}, 3}, settings, loose);
  ASSERT_TRUE(entries.ok());
  const Json expected = Json::parse(R"([{"observable":"Z0","coeff":1.0,"value":0.0625,"bound":1.0625,"peak_terms":9,
    "no_useful_bound":true,
    "ladder":[{"threshold":0.2,"value":0.0625,"bound":1.0625,"peak_terms":9},
              {"threshold":0.02,"value":0.0625,"bound":1.0625,"peak_terms":9},
              {"threshold":0.002,"value":0.0625,"bound":1.0625,"peak_terms":9}]}])");
  // The rung entries show the settled bound but carry no "no_useful_bound" of their own; only the
  // enclosing entry has it.
  EXPECT_EQ(entries->dump(), expected.dump());
}

// A random program of one- and two-qubit gates, with enough rotations that
// the sum of terms grows well past one string.
std::vector<Op> random_program(splitmix::SplitMix64& g, std::uint32_t n, int count) {
  const Kind one[] = {Kind::H, Kind::S, Kind::T, Kind::Sx, Kind::Rx, Kind::Ry, Kind::Rz, Kind::U};
  const Kind two[] = {Kind::Cx, Kind::Cz, Kind::Crz, Kind::Rzz, Kind::Swap, Kind::Iswap};
  // The top 53 bits of the draw, scaled by 2^-53, give a double from 0 up to but not including 1;
  // shifting and scaling turn that into an angle from -3 up to 3.
  const auto angle = [&g] { return (static_cast<double>(g.next() >> 11) * 0x1.0p-53 - 0.5) * 6.0; };
  std::vector<Op> ops;
  // A Hadamard on each qubit first, so that the gates after it act on a superposition and not on a
  // basis state.
  for (std::uint32_t q = 0; q < n; ++q) ops.push_back(Op{Kind::H, {q}, {}});
  for (int i = 0; i < count; ++i) {
    const auto a = static_cast<std::uint32_t>(g.next() % n);
    if (g.next() % 2 == 0) {
      // The offset from a runs from 1 to n - 1, so b differs from a. With n = 6 and a = 5 the
      // offsets 1 to 5 give qubits 0 to 4.
      const auto b = static_cast<std::uint32_t>((a + 1 + g.next() % (n - 1)) % n);
      // The 6 here, like the 8 in the other branch, is the length of the array and has to follow
      // it.
      const Kind k = two[g.next() % 6];
      std::vector<double> params;
      if (k == Kind::Crz || k == Kind::Rzz) params.push_back(angle());
      ops.push_back(Op{k, {a, b}, params});
    } else {
      const Kind k = one[g.next() % 8];
      std::vector<double> params;
      if (k == Kind::Rx || k == Kind::Ry || k == Kind::Rz) params.push_back(angle());
      // A braced list is evaluated left to right, so the three angles are drawn in a fixed order.
      if (k == Kind::U) params = {angle(), angle(), angle()};
      ops.push_back(Op{k, {a}, params});
    }
  }
  return ops;
}

// ⟨Z_a Z_b⟩ of the program's state from the dense reference.
double zz_of(const qasm::Program& program, std::uint32_t a, std::uint32_t b) {
  const auto psi = cutrank_testing::state_of_program(program);
  double sum = 0.0;
  for (std::size_t i = 0; i < psi.size(); ++i) {
    const bool odd = (((i >> a) ^ (i >> b)) & 1) != 0;
    // std::norm is already the squared magnitude, so this is the probability itself.
    sum += (odd ? -1.0 : 1.0) * std::norm(psi[i]);
  }
  return sum;
}

TEST(PauliArm, AgreesWithTheStateVectorAndTheBoundCoversTheTruncation) {
  splitmix::SplitMix64 g(112);
  catalog::Request form = form_of(12, random_program(g, 12, 80));
  form.observables = {observable("Z0 Z5", 0.5, {{0, 'Z'}, {5, 'Z'}})};
  // The reported value includes the coefficient, so the reference is scaled by the same 0.5.
  const double exact = 0.5 * zz_of(form.program, 0, 5);
  catalog::Plan plan;
  plan.method = "pauli";
  plan.work = catalog::kPauliMost;
  plan.memory_bytes = k1GiB;

  // A threshold of 0 has no coarser rungs and no weight limit is set, so nothing should be cut off
  // and the result must match the reference with a bound of exactly 0.
  form.options = Json::parse(R"({"threshold":0})");
  Json document = Json::object();
  const Status ran = pauli(form, Json::object(), plan, nullptr, document);
  ASSERT_TRUE(ran.ok()) << ran.error().message;
  EXPECT_EQ(member_names(document), (std::vector<std::string>{"accuracy", "expectations"}));
  EXPECT_EQ(document["accuracy"].dump(), R"({"class":"bounded","threshold":0.0,"max_weight":null})");
  const Json& entry = document["expectations"][0];
  EXPECT_EQ(member_names(entry), (std::vector<std::string>{"observable", "coeff", "value", "bound", "peak_terms"}));
  EXPECT_NEAR(entry["value"].get<double>(), exact, 1e-10);
  EXPECT_EQ(entry["bound"].get<double>(), 0.0);
  // Shows that the exact run had real work to do; agreement on a handful of terms would prove
  // little.
  EXPECT_GT(entry["peak_terms"].get<std::uint64_t>(), 1000u);

  form.options = Json::parse(R"({"threshold":1e-3,"max_weight":3})");
  Json truncated = Json::object();
  ASSERT_TRUE(pauli(form, Json::object(), plan, nullptr, truncated).ok());
  const Json& rough = truncated["expectations"][0];
  EXPECT_EQ(truncated["accuracy"]["threshold"], 0.001);
  EXPECT_EQ(truncated["accuracy"]["max_weight"], 3);
  // Strings past weight 3 dropped whole leave no bound below what ⟨Z0 Z5⟩/2
  // can be off at all, and the class says so.
  EXPECT_EQ(truncated["accuracy"]["class"], rough.contains("no_useful_bound") ? "heuristic" : "bounded");
  ASSERT_EQ(rough["ladder"].size(), 3u);  // 1000·t is 1, not below it
  // The true value has to lie within the bound at each rung, not only at the last, and a bound of
  // 0 would deny that anything was dropped.
  for (const Json& rung : rough["ladder"]) {
    const double bound = rung["bound"].get<double>();
    EXPECT_GT(bound, 0.0) << rung.dump();
    EXPECT_LE(bound, 2 * 0.5) << rung.dump();
    EXPECT_LE(std::abs(rung["value"].get<double>() - exact), bound) << rung.dump();
  }
  // Rung 2 is the asked threshold, whose numbers the entry repeats.
  EXPECT_EQ(rough["value"], rough["ladder"][2]["value"]);
  EXPECT_EQ(rough["bound"], rough["ladder"][2]["bound"]);
}

TEST(PauliArm, ATightTermCapRaisesTheThresholdAndTheBoundStillCovers) {
  splitmix::SplitMix64 g(7);
  catalog::Request form = form_of(10, random_program(g, 10, 40));
  form.observables = {observable("Z0 Z5", 1.0, {{0, 'Z'}, {5, 'Z'}})};
  // With a threshold of 0 nothing is dropped for being small, so a threshold above 0 at the end
  // can only come from the cap of 16 terms.
  form.options = Json::parse(R"({"threshold":0,"max_terms":16})");
  const double exact = zz_of(form.program, 0, 5);
  catalog::Plan plan;
  plan.method = "pauli";
  plan.work = catalog::kPauliMost;
  plan.memory_bytes = k1GiB;
  Json document = Json::object();
  ASSERT_TRUE(pauli(form, Json::object(), plan, nullptr, document).ok());
  const Json& entry = document["expectations"][0];
  ASSERT_TRUE(entry.contains("threshold_reached")) << entry.dump();
  EXPECT_GT(entry["threshold_reached"].get<double>(), 0.0);
  // The cap is written beside the raised threshold so that a reader can see what forced it.
  EXPECT_EQ(entry["max_terms"], 16u);
  // The bound must also account for the terms dropped to stay under the cap.
  EXPECT_LE(std::abs(entry["value"].get<double>() - exact), entry["bound"].get<double>());
}

TEST(PauliArm, ATermCapPastWhatTheMemoryHoldsIsHeldToItAndSaid) {
  // One rotation on one qubit keeps the sum tiny, so neither cap gets in the way and only the note
  // differs between the two runs.
  catalog::Request form = form_of(3, {Op{Kind::Rx, {2}, {0.25}}});
  form.observables = {observable("Z2", 1.0, {{2, 'Z'}})};
  catalog::Plan plan;
  plan.method = "pauli";
  plan.work = catalog::kPauliMost;
  plan.memory_bytes = k1GiB;
  const std::string said = "options.max_terms 1000000000000 is more terms than this job's memory holds: ";
  for (const char* options : {R"({"max_terms":1000000000000})", R"({"max_terms":16})"}) {
    SCOPED_TRACE(options);
    form.options = Json::parse(options);
    Json document = Json::object();
    ASSERT_TRUE(pauli(form, Json::object(), plan, nullptr, document).ok());
    // A cap of 16 is used as asked, and then there is nothing to note.
    if (form.options.pauli.max_terms != 1000000000000u) {
      EXPECT_FALSE(document.contains("notes")) << document.dump();
      continue;
    }
    ASSERT_TRUE(document.contains("notes")) << document.dump();
    const std::string note = document["notes"][0].get<std::string>();
    ASSERT_EQ(note.rfind(said, 0), 0u) << note;
    // stoull stops at the first character that is not a digit, so this reads the cap out of the
    // middle of the sentence; rebuilding the note below then checks the rest of it.
    const std::uint64_t used = std::stoull(note.substr(said.size()));
    EXPECT_LT(used, 1000000000000u);
    EXPECT_EQ(note, said + std::to_string(used) + " used");
  }
}

// Eight qubits of 5,000 gates took more than a minute of processor time on
// a plan of 10,000: the propagations now share the plan's work as a budget
// of term updates. A plan priced from every term it may hold runs to its
// end within it; one of less work stops at what it priced, refused [J011],
// and so does one whose cancel flag is set ("cancelled"); no expectation is
// written then.
TEST(PauliArm, PropagationsStayWithinThePlansWork) {
  splitmix::SplitMix64 g(31);
  catalog::Request form = form_of(6, random_program(g, 6, 200));
  form.observables = {observable("Z0 Z5", 1.0, {{0, 'Z'}, {5, 'Z'}})};
  catalog::Plan plan;
  plan.method = "pauli";
  plan.memory_bytes = k1GiB;
  // The planner's own price for this program and memory, which the first run must be able to
  // finish within.
  plan.work = catalog::pauli_work(form, plan.memory_bytes);
  Json whole = Json::object();
  ASSERT_TRUE(pauli(form, Json::object(), plan, nullptr, whole).ok());
  // A budget of 0 is tried as well: it has to stop the run at once and must not be taken to mean
  // no limit.
  for (const std::uint64_t work : {plan.work / 400, std::uint64_t{0}}) {
    plan.work = work;
    Json document = Json::object();
    const Status stopped = pauli(form, Json::object(), plan, nullptr, document);
    ASSERT_FALSE(stopped.ok()) << work;
    const std::string& message = stopped.error().message;
    EXPECT_TRUE(message.starts_with("stopped in Z0 Z5 at threshold ")) << message;
    // The message names the plan's whole work, not what was left of it when this propagation
    // began.
    EXPECT_NE(message.find(": its propagation passed the " + std::to_string(work) + " term updates its plan priced"),
              std::string::npos)
        << message;
    EXPECT_TRUE(message.ends_with("[J011]"));
    EXPECT_FALSE(document.contains("expectations"));
  }
  // The work is raised again so that the budget cannot end the run first and the flag is the only
  // cause left.
  plan.work = catalog::kPauliMost;
  // Set before the run starts, so the outcome does not depend on timing.
  std::atomic<bool> stop{true};
  Json document = Json::object();
  const Status cancelled = pauli(form, Json::object(), plan, &stop, document);
  ASSERT_FALSE(cancelled.ok());
  EXPECT_EQ(cancelled.error().message, "cancelled");
}

// Held to one term, the propagation drops nearly everything and bounds
// nothing: the class says so, not "bounded".
TEST(PauliArm, NoUsefulBoundMakesTheClassHeuristic) {
  // The same seed, size and gate count as in the comparison with the state vector, where the exact
  // run needs more than 1000 terms; a cap of 1 must lose nearly all of them.
  splitmix::SplitMix64 g(112);
  catalog::Request form = form_of(12, random_program(g, 12, 80));
  form.observables = {observable("Z0 Z5", 0.5, {{0, 'Z'}, {5, 'Z'}})};
  form.options = Json::parse(R"({"threshold":0,"max_terms":1,"ladder":false})");
  const double exact = 0.5 * zz_of(form.program, 0, 5);
  catalog::Plan plan;
  plan.method = "pauli";
  plan.work = catalog::kPauliMost;
  plan.memory_bytes = k1GiB;
  Json document = Json::object();
  ASSERT_TRUE(pauli(form, Json::object(), plan, nullptr, document).ok());
  const Json& accuracy = document["accuracy"];
  EXPECT_EQ(accuracy["class"], "heuristic") << accuracy.dump();
  EXPECT_NE(accuracy["note"].get<std::string>().find("no bound below what the observable can be off"),
            std::string::npos);
  const Json& entry = document["expectations"][0];
  EXPECT_EQ(entry["no_useful_bound"], true) << entry.dump();
  const double value = entry["value"].get<double>();
  // Exact equality is meant: a bound that is not useful is replaced by |c| + |value|, here 0.5
  // plus the size of the reported value.
  EXPECT_EQ(entry["bound"].get<double>(), 0.5 + std::abs(value));
  // The fallback bound covers the true value by itself, since that value lies within ±0.5.
  EXPECT_LE(std::abs(value - exact), entry["bound"].get<double>());
}

TEST(PauliArm, FabricPlacementsAndRefusals) {
  catalog::Request form = form_of(3, {Op{Kind::Rx, {2}, {0.25}}});
  form.observables = {observable("Z2", 1.0, {{2, 'Z'}})};
  catalog::Plan plan;
  plan.method = "pauli";
  plan.work = catalog::kPauliMost;
  plan.memory_bytes = k1GiB;

  Json document = Json::object();
  // Naming a placement makes it report itself, and the report has to come between "accuracy" and
  // "expectations".
  ASSERT_TRUE(pauli(form, Json::parse(R"({"fabric":"cpu"})"), plan, nullptr, document).ok());
  EXPECT_EQ(member_names(document), (std::vector<std::string>{"accuracy", "fabric", "expectations"}));
  EXPECT_EQ(document["fabric"]["kernel"], "kiv.zuverur.spd/propagate");
  // An Rx by θ on a qubit in state 0 leaves ⟨Z⟩ = cos θ.
  EXPECT_NEAR(document["expectations"][0]["value"].get<double>(), std::cos(0.25), 1e-15);

  Json refused = Json::object();
  // The refusal comes from placing the run, after "accuracy" has been written, so that member
  // alone remains.
  const Status status = pauli(form, Json::parse(R"({"fabric":"accelerator"})"), plan, nullptr, refused);
  ASSERT_FALSE(status.ok());
  EXPECT_EQ(status.error().code(), "J013");
  EXPECT_EQ(member_names(refused), (std::vector<std::string>{"accuracy"}));
}

TEST(PauliRoad, PlannedRequestsRunOrAreRefused) {
  // The first two qubits form a Bell pair, so Z0 Z1 is 1 and X0 alone is 0; the third is turned by
  // 0.5, so Z2 is cos 0.5, about 0.877583.
  const std::string program =
      "OPENQASM 3.0; include \"stdgates.inc\"; qubit[3] q; h q[0]; cx q[0], q[1]; rx(0.5) q[2];";
  // Returns either the values as text or the message of whichever step refused, planning or
  // running, so that one string comparison serves both outcomes.
  const auto run = [&](const char* extra) -> std::string {
    Json request = Json::parse(extra);
    request["qasm"] = program;
    request["method"] = "pauli";
    const auto plan = catalog::plan(request, k1GiB);
    if (!plan.ok()) return plan.error().message;
    std::optional<Json> noted;
    const auto result = run_noting(request, *plan, noted);
    if (!result.ok()) return result.error().message;
    std::string out;
    for (const Json& e : (*result)["expectations"]) out += e["observable"].get<std::string>() + "=" +
                                                          std::to_string(e["value"].get<double>()) + " ";
    return out;
  };
  EXPECT_EQ(run(R"({"observables":["Z0 Z1","Z2","X0"]})"), "Z0 Z1=1.000000 Z2=0.877583 X0=0.000000 ");
  // Valid observables do not rescue a request that also asks for shots or amplitudes; it is
  // refused as a whole.
  EXPECT_EQ(run(R"({"observables":["Z0"],"shots":10})"), "pauli answers expectation values only [J011]");
  EXPECT_EQ(run(R"({"amplitudes":["000"],"observables":["Z0"]})"), "pauli answers expectation values only [J011]");
}

}  // namespace
}  // namespace kiv_zuverur::engine::run::pauli_tests
