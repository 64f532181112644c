/*
 * Checks each kind of edit by finding a seed whose draws lead `mutate` down the wanted branch,
 * then comparing the whole resulting text. The draws come in a fixed order: the line, the kind of
 * edit modulo 6, then whatever that edit needs. Changing the order or the modulus of a draw in
 * `mutate` therefore breaks these tests even if the edits stay the same.
 */
#include "engine/discover/mutate.hpp"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace kiv_zuverur::engine::discover {
namespace {

using Gates = std::optional<std::vector<std::string>>;

// A generator whose next draws, each taken modulo its number, give the
// wanted values in order: the edit's choices made by the test.
splitmix::SplitMix64 steered(const std::vector<std::pair<std::uint64_t, std::uint64_t>>& draws) {
  // Tries seeds from 0 up until one fits, so the expected effort is the product of the moduli:
  // draws modulo 1, 6, 2 and 2 take about 24 seeds.
  for (std::uint64_t seed = 0;; ++seed) {
    splitmix::SplitMix64 probe(seed);
    bool fits = true;
    for (const auto& [modulus, value] : draws) fits = fits && probe.next() % modulus == value;
    // A new generator is returned because the probe has already used up its draws.
    if (fits) return splitmix::SplitMix64(seed);
  }
}

// These follow the case order of the switch in `mutate`; 5 reaches its default branch.
constexpr std::uint64_t kDelete = 0, kDuplicate = 1, kSwapLines = 2, kRename = 3, kShift = 4, kSwapOperands = 5;

std::string edited(std::string_view text, const std::vector<std::pair<std::uint64_t, std::uint64_t>>& draws,
                   const Gates& gates = std::nullopt) {
  splitmix::SplitMix64 generator = steered(draws);
  return mutate(text, generator, gates);
}

// "measure" is looked for anywhere in the line, so "remeasured" is refused, whereas the leading
// word must match whole and in case, so "resets" and "Qubit" pass.
TEST(DiscoverMutate, OnlyGateStatementsAreMutable) {
  const struct {
    const char* line;
    bool mutable_;
  } cases[] = {
      {"  cx q[0], q[1];", true},
      {"h q[i];", true},
      {"rz(pi / 2) q[0];", true},
      {"U(0, 0, 0) q[0];", true},
      {"c[0] = measure q[0];", false},
      {"measure q[0] -> c[0];", false},
      {"remeasured q[0];", false},
      {"x = 3;", false},
      {"reset q[0];", false},
      {"barrier q;", false},
      {"qubit[2] q;", false},
      {"input uint n;", false},
      {"if (c[0]) x q[0];", false},
      {"OPENQASM 3.0;", false},
      {"include \"stdgates.inc\";", false},
      {"for uint i in [0:2] {", false},
      {"h q[0]", false},
      {"   ", false},
      {"resets q[0];", true},
      {"Qubit q;", true},
  };
  for (const auto& c : cases) EXPECT_EQ(is_mutable(c.line), c.mutable_) << c.line;
}

// Deleting the sole line leaves nothing to join, yet the final line feed is put back, giving "\n".
// For a shift the draws after the kind pick the operand and then the sign: even adds 1, odd
// subtracts 1.
TEST(DiscoverMutate, EachEditOfOneStatement) {
  const std::string text = "  cx q[0], q[1];\n";
  const struct {
    const char* name;
    std::vector<std::pair<std::uint64_t, std::uint64_t>> draws;  // after the line's draw
    std::string want;
  } cases[] = {
      {"delete", {{6, kDelete}}, "\n"},
      {"duplicate", {{6, kDuplicate}}, "  cx q[0], q[1];\n  cx q[0], q[1];\n"},
      {"swap with no mutable line after", {{6, kSwapLines}}, text},
      {"swap operands", {{6, kSwapOperands}}, "  cx q[1], q[0];\n"},
      {"shift the first operand up", {{6, kShift}, {2, 0}, {2, 0}}, "  cx q[0 + 1], q[1];\n"},
      {"shift the second operand down", {{6, kShift}, {2, 1}, {2, 1}}, "  cx q[0], q[1 - 1];\n"},
      {"rename to the third of cy, cz, ch, swap", {{6, kRename}, {4, 2}}, "  ch q[0], q[1];\n"},
  };
  for (const auto& c : cases) {
    // With one editable line the line draw is taken modulo 1 and is 0 for any seed.
    std::vector<std::pair<std::uint64_t, std::uint64_t>> draws = {{1, 0}};
    draws.insert(draws.end(), c.draws.begin(), c.draws.end());
    EXPECT_EQ(edited(text, draws), c.want) << c.name;
  }
}

TEST(DiscoverMutate, RenamesKeepToTheGateListAsWritten) {
  const std::string h = "h q[0];\n";
  // The list is matched as written, so "H" and "CX" admit none of the lower-case names; with no
  // candidate left, no name is drawn and the line stays.
  EXPECT_EQ(edited(h, {{1, 0}, {6, kRename}}, Gates{{"H", "CX"}}), h);
  EXPECT_EQ(edited(h, {{1, 0}, {6, kRename}, {1, 0}}, Gates{{"h", "x"}}), "x q[0];\n");
  // An empty list leaves out nothing: the tenth of the other ten is id.
  EXPECT_EQ(edited(h, {{1, 0}, {6, kRename}, {10, 9}}, Gates{std::vector<std::string>{}}), "id q[0];\n");
  // A word with a parameter list is never renamed.
  EXPECT_EQ(edited("rz(0.5) q[0];\n", {{1, 0}, {6, kRename}}), "rz(0.5) q[0];\n");
}

TEST(DiscoverMutate, ShiftingAnOperandWithoutAnIndexChangesNothing) {
  // Without brackets the edit stops after the operand draw, so no sign is drawn.
  EXPECT_EQ(edited("h q;\n", {{1, 0}, {6, kShift}, {1, 0}}), "h q;\n");
  EXPECT_EQ(edited("foo r[2]x;\n", {{1, 0}, {6, kShift}, {1, 0}, {2, 1}}), "foo r[2 - 1];\n");
}

// Carriage returns go even when the edit itself does nothing, because the text is split and joined
// again. The editable lines are h and cx, so the line draw is modulo 2.
TEST(DiscoverMutate, LinesComeBackWithLineFeedsAndTheFinalOneAsGiven) {
  const std::string crlf = "OPENQASM 3.0;\r\nqubit[2] q;\r\nh q[0];\r\ncx q[0], q[1];\r\n";
  // The second mutable line, swapped with no mutable line after it.
  EXPECT_EQ(edited(crlf, {{2, 1}, {6, kSwapLines}}), "OPENQASM 3.0;\nqubit[2] q;\nh q[0];\ncx q[0], q[1];\n");
  EXPECT_EQ(edited(crlf, {{2, 0}, {6, kSwapLines}}), "OPENQASM 3.0;\nqubit[2] q;\ncx q[0], q[1];\nh q[0];\n");
  EXPECT_EQ(edited("qubit[1] q;\nx q[0];", {{1, 0}, {6, kDuplicate}}), "qubit[1] q;\nx q[0];\nx q[0];");
  EXPECT_EQ(edited("qubit[1] q;\nx q[0];", {{1, 0}, {6, kDelete}}), "qubit[1] q;");
}

TEST(DiscoverMutate, ATextWithoutAMutableLineComesBackWholeWithoutADraw) {
  splitmix::SplitMix64 generator(7);
  const std::string text = "OPENQASM 3.0;\r\nqubit[2] q;\r\n";
  EXPECT_EQ(mutate(text, generator, std::nullopt), text);
  // An equal state proves no draw was made; the carriage returns survive because the text is
  // returned before any joining.
  EXPECT_EQ(generator.state(), splitmix::SplitMix64(7).state());
}

}  // namespace
}  // namespace kiv_zuverur::engine::discover
