/*
 * Checks the reading of circuit and detector-model text, from single lines up to nested blocks.
 * The helpers circuit and model first split a text with lines, then hand the numbered lines and a
 * cursor to circuit_block or dem_block, so a case covers the whole path from raw text to items or
 * an error. Line numbers count from 1 in the raw text, blank and comment lines included, and the
 * expected messages depend on that. Refusals are compared as complete display strings, so changing
 * a message's wording means changing the table here.
 */
#include "zuverur_qec_text.hpp"

#include <gtest/gtest.h>

namespace kiv_zuverur::zuverur_qec_text {
namespace {

// The cursor is local and dropped on return, so a test sees the items or the error but not how far
// the reading got.
TextResult<std::vector<Item>> circuit(std::string_view text) {
  const std::vector<Line> numbered = lines(text);
  std::size_t position = 0;
  return circuit_block(numbered, position, false, 0, 0);
}

TextResult<std::vector<DemItem>> model(std::string_view text) {
  const std::vector<Line> numbered = lines(text);
  std::size_t position = 0;
  return dem_block(numbered, position, false, 0, 0);
}

// std::get throws std::bad_variant_access when the item is a Repeat, so a wrong kind of item fails
// the test instead of being misread.
const Instruction& instruction(const Item& item) { return std::get<Instruction>(item.item); }

// n nested blocks around one H.
std::string nested(int n, std::string_view word) {
  std::string text;
  for (int i = 0; i < n; ++i) text += std::string(word) + " 2 {\n";
  text += word == "REPEAT" ? "H 0\n" : "error(0.1) D0\n";
  for (int i = 0; i < n; ++i) text += "}\n";
  return text;
}

TEST(QecLines, NumberingCommentsAndBreaks) {
  const std::vector<Line> got = lines("# one\n\n  H 0 # flip\r\nX[a#b] 0\n \t\nM 1");
  ASSERT_EQ(got.size(), 3u);
  EXPECT_EQ(got[0].number, 3u);
  EXPECT_EQ(got[0].text, "H 0");
  EXPECT_EQ(got[1].number, 4u);
  EXPECT_EQ(got[1].text, "X[a");
  EXPECT_EQ(got[2].number, 6u);
  EXPECT_EQ(got[2].text, "M 1");
  EXPECT_TRUE(lines("").empty());
  EXPECT_TRUE(lines("\n# only\n\n").empty());
  // A non-breaking space (U+00A0) is white space too.
  EXPECT_EQ(lines("\xc2\xa0H 0\xc2\xa0")[0].text, "H 0");
}

TEST(QecHeads, TagsArgumentsAndRest) {
  const Head h = head("X_ERROR[t](0.1) 0", 1).value();
  EXPECT_EQ(h.name, "X_ERROR");
  EXPECT_EQ(h.tag, "t");
  ASSERT_EQ(h.args.size(), 1u);
  // An Arg compares by its spelling as well as its value, so 0.1 written as 1e-1 would not be
  // equal.
  EXPECT_EQ(h.args[0], (Arg{"0.1", 0.1}));
  EXPECT_EQ(h.rest, "0");
  EXPECT_TRUE(head("X_ERROR() 0", 1)->args.empty());
  EXPECT_EQ(head("X_ERROR(1e-3) 0", 1)->args[0].value, 0.001);
  // Spaces around each argument are trimmed, but the sign, the bare point and the capital E stay
  // in the kept spelling.
  EXPECT_EQ(head("F( -.5 , +2. ,1E+2)", 1)->args, (std::vector<Arg>{{"-.5", -0.5}, {"+2.", 2.0}, {"1E+2", 100.0}}));
  // Empty brackets give a tag that is present and empty; no brackets give no tag. The two must
  // stay distinguishable.
  EXPECT_EQ(head("X[] 0", 1)->tag, "");
  EXPECT_FALSE(head("TICK", 1)->tag.has_value());
}

TEST(QecTexts, Refusals) {
  struct Case {
    const char* text;
    bool is_model;
    const char* display;
  };
  // Some rows depend on where a failure is noticed. X[a#b] loses its closing bracket to the
  // comment cut before the head is read. The limit 16777216 has its own message, while 4294967296
  // is refused as no target at all. A REPEAT count of 2^64 gets the same message as a malformed
  // header. An unclosed block is reported at its opening line, an unmatched brace at its own.
  // Lower-case repeat is an ordinary instruction name in a circuit, so its brace is read as a
  // target.
  const Case cases[] = {
      {"X_ERROR(0.1)[t] 0", false, "line 1: unexpected '[t] 0' after 'X_ERROR'"},
      {"X_ERROR(0.1)0", false, "line 1: unexpected '0' after 'X_ERROR'"},
      {"X_ERROR(0.1,) 0", false, "line 1: '' is not a number"},
      {"X_ERROR(1.2.3) 0", false, "line 1: '1.2.3' is not a number"},
      {"X_ERROR(.) 0", false, "line 1: '.' is not a number"},
      {"X_ERROR(inf) 0", false, "line 1: 'inf' is not a finite number"},
      {"X_ERROR(NaN) 0", false, "line 1: 'NaN' is not a finite number"},
      {"X_ERROR(1e999) 0", false, "line 1: '1e999' is not a finite number"},
      {"X_ERROR(0.1 0", false, "line 1: a '(' is not closed"},
      {"X[a#b] 0", false, "line 1: a tag's '[' is not closed"},
      {"X[a[b] 0", false, "line 1: a tag holds a character this reader does not take (\\, [ or a newline)"},
      {"X[a\\b] 0", false, "line 1: a tag holds a character this reader does not take (\\, [ or a newline)"},
      {"# a\n# b\n-H 0", false, "line 3: expected an instruction name, found '-H 0'"},
      {"H 0\n} X 0", false, "line 2: expected an instruction name, found '} X 0'"},
      {"H 0\n}", false, "line 2: unmatched '}'"},
      {"DETECTOR rec[-0]", false, "line 1: rec[-0] names no measurement"},
      {"DETECTOR rec[-1", false, "line 1: 'rec[-1' is not a qubit target"},
      {"DETECTOR !rec[-1]", false, "line 1: 'rec[-1]' is not a qubit target"},
      {"DETECTOR rec[-x]", false, "line 1: 'x' is not a record offset"},
      {"X -5", false, "line 1: '-5' is not a qubit target"},
      {"X !", false, "line 1: an empty target"},
      {"X 4294967296", false, "line 1: '4294967296' is not a qubit target"},
      {"X 16777216", false, "line 1: qubit 16777216 is past the 16777216 a circuit here holds"},
      {"MPP X16777216", false, "line 1: qubit 16777216 is past the 16777216 a circuit here holds"},
      {"repeat 3 {\nH 0\n}", false, "line 1: '{' is not a qubit target"},
      {"REPEAT 3 { H 0\n}", false, "line 1: expected 'REPEAT <n> {'"},
      {"REPEAT -3 {\n}", false, "line 1: expected 'REPEAT <n> {'"},
      {"REPEAT 18446744073709551616 {\n}", false, "line 1: expected 'REPEAT <n> {'"},
      {"REPEAT(2) 3 {\n}", false, "line 1: REPEAT takes no arguments"},
      {"H 0\nREPEAT 3 {\nH 0", false, "line 2: this REPEAT block is not closed"},
      {"REPEAT 3 {\nH 0\n}\n}", false, "line 4: unmatched '}'"},
      {"REPEAT 3 {\n}", true, "line 1: unsupported model instruction 'REPEAT'"},
      {"error(0.1) D0\ndetector D1\nlogical_observable L0\nfoo D3", true,
       "line 4: unsupported model instruction 'foo'"},
      {"error(0.1) D0^D1", true, "line 1: '0^D1' is not a detector"},
      {"error(0.1) d5", true, "line 1: 'd5' is not a target"},
      {"error(0.1) L-1", true, "line 1: '-1' is not an observable"},
      {"error(0.1) D16777216", true, "line 1: detector 16777216 is past the 16777216 a model here holds"},
      {"repeat 3 { error(0.1) D0\n}", true, "line 1: expected 'repeat <n> {'"},
      {"repeat 3 {\nerror(0.1) D0", true, "line 1: this repeat block is not closed"},
      {"}", true, "line 1: unmatched '}'"},
  };
  for (const Case& c : cases) {
    const std::string got = c.is_model ? model(c.text).error().display() : circuit(c.text).error().display();
    EXPECT_EQ(got, c.display) << c.text;
  }
}

TEST(QecCircuits, Targets) {
  // A star becomes a Combiner with or without spaces around it, and two stars give two of them.
  // Lower-case Pauli letters are stored in upper case, and 16777215 is the largest qubit index
  // accepted.
  const auto items = circuit("MPP X1*Y2 Z3 x4 * y5**Z6\nX !5 +5 16777215\nDETECTOR rec[-1] sweep[0]").value();
  ASSERT_EQ(items.size(), 3u);
  using T = Target;
  EXPECT_EQ(instruction(items[0]).targets,
            (std::vector<Target>{T::Pauli{'X', 1}, T::Combiner{}, T::Pauli{'Y', 2}, T::Pauli{'Z', 3}, T::Pauli{'X', 4},
                                 T::Combiner{}, T::Pauli{'Y', 5}, T::Combiner{}, T::Combiner{}, T::Pauli{'Z', 6}}));
  EXPECT_EQ(instruction(items[1]).targets,
            (std::vector<Target>{T::Qubit{5, true}, T::Qubit{5, false}, T::Qubit{16777215, false}}));
  // The offset is stored as a positive distance back: rec[-1] becomes Record{1}.
  EXPECT_EQ(instruction(items[2]).targets, (std::vector<Target>{T::Record{1}, T::Sweep{0}}));
  EXPECT_EQ(instruction(items[2]).line, 3u);
  EXPECT_EQ(instruction(circuit("X !Z2").value()[0]).targets, (std::vector<Target>{T::Pauli{'Z', 2, true}}));
  EXPECT_TRUE(circuit("# nothing\n\n").value().empty());
}

TEST(QecCircuits, Blocks) {
  // A count of 0 with an empty body is accepted, as are a brace touching the count and a plus sign
  // before it.
  const auto items = circuit("REPEAT[r] 0 {\n}\nREPEAT 3{\nH 0\nREPEAT +2 {\nTICK\n}\n}").value();
  ASSERT_EQ(items.size(), 2u);
  const Repeat& empty = std::get<Repeat>(items[0].item);
  EXPECT_EQ(empty.count, 0u);
  EXPECT_EQ(empty.tag, "r");
  EXPECT_TRUE(empty.body.empty());
  const Repeat& outer = std::get<Repeat>(items[1].item);
  EXPECT_EQ(outer.count, 3u);
  // A block carries the line of its header, not of its first body line or closing brace.
  EXPECT_EQ(outer.line, 3u);
  ASSERT_EQ(outer.body.size(), 2u);
  EXPECT_EQ(instruction(outer.body[0]).name, "H");
  EXPECT_EQ(std::get<Repeat>(outer.body[1].item).count, 2u);
  // Thirty-two nested blocks read; the thirty-third fails at its own line.
  for (const char* word : {"REPEAT", "repeat"}) {
    const bool is_model = word[0] == 'r';
    const auto read = [&](int n) { return is_model ? model(nested(n, word)).ok() : circuit(nested(n, word)).ok(); };
    EXPECT_TRUE(read(32)) << word;
    const TextError e = is_model ? model(nested(33, word)).error() : circuit(nested(33, word)).error();
    EXPECT_EQ(e.display(),
              "line 33: blocks nested deeper than 32: write the inner ones out, or fold them into one "
              "with the product of their counts")
        << word;
  }
}

TEST(QecModels, ItemsAndTargets) {
  // Here the separator stands between spaces; the refusal table shows that D0^D1 without them is
  // an error. Unlike REPEAT in a circuit, repeat in a model accepts arguments.
  const auto items = model("error(0.1) D0 ^ D1 L0\nshift_detectors(1) 5\nrepeat(2) 3 {\ndetector[t] D2\n}").value();
  ASSERT_EQ(items.size(), 3u);
  const DemInstruction& error = std::get<DemInstruction>(items[0].item);
  using T = DemTarget;
  EXPECT_EQ(error.targets, (std::vector<DemTarget>{T::Detector{0}, T::Separator{}, T::Detector{1}, T::Observable{0}}));
  EXPECT_EQ(error.args, (std::vector<Arg>{{"0.1", 0.1}}));
  EXPECT_EQ(std::get<DemInstruction>(items[1].item).targets, (std::vector<DemTarget>{T::Number{5}}));
  const DemRepeat& block = std::get<DemRepeat>(items[2].item);
  EXPECT_EQ(block.count, 3u);
  ASSERT_EQ(block.body.size(), 1u);
  EXPECT_EQ(std::get<DemInstruction>(block.body[0].item).tag, "t");
  EXPECT_EQ(std::get<DemInstruction>(block.body[0].item).line, 4u);
}

}  // namespace
}  // namespace kiv_zuverur::zuverur_qec_text
