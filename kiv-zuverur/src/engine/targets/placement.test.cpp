/*
 * Pins down which program placement chooses, how it words the choice, what it refuses, and the
 * exact shape of the JSON record. Most cases use short chains from the fixture, where the winning
 * layout can be worked out by hand; the heavy-hex case checks only relations that hold whichever
 * layout wins. The coupling and record tests fill in targets and gates directly, to reach
 * resonators and edge values without a full placement.
 */
#include "engine/targets/placement.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <limits>

#include "engine/targets/library.hpp"
#include "engine/targets/placement.test.hpp"
#include "numeric/repro.hpp"
#include "splitmix.hpp"
#include "text.hpp"

namespace kiv_zuverur::engine::targets::layout {
namespace {

namespace fx = placement_fixture;
namespace nat = zuverur_toolchain::native;

const std::vector<std::uint32_t> kBothMeasured = {0, 1};

// A failed placement is recorded and an empty Placement returned, so the calling test goes on to
// its own expectations. The message is streamed only when the expectation fails, so error() is not
// read on a success.
Placement placed(const Target& target, const quantum::Circuit& circuit, std::span<const std::uint32_t> measured) {
  Result<Placement> placement = place(circuit, measured, target);
  EXPECT_TRUE(placement.ok()) << placement.error().message;
  return placement.ok() ? std::move(placement).value() : Placement{};
}

TEST(Place, TakesTheCompilersOwnLayoutWhenTheTargetStatesNoErrors) {
  const Target quiet = fx::target_of(fx::Device{4, fx::chain(4), {}, {}});
  const Placement p = placed(quiet, fx::entangling(2, {{0, 1}}), kBothMeasured);
  EXPECT_EQ(p.chosen, "the target states no errors: the compiler's own layout, the fewest swaps");
  EXPECT_EQ(p.layouts_compared, 1u);
  EXPECT_EQ(p.program.layout, p.fewest_layout);
  EXPECT_EQ(p.log_success, p.fewest_log_success);

  // One qubit's T1 of 0 is a stated figure: the candidates are compared.
  Target with_t1 = quiet;
  // The figure sits on qubit 3, away from the places 0 and 1 the compiler takes, so candidates are
  // compared but none can gain on the baseline.
  with_t1.qubits[3].t1_us = 0.0;
  const Placement q = placed(with_t1, fx::entangling(2, {{0, 1}}), kBothMeasured);
  EXPECT_GT(q.layouts_compared, 1u);
  EXPECT_EQ(q.chosen, "of " + std::to_string(q.layouts_compared) +
                          " layouts and their routes, none more likely to succeed than the compiler's own, the fewest "
                          "swaps");
}

TEST(Place, PrefersALayoutMoreLikelyToSucceedOnlyWhenItGainsMoreThanRounding) {
  // The compiler starts at the lowest place, on the noisy pair 0-1.
  const Target noisy = fx::target_of(fx::Device{4, fx::chain(4), {}, {{{0, 1}, 0.2}, {{1, 2}, 0.01}, {{2, 3}, 0.01}}});
  const Placement p = placed(noisy, fx::entangling(2, {{0, 1}}), kBothMeasured);
  EXPECT_EQ(p.fewest_layout, (std::vector<std::uint16_t>{0, 1}));
  // Pairs 1-2 and 2-3 are equally good at 0.01, so this also fixes which of two equal candidates
  // is kept.
  EXPECT_EQ(p.program.layout, (std::vector<std::uint16_t>{1, 2}));
  EXPECT_GT(p.log_success, p.fewest_log_success);
  // The probabilities are one less each pair's error, 1 − 0.01 and 1 − 0.2: nothing else in this
  // program costs anything on the fixture's device.
  EXPECT_EQ(p.chosen, "noise-aware: of " + std::to_string(p.layouts_compared) +
                          " layouts and their routes, the highest expected success (0.990000, against 0.800000 for "
                          "the fewest swaps)");

  // Equal errors everywhere: no candidate gains, so the compiler's own stays.
  const Target even =
      fx::target_of(fx::Device{4, fx::chain(4), {}, {{{0, 1}, 0.01}, {{1, 2}, 0.01}, {{2, 3}, 0.01}}});
  const Placement q = placed(even, fx::entangling(2, {{0, 1}}), kBothMeasured);
  EXPECT_EQ(q.program.layout, q.fewest_layout);
  // Searching backwards from position 0 tests for a prefix: the text for a kept baseline starts
  // with "of ", the one for a winning candidate with "noise-aware".
  EXPECT_EQ(q.chosen.rfind("of ", 0), 0u) << q.chosen;
}

TEST(Place, TheFewestSwapsAreTheFewestOfEveryProgramCompiled) {
  // On the heavy hex, candidates routed over the weighted paths often need
  // fewer swaps than the compiler's own layout search found.
  const auto heavy_hex = library::get("synthetic-heavy-hex-27");
  // Stops the test here, because the target is dereferenced below.
  ASSERT_TRUE(heavy_hex);
  for (const std::uint64_t seed : {3, 27, 41}) {
    for (const std::uint8_t qubits : {8, 12}) {
      // Seeded afresh for each size, so a case draws the same pairs whichever cases ran before it.
      splitmix::SplitMix64 draws(seed);
      std::vector<std::pair<std::uint8_t, std::uint8_t>> pairs;
      // Two pairs per qubit, 16 for 8 qubits and 24 for 12. Draws of the same qubit twice are
      // thrown away, while a repeated pair is kept.
      while (pairs.size() < 2u * qubits) {
        const auto a = static_cast<std::uint8_t>(draws.next() % qubits);
        const auto b = static_cast<std::uint8_t>(draws.next() % qubits);
        if (a != b) pairs.emplace_back(a, b);
      }
      std::vector<std::uint32_t> measured(qubits);
      for (std::uint32_t q = 0; q < qubits; ++q) measured[q] = q;
      const Placement p = placed(*heavy_hex, fx::entangling(qubits, pairs), measured);
      // Fails if the fewest were taken from the compiler's own layout alone and the chosen
      // candidate needed fewer swaps than that.
      EXPECT_LE(p.fewest_swaps, p.program.swaps) << "seed " << seed << ", " << int{qubits} << " qubits";
      // Nothing is claimed about the scores when the layouts differ, as a candidate may then have
      // won.
      if (p.program.layout == p.fewest_layout) {
        EXPECT_EQ(p.log_success, p.fewest_log_success);
      }
    }
  }
}

TEST(Place, RefusesAProgramWiderThanTheLargestConnectedPart) {
  // The device has 5 qubits, but its parts hold 3 and 2, so a width of 4 fits the device and no
  // single part. The circuit entangles only qubits 0 and 1; the refusal goes by its full width,
  // idle qubits included.
  const Target split = fx::target_of(fx::Device{5, {{0, 1}, {1, 2}, {3, 4}}, {}, {}});
  const Result<Placement> p = place(fx::entangling(4, {{0, 1}}), kBothMeasured, split);
  ASSERT_FALSE(p.ok());
  EXPECT_EQ(p.error().message, "the program needs 4 connected qubits; the target's largest connected part has 3");
}

TEST(CouplingOf, JoinsAResonatorOnlyWhereAGateOtherThanMoveIsOffered) {
  // Qubits 0 and 1 both move into resonator 2; only 1 has a cz with it.
  Target target;
  target.qubits.resize(3);
  target.qubits[2].resonator = true;
  target.coupling = {{0, 2}, {1, 2}};
  // The second move lists the resonator first, which checks that coupling_of turns it round before
  // building the map.
  target.gates = {GateAt{"cz", {1, 2}, std::nullopt, std::nullopt}, GateAt{"move", {0, 2}, std::nullopt, std::nullopt},
                  GateAt{"move", {2, 1}, std::nullopt, std::nullopt}};
  const Result<Coupling> map = coupling_of(target);
  ASSERT_TRUE(map.ok()) << map.error().message;
  // A move alone does not join the pair, yet can_move below still holds for it: the two are kept
  // apart in the map.
  EXPECT_FALSE(map->joined(0, 2));
  EXPECT_TRUE(map->joined(1, 2));
  EXPECT_TRUE(map->can_move(0, 2));
  EXPECT_TRUE(map->can_move(1, 2));
}

TEST(PlacementJson, WritesTheRecordInOrderWithItsEdgeValues) {
  const Target quiet = fx::target_of(fx::Device{3, fx::chain(3), {}, {}});
  Placement p = placed(quiet, fx::entangling(2, {{0, 1}}), kBothMeasured);
  const Json record = placement_json(p);
  std::vector<std::string> members;
  for (const auto& [key, value] : record.items()) members.push_back(key);
  // Compares names in order, so adding, removing or reordering a member fails here. There is no
  // "moves" member, as this target has no move entry.
  EXPECT_EQ(members, (std::vector<std::string>{"basis", "exact", "layout", "final_layout", "swaps", "native_gates",
                                               "two_qubit_gates", "expected_success", "fewest_swaps",
                                               "layouts_compared", "chosen", "expected_success_is", "checked", "notes",
                                               "two_qubit_pairs", "two_qubit_pairs_are"}));
  EXPECT_EQ(record["basis"], "rzsxxcz");
  EXPECT_EQ(record["notes"], Json::array());
  // A target without errors scores a logarithm of 0, and exp(0) is exactly 1.
  EXPECT_EQ(record["expected_success"], 1.0);
  EXPECT_EQ(record["fewest_swaps"]["layout"], record["layout"]);
  EXPECT_EQ(record["fewest_swaps"]["expected_success"], record["expected_success"]);

  // A resonator's moves count as two-qubit gates and have their own member.
  struct Case {
    double log_success;
    Json expected_success;
  };
  // Impossible, undefined and ordinary scores: −∞ must be written as 0, NaN as null, and −0.5 as
  // its exponential.
  const Case cases[] = {{-std::numeric_limits<double>::infinity(), 0.0},
                        {std::numeric_limits<double>::quiet_NaN(), nullptr},
                        {-0.5, repro::exp(-0.5)}};
  // The entry makes the "moves" member appear and gives move the gate it is costed as.
  p.native.entries.push_back(NativeEntry{"move", "move"});
  // These gates replace the compiled ones by hand and are never verified, which is enough because
  // placement_json only reads and counts. Sx acts on one qubit, so it adds to the 4 native gates
  // but not to the 3 two-qubit ones.
  p.program.gates = {nat::Move{0, 2}, nat::Cz{1, 2}, nat::Sx{0}, nat::Move{0, 2}};
  for (const Case& c : cases) {
    p.log_success = c.log_success;
    p.fewest_log_success = c.log_success;
    const Json r = placement_json(p);
    EXPECT_EQ(r["expected_success"], c.expected_success);
    EXPECT_EQ(r["fewest_swaps"]["expected_success"], c.expected_success);
    EXPECT_EQ(r["native_gates"], 4u);
    EXPECT_EQ(r["two_qubit_gates"], 3u);
    EXPECT_EQ(r["moves"], 2u);
  }
  // Each pair once per gate, in pair order, with the target's gate it is
  // costed as.
  EXPECT_EQ(placement_json(p)["two_qubit_pairs"], Json::parse(R"([
    {"gate": "move", "pair": [0, 2], "count": 2, "as": "move"},
    {"gate": "cz", "pair": [1, 2], "count": 1, "as": "cz"}])"));
}

}  // namespace
}  // namespace kiv_zuverur::engine::targets::layout
