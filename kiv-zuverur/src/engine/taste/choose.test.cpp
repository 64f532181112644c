/*
 * Tests the recording of choices from both ends: a table of requests that must be refused with an
 * exact message and an untouched profile, and two that must be accepted and stored in order. A
 * last table feeds hand-made verdicts straight to `proved`. The refusal cases also pin the order
 * of the checks, because some inputs are wrong in more than one way.
 */
#include "engine/taste/choose.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <string>

#include "hash.hpp"

namespace kiv_zuverur::engine::taste {
namespace {

using Json = nlohmann::ordered_json;

constexpr std::string_view kX = "OPENQASM 3.0;\nqubit[1] q;\nx q[0];\n";
// Two x gates cancel, so three act as one. The pair with `kX` is therefore equal as circuits but
// different as text, which gets it past the same-text check.
constexpr std::string_view kXThrice = "OPENQASM 3.0;\nqubit[1] q;\nx q[0];\nx q[0];\nx q[0];\n";
// The semicolon after the gate is left out, so reading fails.
constexpr std::string_view kBroken = "OPENQASM 3.0;\nqubit[1] q;\nx q[0]\n";

// Nine qubits, not Clifford, and an iswap that no rewrite takes: only the
// random rung can tell these apart, and it is not a proof.
std::string random_only(std::string_view tail) {
  std::string out = "OPENQASM 3.0;\nqubit[9] q;\n";
  for (int q = 0; q < 9; ++q) out += "h q[" + std::to_string(q) + "];\n";
  // The tail comes last, so two programs built here share everything before it. Two t gates make
  // one s, which means the pair in the table below really is equal and is still refused, since
  // sampling is all that supports it.
  return out + "cx q[0], q[8];\niswap q[1], q[2];\n" + std::string(tail);
}

// Takes the reader's own message at run time, so the expected text follows the reader's wording
// and only the prefix is pinned here. `text` must fail to read, as there is no error to take
// otherwise.
std::string chosen_message(std::string_view text, std::string_view prefix) {
  return std::string(prefix) + qasm::parse_lines_with(text, {}).error().message;
}

TEST(TasteChoose, RefusalsLeaveTheProfileAsItWas) {
  // The first case has a bad part, broken text and identical sides at once, so its message shows
  // that the part is checked first. In the unreadable chosen case the other side has extra text,
  // or the same-text refusal would come before reading. In the last case x gives |1⟩ and h gives
  // (|0⟩ + |1⟩)/√2, whose overlap is 1/√2 = 0.707107.
  const struct {
    const char* name;
    std::string chosen;
    std::string other;
    std::optional<std::string> part;
    std::string task;
    std::string message;
  } cases[] = {
      {"a part in capitals, checked before reading", std::string(kBroken), std::string(kBroken), "Economy",
       "equivalent", "Economy: a part is one of economy, clarity, insight, precision, utility"},
      {"an empty part", std::string(kX), std::string(kXThrice), "", "equivalent",
       ": a part is one of economy, clarity, insight, precision, utility"},
      {"the same text but a final line feed", std::string(kX), std::string(kX.substr(0, kX.size() - 1)), std::nullopt,
       "equivalent", "the two programs are the same text: there is nothing to choose"},
      {"the chosen text does not read", std::string(kBroken), std::string(kBroken) + "x q[0];", std::nullopt,
       "equivalent", chosen_message(kBroken, "the program chosen does not read: ")},
      {"the other text does not read", std::string(kX), std::string(kBroken), std::nullopt, "equivalent",
       chosen_message(kBroken, "the other program does not read: ")},
      {"a task in capitals", std::string(kX), std::string(kXThrice), std::nullopt, "Equivalent",
       "Equivalent: a task is equivalent (the same circuit) or prepares (the same state)"},
      {"different circuits", std::string(kX), "OPENQASM 3.0;\nqubit[1] q;\nz q[0];\n", std::nullopt, "equivalent",
       "the engine does not prove that they are the same circuit (both are Clifford circuits, and their tableaus "
       "differ): a choice is only between programs that do the same thing"},
      {"equal only on random states", random_only("t q[4];\nt q[4];\n"), random_only("s q[4];\n"), std::nullopt,
       "equivalent",
       "the engine does not prove that they are the same circuit (3 random product states give the same output up "
       "to one global phase: a check, not a proof; two different circuits pass it with probability zero): a choice "
       "is only between programs that do the same thing"},
      {"different states", std::string(kX), "OPENQASM 3.0;\nqubit[1] q;\nh q[0];\n", std::nullopt, "prepares",
       "the engine does not prove that they make the same state (on |0…0⟩ the outputs differ: their overlap is "
       "0.707107): a choice is only between programs that do the same thing"},
  };
  for (const auto& c : cases) {
    Profile profile;
    // The copy is taken before the call, so the comparison covers the whole profile and not just
    // its number of choices.
    const Profile before = profile;
    const auto answer = choose(profile, c.chosen, c.other, c.part, c.task, {}, 5);
    ASSERT_FALSE(answer.ok()) << c.name;
    EXPECT_EQ(answer.error().message, c.message) << c.name;
    EXPECT_EQ(profile, before) << c.name;
  }
}

TEST(TasteChoose, AProvedChoiceIsAppendedWithBothSidesAsGiven) {
  Profile profile;
  // Different circuits, the same state from zero: only "prepares" holds.
  const std::string chosen = "OPENQASM 3.0;\ninput int n;\nqubit[1] q;\nh q[0];\n";
  // Turning |0⟩ by pi/2 about y gives (|0⟩ + |1⟩)/√2, exactly what h gives. On |1⟩ the two differ
  // in sign, which is why the circuits are not equal. The declared input `n` changes no gate; it
  // is there so that the inputs have a value to record.
  const std::string other = "OPENQASM 3.0;\ninput int n;\nqubit[1] q;\nry(pi/2) q[0];\n";
  const auto answer = choose(profile, chosen, other, "clarity", "prepares", {{"n", 3}}, 17);
  ASSERT_TRUE(answer.ok()) << answer.error().message;
  EXPECT_EQ(answer->dump(), R"({"how":"state","choices":1})");
  ASSERT_EQ(profile.choices.size(), 1u);
  const Choice& c = profile.choices[0];
  EXPECT_EQ(c.chosen.digest, hash::hex(hash::blake3(chosen)));
  // A 32-byte digest written in hex takes two digits a byte, so 64 characters.
  EXPECT_EQ(c.chosen.digest.size(), 64u);
  EXPECT_EQ(c.other.digest, hash::hex(hash::blake3(other)));
  EXPECT_EQ(c.chosen.source, chosen);
  // The expected features come from reading the text again with the same inputs, as `choose` does;
  // without a value for `n` the two readings would not be alike.
  EXPECT_EQ(c.chosen.features, features_of(chosen, qasm::parse_lines_with(chosen, {{"n", 3}})->first));
  EXPECT_EQ(c.part, "clarity");
  EXPECT_EQ(c.task, "prepares");
  EXPECT_EQ(c.how, "state");
  EXPECT_EQ(c.inputs, (std::map<std::string, std::int64_t>{{"n", 3}}));
  EXPECT_EQ(c.at, 17u);

  // A second choice is appended after it.
  const auto second = choose(profile, std::string(kXThrice), std::string(kX), std::nullopt, "equivalent", {}, 0);
  // Both programs are Clifford circuits, so the tableau settles them, and the count of 2 shows
  // that the first choice was kept.
  ASSERT_TRUE(second.ok()) << second.error().message;
  EXPECT_EQ(second->dump(), R"({"how":"tableau","choices":2})");
  EXPECT_FALSE(profile.choices[1].part);
}

// The later rows cover malformed verdicts: no `how`, a number in its place, and an array instead
// of an object. Each must come out as unproved rather than throw. The "different" row shows that
// an exact rung does not help when the verdict itself is not "equivalent".
TEST(TasteChoose, OnlyTheExactRungsProve) {
  const struct {
    Json verdict;
    bool proved;
  } cases[] = {
      {Json{{"verdict", "equivalent"}, {"how", "exact"}}, true},
      {Json{{"verdict", "equivalent"}, {"how", "state"}}, true},
      {Json{{"verdict", "equivalent"}, {"how", "rewrites"}}, true},
      {Json{{"verdict", "equivalent"}, {"how", "tableau"}}, true},
      {Json{{"verdict", "equivalent"}, {"how", "random"}}, false},
      {Json{{"verdict", "equivalent"}}, false},
      {Json{{"verdict", "equivalent"}, {"how", 1}}, false},
      {Json{{"verdict", "different"}, {"how", "exact"}}, false},
      {Json::array({"equivalent", "exact"}), false},
  };
  for (const auto& c : cases) EXPECT_EQ(proved(c.verdict), c.proved) << c.verdict.dump();
}

}  // namespace
}  // namespace kiv_zuverur::engine::taste
