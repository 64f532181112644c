/*
 * Checks three parts of the noisy stabilizer road without running a whole job: the steps an op's
 * noise becomes, the JSON entries made from estimates, and the packed outcome tally. The first two
 * are compared with expected values written out by hand. For the tally, random keys go both to
 * PackedTally and, spelled out by outcome_text, to a plain string tally, and the two must print
 * the same JSON. outcome_text therefore has to stay independent of the packed code, or both sides
 * could share one mistake.
 */
#include "engine/methods/stabilizer.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <limits>

#include "engine/catalog/catalog.hpp"
#include "engine/run/run.hpp"
#include "json.hpp"
#include "qasm/program.hpp"
#include "splitmix.hpp"
#include "zuverur_tableau/frames.hpp"

namespace kiv_zuverur::engine::run {
namespace {

using zuverur_tableau::Clifford;
using zuverur_tableau::FrameStep;
using K = Clifford::Kind;

// A one-qubit op on qubit 2, a two-qubit op on (3, 1) and a three-qubit op
// on (0, 1, 2), each lowered to one gate.
CliffordOps three_ops() {
  // The fourth op has no gates and no qubits, so it must add no step. The three-qubit op's swap
  // touches only qubits 0 and 1, yet noise is expected on qubit 2 as well, because it follows the
  // op's qubit list and not its gates.
  return {{{Clifford{K::H, 2, 0}}, {2}},
          {{Clifford{K::Cx, 3, 1}}, {3, 1}},
          {{Clifford{K::Swap, 0, 1}}, {0, 1, 2}},
          {{}, {}}};
}

FrameStep gate(K kind, std::uint32_t a, std::uint32_t b = 0) { return FrameStep::Gate{Clifford{kind, a, b}}; }

TEST(FrameSteps, NoisePerOpShape) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    const char* name;
    catalog::BuiltinNoise noise;
    std::vector<FrameStep> steps;
  };
  const std::vector<FrameStep> gates_only = {gate(K::H, 2), gate(K::Cx, 3, 1), gate(K::Swap, 0, 1)};
  // Order matters, since whole step lists are compared: the gate first, then on each qubit
  // depolarizing before dephasing. The pair (3, 1) gets its phase flips in operand order, 3 then
  // 1, and no one-qubit depolarizing.
  const Case cases[] = {
      {"all zero", {}, gates_only},
      {"readout and damping are no steps", {.amplitude_damping = 0.2, .readout = 0.3}, gates_only},
      {"negative and NaN add nothing", {.depolarizing_1q = -0.1, .depolarizing_2q = nan, .dephasing = nan}, gates_only},
      {"two-qubit only",
       {.depolarizing_2q = 0.01},
       {gate(K::H, 2), gate(K::Cx, 3, 1), FrameStep::Depolarize2{3, 1, 0.01}, gate(K::Swap, 0, 1)}},
      {"one-qubit and dephasing",
       {.depolarizing_1q = 0.03, .dephasing = 0.05},
       {gate(K::H, 2), FrameStep::Depolarize1{2, 0.03}, FrameStep::PhaseFlip{2, 0.05}, gate(K::Cx, 3, 1),
        FrameStep::PhaseFlip{3, 0.05}, FrameStep::PhaseFlip{1, 0.05}, gate(K::Swap, 0, 1),
        FrameStep::Depolarize1{0, 0.03}, FrameStep::PhaseFlip{0, 0.05}, FrameStep::Depolarize1{1, 0.03},
        FrameStep::PhaseFlip{1, 0.05}, FrameStep::Depolarize1{2, 0.03}, FrameStep::PhaseFlip{2, 0.05}}},
      {"every channel",
       {.depolarizing_1q = 0.03, .depolarizing_2q = 0.15, .dephasing = 0.05},
       {gate(K::H, 2), FrameStep::Depolarize1{2, 0.03}, FrameStep::PhaseFlip{2, 0.05}, gate(K::Cx, 3, 1),
        FrameStep::Depolarize2{3, 1, 0.15}, FrameStep::PhaseFlip{3, 0.05}, FrameStep::PhaseFlip{1, 0.05},
        gate(K::Swap, 0, 1), FrameStep::Depolarize1{0, 0.03}, FrameStep::PhaseFlip{0, 0.05},
        FrameStep::Depolarize1{1, 0.03}, FrameStep::PhaseFlip{1, 0.05}, FrameStep::Depolarize1{2, 0.03},
        FrameStep::PhaseFlip{2, 0.05}}},
  };
  for (const Case& c : cases) EXPECT_EQ(frame_steps(three_ops(), c.noise), c.steps) << c.name;
}

