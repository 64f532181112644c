#include "zuverur_frame/line_texts.hpp"

#include "zuverur_frame/error_model.hpp"

#include <gtest/gtest.h>

#include <bit>

namespace kiv_zuverur::zuverur_qec_text {
namespace {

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
  EXPECT_EQ(h.args[0], (Arg{"0.1", 0.1}));
  EXPECT_EQ(h.rest, "0");
  EXPECT_TRUE(head("X_ERROR() 0", 1)->args.empty());
  EXPECT_EQ(head("X_ERROR(1e-3) 0", 1)->args[0].value, 0.001);
  EXPECT_EQ(head("F( -.5 , +2. ,1E+2)", 1)->args, (std::vector<Arg>{{"-.5", -0.5}, {"+2.", 2.0}, {"1E+2", 100.0}}));
  EXPECT_EQ(head("X[] 0", 1)->tag, "");
  EXPECT_FALSE(head("TICK", 1)->tag.has_value());
}

TEST(QecTexts, Refusals) {
  struct Case {
    const char* text;
    bool is_model;
    const char* display;
  };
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
  const auto items = circuit("MPP X1*Y2 Z3 x4 * y5**Z6\nX !5 +5 16777215\nDETECTOR rec[-1] sweep[0]").value();
  ASSERT_EQ(items.size(), 3u);
  using T = Target;
  EXPECT_EQ(instruction(items[0]).targets,
            (std::vector<Target>{T::Pauli{'X', 1}, T::Combiner{}, T::Pauli{'Y', 2}, T::Pauli{'Z', 3}, T::Pauli{'X', 4},
                                 T::Combiner{}, T::Pauli{'Y', 5}, T::Combiner{}, T::Combiner{}, T::Pauli{'Z', 6}}));
  EXPECT_EQ(instruction(items[1]).targets,
            (std::vector<Target>{T::Qubit{5, true}, T::Qubit{5, false}, T::Qubit{16777215, false}}));
  EXPECT_EQ(instruction(items[2]).targets, (std::vector<Target>{T::Record{1}, T::Sweep{0}}));
  EXPECT_EQ(instruction(items[2]).line, 3u);
  EXPECT_EQ(instruction(circuit("X !Z2").value()[0]).targets, (std::vector<Target>{T::Pauli{'Z', 2, true}}));
  EXPECT_TRUE(circuit("# nothing\n\n").value().empty());
}

TEST(QecCircuits, Blocks) {
  const auto items = circuit("REPEAT[r] 0 {\n}\nREPEAT 3{\nH 0\nREPEAT +2 {\nTICK\n}\n}").value();
  ASSERT_EQ(items.size(), 2u);
  const Repeat& empty = std::get<Repeat>(items[0].item);
  EXPECT_EQ(empty.count, 0u);
  EXPECT_EQ(empty.tag, "r");
  EXPECT_TRUE(empty.body.empty());
  const Repeat& outer = std::get<Repeat>(items[1].item);
  EXPECT_EQ(outer.count, 3u);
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

using zuverur_frame::ErrorModel;
using zuverur_frame::Mechanism;
using Part = Mechanism::Part;

TextResult<ErrorModel> expand_model(std::string_view text) {
  auto items = model(text);
  if (!items) return std::move(items).error();
  DemWalk walk;
  auto done = walk.items(*items, 0);
  if (!done) return std::move(done).error();
  return walk.finish();
}

TEST(QecModelWalk, ErrorLinesBecomeMechanisms) {
  struct Case {
    const char* text;
    std::vector<Mechanism> mechanisms;
    std::uint32_t detectors;
    std::uint32_t observables;
  };
  const std::optional<std::string> none;
  const Case cases[] = {
      {"error(0.1) D0 D1", {{0.1, {0, 1}, 0, {Part{{0, 1}, 0}}, none}}, 2, 0},
      {"error(0.1) D0 ^ D1 L0", {{0.1, {0, 1}, 1, {Part{{0}, 0}, Part{{1}, 1}}, none}}, 2, 1},
      // The parts cancel, or the detector cancels inside one part: only the
      // counts change.
      {"error(0.1) D0 ^ D0", {}, 1, 0},
      {"error(0.1) D1 D1", {}, 2, 0},
      {"error(0.1)", {}, 0, 0},
      {"error(0.1) L0", {{0.1, {}, 1, {Part{{}, 1}}, none}}, 0, 1},
      {"error(0) D0\nerror(1) D1", {{0.0, {0}, 0, {Part{{0}, 0}}, none}, {1.0, {1}, 0, {Part{{1}, 0}}, none}}, 2, 0},
      {"error[x](0.1) D2 L63", {{0.1, {2}, std::uint64_t{1} << 63, {Part{{2}, std::uint64_t{1} << 63}}, "x"}}, 3, 64},
      {"shift_detectors 2\nerror(0.1) D0", {{0.1, {2}, 0, {Part{{2}, 0}}, none}}, 3, 0},
      {"repeat 3 {\nerror(0.1) D0\nshift_detectors 1\n}",
       {{0.1, {0}, 0, {Part{{0}, 0}}, none}, {0.1, {1}, 0, {Part{{1}, 0}}, none}, {0.1, {2}, 0, {Part{{2}, 0}}, none}},
       3,
       0},
      {"repeat 0 {\nerror(0.1) D0\n}", {}, 0, 0},
      {"logical_observable L5\ndetector D4", {}, 5, 6},
      // Sorted by detectors, a list before the longer lists it begins, then
      // by mask, then untagged before tagged.
      {"error[b](0.1) D1\nerror(0.2) D0 D1\nerror(0.3) D1 L0\nerror(0.4) D0\nerror(0.5) D1",
       {{0.4, {0}, 0, {Part{{0}, 0}}, none},
        {0.2, {0, 1}, 0, {Part{{0, 1}, 0}}, none},
        {0.5, {1}, 0, {Part{{1}, 0}}, none},
        {0.1, {1}, 0, {Part{{1}, 0}}, "b"},
        {0.3, {1}, 1, {Part{{1}, 1}}, none}},
       2,
       1},
  };
  for (const Case& c : cases) {
    const ErrorModel got = expand_model(c.text).value();
    EXPECT_EQ(got.mechanisms, c.mechanisms) << c.text;
    EXPECT_EQ(got.detectors, c.detectors) << c.text;
    EXPECT_EQ(got.observables, c.observables) << c.text;
    EXPECT_TRUE(got.coords.empty()) << c.text;
  }
}

TEST(QecModelWalk, EqualMechanismsMerge) {
  const ErrorModel merged = expand_model("error(0.1) D0\nerror(0.2) D0").value();
  ASSERT_EQ(merged.mechanisms.size(), 1u);
  const double p = 0.1, q = 0.2;
  EXPECT_EQ(std::bit_cast<std::uint64_t>(merged.mechanisms[0].probability),
            std::bit_cast<std::uint64_t>((q + p) - (2.0 * p) * q));
  // The kept mechanism keeps its own parts and tag.
  EXPECT_EQ(merged.mechanisms[0].parts, (std::vector<Part>{Part{{0}, 0}}));

  // Three merge left to right; a different tag or mask keeps them apart.
  const ErrorModel three = expand_model("error(0.1) D0\nerror(0.2) D0\nerror(0.3) D0").value();
  ASSERT_EQ(three.mechanisms.size(), 1u);
  const double two = (q + p) - (2.0 * p) * q;
  EXPECT_EQ(three.mechanisms[0].probability, (0.3 + two) - (2.0 * two) * 0.3);
  EXPECT_EQ(expand_model("error[a](0.1) D0\nerror[b](0.2) D0").value().mechanisms.size(), 2u);
  EXPECT_EQ(expand_model("error[a](0.1) D0\nerror(0.2) D0").value().mechanisms.size(), 2u);
  EXPECT_EQ(expand_model("error(0.1) D0\nerror(0.2) D0 L1").value().mechanisms.size(), 2u);
  // Lines that flip the same in all but split it into other parts stay
  // apart: the second adds its chance to the edges D0 D1 and D1, not to D0.
  const ErrorModel split = expand_model("error[a](0.1) D0\nerror[a](0.2) D0 D1 ^ D1\nerror[a](0.3) D0").value();
  ASSERT_EQ(split.mechanisms.size(), 2u);
  EXPECT_EQ(split.mechanisms[0].probability, (0.3 + 0.1) - (2.0 * 0.1) * 0.3);
  EXPECT_EQ(split.mechanisms[0].parts, (std::vector<Part>{Part{{0}, 0}}));
  EXPECT_EQ(split.mechanisms[1].probability, 0.2);
  EXPECT_EQ(split.mechanisms[1].parts, (std::vector<Part>{Part{{0, 1}, 0}, Part{{1}, 0}}));
}

TEST(QecModelWalk, DetectorCoordinates) {
  struct Case {
    const char* text;
    std::vector<std::vector<double>> coords;
  };
  const Case cases[] = {
      {"shift_detectors(10) 0\ndetector(1, 2) D0", {{11, 2}}},
      {"shift_detectors(10) 0\ndetector(1, 2) D0\ndetector(5) D0", {{15}}},
      // Only the third coordinate moves; coordinates past the shift's end
      // are not moved.
      {"shift_detectors(0, 0, 1)\ndetector(1, 1, 1, 1) D1", {{}, {1, 1, 2, 1}}},
      // A line without arguments declares the detector and keeps its
      // coordinates.
      {"detector(3) D0\ndetector D0 D2", {{3}, {}, {}}},
      {"repeat 2 {\ndetector(0, 0) D0\nshift_detectors(0, 1) 1\n}", {{0, 0}, {0, 1}}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(expand_model(c.text).value().coords, c.coords) << c.text;
  }
}

TEST(QecModelWalk, Refusals) {
  struct Case {
    const char* text;
    const char* display;
  };
  const Case cases[] = {
      {"error(0.1) D0 ^", "line 1: a part between '^' separators is empty"},
      {"error(0.1) ^ D0", "line 1: a part between '^' separators is empty"},
      {"error(0.1) D0 ^ ^ D1", "line 1: a part between '^' separators is empty"},
      {"detector D0\nerror(1.5) D0", "line 2: probability 1.5 is outside [0, 1]"},
      {"error(-0.25) D0", "line 1: probability -0.25 is outside [0, 1]"},
      {"error(0.1) L64", "line 1: observable indices are 0 to 63"},
      {"error D0", "line 1: error takes one probability"},
      {"error(0.1, 0.2) D0", "line 1: error takes one probability"},
      {"error(0.1) D0 5", "line 1: error takes detector and observable targets"},
      {"detector D0 L0", "line 1: detector takes detector targets"},
      {"shift_detectors 1 2", "line 1: shift_detectors takes one count"},
      {"shift_detectors D1", "line 1: shift_detectors takes one count"},
      {"logical_observable L64", "line 1: logical_observable takes observable targets L0 to L63"},
      {"logical_observable D0", "line 1: logical_observable takes observable targets L0 to L63"},
      {"shift_detectors 16777215\nerror(0.1) D1", "line 2: detector 16777216 is past the 16777216 a model here holds"},
      {"shift_detectors 16777215\ndetector D1", "line 2: detector 16777216 is past the 16777216 a model here holds"},
      {"shift_detectors 16777216", "line 1: detector 16777216 is past the 16777216 a model here holds"},
      // The offset is held at the top of the range instead of wrapping.
      {"shift_detectors 1\nshift_detectors 18446744073709551615",
       "line 2: detector 18446744073709551615 is past the 16777216 a model here holds"},
      {"repeat 2 {\nerror(0.1) D0\nerror(2) D0\n}", "line 3: probability 2 is outside [0, 1]"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(expand_model(c.text).error().display(), c.display) << c.text;
  }
}

TEST(QecModelWalk, UnrollLimitNamesTheBlockPricedPastIt) {
  // A block is priced whole after its first pass: the outer block, whose
  // passes would carry the counter past the limit, is named, though its
  // inner block fits. Empty bodies: only the passes count.
  const TextError outer = expand_model("repeat 18446744073709551615 {\nrepeat 10000 {\n}\n}").error();
  EXPECT_EQ(outer.display(), "line 1: the blocks unroll to more than 50000000 instructions");
  // Exactly 50,000,000 is allowed.
  EXPECT_TRUE(expand_model("repeat 50000000 {\n}").ok());
}

// The refusal comes before the passes are walked: after one pass of a block
// whose price is past the limit, not after fifty million.
TEST(QecModelWalk, ABlockPastTheLimitIsRefusedAfterItsFirstPass) {
  const struct {
    const char* text;
    const char* display;
    std::uint64_t walked;  // instructions and passes counted when refused
  } cases[] = {
      {"repeat 100000000 {\nerror(0.1) D0\n}", "line 1: the blocks unroll to more than 50000000 instructions", 2},
      {"error(0.1) D1\nrepeat 25000000 {\nerror(0.1) D0\n}",
       "line 2: the blocks unroll to more than 50000000 instructions", 3},
      {"repeat 2 {\nrepeat 30000000 {\nshift_detectors 1\n}\n}",
       "line 2: the blocks unroll to more than 50000000 instructions", 3},
      {"repeat 10000000 {\nrepeat 10 {\n}\n}", "line 1: the blocks unroll to more than 50000000 instructions", 11},
  };
  for (const auto& c : cases) {
    auto items = model(c.text);
    ASSERT_TRUE(items.ok()) << c.text;
    DemWalk walk;
    const TextResult<Unit> walked = walk.items(*items, 0);
    ASSERT_FALSE(walked.ok()) << c.text;
    EXPECT_EQ(walked.error().display(), c.display) << c.text;
    EXPECT_EQ(walk.instructions, c.walked) << c.text;
  }
}

// A walk within a memory counts what it builds as it builds it: what the
// finished model holds is never more than the count, and a block of new
// mechanisms or coordinates is refused at the line where they pass the
// bound, long before its passes end; a block of one repeated line, merged
// into one mechanism, is not.
TEST(QecModelWalk, WithinAMemoryItEndsWhereWhatItHoldsPassesIt) {
  const char* const fits[] = {
      "error(0.1) D0 D1 ^ D2 L0\ndetector(1, 2, 3) D0\nerror[a_tag_of_more_than_fifteen](0.2) D1",
      "repeat 300 {\nerror(0.01) D0 D1 L0\ndetector(0, 1) D0\nshift_detectors(0, 1) 1\n}",
  };
  for (const char* text : fits) {
    auto items = model(text);
    ASSERT_TRUE(items.ok()) << text;
    DemWalk walk;
    ASSERT_TRUE(walk.items(*items, 0).ok()) << text;
    const std::uint64_t counted = walk.held_bytes + zuverur_frame::list_bytes(walk.mechanisms);
    EXPECT_GE(counted, zuverur_frame::model_bytes(walk.finish())) << text;
  }
  const struct {
    const char* text;
    const char* display;
  } refused[] = {
      {"repeat 3000000 {\nerror(0.01) D0 D1 L0\nshift_detectors 1\n}",
       "line 2: the model's mechanisms and coordinates so far take more than the 1048576 bytes it may hold"},
      {"repeat 3000000 {\ndetector(0, 1) D0\nshift_detectors 1\n}",
       "line 2: the model's mechanisms and coordinates so far take more than the 1048576 bytes it may hold"},
  };
  for (const auto& c : refused) {
    auto items = model(c.text);
    ASSERT_TRUE(items.ok()) << c.text;
    DemWalk walk;
    walk.most_bytes = 1 << 20;
    const TextResult<Unit> walked = walk.items(*items, 0);
    ASSERT_FALSE(walked.ok()) << c.text;
    EXPECT_EQ(walked.error().display(), c.display) << c.text;
    EXPECT_LT(walk.instructions, 100000U) << c.text;
  }
  auto merged = model("repeat 3000000 {\nerror(0.0000001) D0 D1 L0\n}");
  ASSERT_TRUE(merged.ok());
  DemWalk walk;
  walk.most_bytes = 1 << 20;
  EXPECT_TRUE(walk.items(*merged, 0).ok());
}

// A reading within a budget counts each item as it reads it (its lists,
// its longer texts, the list's room) and ends at the line where they pass
// the budget, before the rest of the text is read into items.
TEST(QecTextReading, ABudgetCountsTheItemsAndEndsWhereTheyPassIt) {
  std::string text = "repeat 2 {\n";
  for (int i = 0; i < 3000; ++i)
    text += "error[tag_of_more_than_fifteen_letters](0.001) D" + std::to_string(i) + " L0\n";
  text += "}\n";
  const std::vector<Line> numbered = lines(text);
  ReadBudget whole;
  std::size_t position = 0;
  ASSERT_TRUE(dem_block(numbered, position, false, 0, 0, &whole).ok());
  // Each line's tag and its lists are held beside its place in the list.
  EXPECT_GT(whole.held_bytes, 3000 * (sizeof(DemItem) + zuverur_frame::heap_bytes(40)));
  ReadBudget half{whole.held_bytes / 2, 0};
  position = 0;
  const auto cut = dem_block(numbered, position, false, 0, 0, &half);
  ASSERT_FALSE(cut.ok());
  EXPECT_EQ(cut.error().message, "the text's items read so far take more than the " + std::to_string(half.most_bytes) +
                                     " bytes they may hold");
  EXPECT_GT(cut.error().line, 2u);
  EXPECT_LT(cut.error().line, 3002u);
  EXPECT_LT(position, numbered.size());
}

// Walking the text one item at a time builds the model walking all its
// items gives, holds nothing of them once walked, ends at the first line
// at fault whether of reading or of the walk, and counts the item at hand
// against the walk's bound.
TEST(QecTextReading, TheTextIsWalkedOneItemAtATime) {
  const std::string text =
      "detector(1, 2) D0\nrepeat 3 {\nerror(0.01) D0 D1 L0\nshift_detectors(0, 1) 1\n}\nerror[t](0.2) D0 ^ D2";
  auto items = model(text);
  ASSERT_TRUE(items.ok());
  DemWalk all;
  ASSERT_TRUE(all.items(*items, 0).ok());
  DemWalk each;
  ASSERT_TRUE(each.text(lines(text)).ok());
  EXPECT_EQ(each.held_bytes, all.held_bytes);
  EXPECT_EQ(each.finish(), all.finish());

  const struct {
    const char* text;
    const char* display;
  } faults[] = {
      {"error(2) D0\nerror(0.1) Q1", "line 1: probability 2 is outside [0, 1]"},
      {"error(0.1) Q1\nerror(2) D0", "line 1: 'Q1' is not a target"},
      {"error(0.1) D0\n}", "line 2: unmatched '}'"},
      {"repeat 2 {\nerror(0.1) D0", "line 1: this repeat block is not closed"},
  };
  for (const auto& c : faults) {
    DemWalk walk;
    const auto walked = walk.text(lines(c.text));
    ASSERT_FALSE(walked.ok()) << c.text;
    EXPECT_EQ(walked.error().display(), c.display) << c.text;
  }

  std::string block = "error(0.1) D0\nrepeat 2 {\n";
  for (int i = 0; i < 2000; ++i) block += "error(0.001) D" + std::to_string(i) + "\n";
  block += "}\n";
  DemWalk small;
  small.most_bytes = 64 * 1024;
  const auto walked = small.text(lines(block));
  ASSERT_FALSE(walked.ok());
  EXPECT_NE(walked.error().message.find("the text's items read so far take more than the "), std::string::npos);
  EXPECT_GT(walked.error().line, 2u);
}

// Merging as they come gives the bits merging after a stable sort gives:
// the lines of each key in their own order.
TEST(QecModelWalk, MergedInLineOrderAcrossOtherKeys) {
  const ErrorModel got =
      expand_model("error(0.3) D1\nerror(0.1) D0\nerror(0.25) D1\nerror(0.2) D0\nerror(0.05) D0").value();
  ASSERT_EQ(got.mechanisms.size(), 2u);
  const auto merge = [](double p, double q) { return (q + p) - (2.0 * p) * q; };
  EXPECT_EQ(got.mechanisms[0].probability, merge(merge(0.1, 0.2), 0.05));
  EXPECT_EQ(got.mechanisms[1].probability, merge(0.3, 0.25));
  // Many repeated lines keep one mechanism.
  EXPECT_EQ(expand_model("repeat 1000 {\nerror(0.001) D0 L0\n}").value().mechanisms.size(), 1u);
}

}  // namespace
}  // namespace kiv_zuverur::zuverur_qec_text