TEST(EstimateEntries, ScaledByTheCoefficientAndNeverShort) {
  const std::vector<catalog::Observable> observables = {
      catalog::Observable{"a", -0.5, {{0, 'Z'}}},
      catalog::Observable{"b", std::numeric_limits<double>::infinity(), {{1, 'X'}}}};
  const std::vector<std::pair<double, double>> estimates = {{0.8, 0.01}, {0.5, 0.02}};
  const Json entries = estimate_entries(observables, estimates).value();
  // 0.8 × −0.5 gives −0.4, while the error 0.01 is scaled by the coefficient's size and stays
  // positive at 0.005.
  EXPECT_EQ(json::dump(entries[0]), R"({"observable":"a","coeff":-0.5,"value":-0.4,"stderr":0.005})");
  EXPECT_EQ(json::dump(entries[1]), R"({"observable":"b","coeff":null,"value":null,"stderr":null})");
  const auto short_list = estimate_entries(observables, std::span(estimates).first(1));
  ASSERT_FALSE(short_list.ok());
  EXPECT_TRUE(short_list.error().is_internal()) << short_list.error().message;
  EXPECT_EQ(short_list.error().message, "internal: the Pauli frames gave 1 expectation values for 2 observables");
}

using Words = std::vector<std::uint64_t>;

// The outcome string of a key written out character by character, pair by
// pair of the key's set bits.
std::string outcome_text(const qasm::Program& p, const Words& key) {
  std::string out(p.bit_count, '0');
  for (std::size_t w = 0; w < key.size(); ++w) {
    // Runs once a set bit: countr_zero gives the lowest one's place in word w, and v &= v - 1 then
    // clears it. Bit 3 of word 1 is pair 67.
    for (std::uint64_t v = key[w]; v != 0; v &= v - 1) {
      const std::uint32_t bit = p.pairs[w * 64 + static_cast<std::size_t>(std::countr_zero(v))].second;
      // Classical bit 0 is the last character. With four bits, a write to bit 2 lands at index 1
      // and gives 0100; a bit past the count is dropped.
      if (bit < p.bit_count) out[p.bit_count - 1 - bit] = '1';
    }
  }
  return out;
}

qasm::Program measuring(std::vector<qasm::Pair> pairs, std::uint32_t bits) {
  qasm::Program p;
  p.pairs = std::move(pairs);
  p.bit_count = bits;
  return p;
}

qasm::Program each_into_its_own(std::uint32_t bits) {
  std::vector<qasm::Pair> pairs;
  for (std::uint32_t b = 0; b < bits; ++b) pairs.push_back({b, b});
  return measuring(std::move(pairs), bits);
}

TEST(PackedTally, WritesWhatTheStringTallyWrites) {
  struct Case {
    const char* name;
    qasm::Program program;
    std::size_t distinct;  // keys drawn from this many random ones
    std::size_t adds;
  };
  // In the second case pairs 0 and 2 both write bit 2, so different keys can give one outcome and
  // must be merged, and pair 3 aims at bit 7 of four. In the fourth, a key of one word spreads
  // over 66 classical bits, which take two.
  const Case cases[] = {
      {"each pair its own bit, three words", each_into_its_own(130), 40, 300},
      {"shared, unwritten and out-of-range bits", measuring({{0, 2}, {1, 0}, {2, 2}, {3, 7}}, 4), 16, 200},
      {"no bits", measuring({}, 0), 1, 5},
      {"pairs in another order", measuring({{0, 1}, {1, 0}, {2, 65}, {3, 64}}, 66), 12, 100},
      // 2^21 characters an outcome: "counts" keeps 8 of the 12.
      {"kept by the bound", each_into_its_own(1U << 21), 12, 30},
  };
  splitmix::SplitMix64 gen(3);
  for (const Case& c : cases) {
    // Words rounded up: 130 pairs need 3, and no pairs need 0.
    const std::size_t width = (c.program.pairs.size() + 63) / 64;
    std::vector<Words> keys;
    for (std::size_t k = 0; k < c.distinct; ++k) {
      Words key(width, 0);
      // A few random bits: ties of count are frequent, so the order by
      // outcome is exercised.
      for (int b = 0; b < 6 && !c.program.pairs.empty(); ++b) {
        const std::size_t i = gen.next() % c.program.pairs.size();
        key[i / 64] |= std::uint64_t{1} << (i % 64);
      }
      keys.push_back(key);
    }
    PackedTally packed(c.program);
    Tally strings;
    for (std::size_t a = 0; a < c.adds; ++a) {
      const Words& key = keys[gen.next() % keys.size()];
      const std::uint64_t count = 1 + gen.next() % 2;
      packed.add(key.data(), count);
      strings[outcome_text(c.program, key)] += count;
    }
    // members() empties the tally, hence the move. Comparing printed text also checks the order of
    // the kept outcomes.
    EXPECT_EQ(json::dump(std::move(packed).members()), json::dump(counts(std::move(strings)))) << c.name;
  }
}

}  // namespace
}  // namespace kiv_zuverur::engine::run
