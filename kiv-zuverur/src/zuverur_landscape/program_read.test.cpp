/*
 * Checks the ruxML reader from the outside: a program text goes in, and either the exact refusal
 * sentence or the built landscape, run line and warnings come out. Refusals come first, then one
 * program that mixes many statements, then the number, token and spelling helpers called directly.
 * The last test reads the examples and passes the settling ones on to the settle kernel, so a
 * change in the kernel or in grading can fail it too.
 */
#include <gtest/gtest.h>

#include <string>

#include "zuverur_landscape/job.hpp"
#include "zuverur_landscape/program.hpp"
#include "zuverur_landscape/kernels/settle.hpp"

namespace kiv_zuverur::zuverur_landscape::program {
namespace {

// Folds both outcomes of a read into one string, so that accepted texts can stand in the same
// table as refused ones.
std::string refusal_of(const std::string& text) {
  const auto read_back = read(text);
  return read_back.ok() ? "(read)" : read_back.error().plain();
}

// Whole sentences are compared, line number included, so rewording a refusal means changing its
// row here. Some rows sit on either side of a limit: 4096 variables are read and 4097 are not.
TEST(RuxmlReader, EachStatementsRefusalsInOrder) {
  const std::string v3 = "vars 3\n";
  // Two `weight` rows keep two refusals apart: 1e400 has a valid form but is too large, while
  // 1e1000, with a four-digit exponent, is refused for its form. The field -9223372036854775808 is
  // the lowest signed 64-bit integer, so a size check that negated it first would overflow.
  const struct {
    std::string text;
    std::string want;
  } cases[] = {
      {"vars 4096\nsolve\n", "(read)"},
      {"vars 4097\nsolve\n", "Line 1: 4097 variables is more than this takes, which is 4096."},
      {"vars 0\nsolve\n", "Line 1: `vars` must be at least 1."},
      {"vars -1\nsolve\n", "Line 1: `vars` takes one whole number."},
      {"vars 3 4\nsolve\n", "Line 1: `vars` takes one whole number."},
      {v3 + "vars 3\nsolve\n", "Line 2: `vars` is already declared."},
      {"solve\nvars 3\n", "Line 2: A statement comes after the run line, which must be last."},
      {v3 + "solve\nxyzzy\n", "Line 3: A statement comes after the run line, which must be last."},
      {"solve\n", "The program is empty. Its first statement must be `vars N`, with N the number of variables."},
      {v3, "The program never says to run. Its last line must be `solve` or `minimize`."},
      {"agree 0 1\nvars 3\nsolve\n", "Line 1: `agree` comes before `vars N`."},
      {"price modeled\nvars 1\nsolve\n", "(read)"},
      {v3 + "agree 0 0\nsolve\n", "Line 2: `agree` needs two different variables."},
      {v3 + "agree 0 7\nsolve\n", "Line 2: Variable 7 is out of range: only 3 are declared."},
      {v3 + "agree 0\nsolve\n", "Line 2: `agree` takes two variables."},
      {v3 + "couple 0 1 2\nsolve\n", "Line 2: A coupling is \u22121, 0 or +1."},
      {v3 + "couple 0 1 +1\nsolve\n", "Line 2: A coupling is \u22121, 0 or +1."},
      {v3 + "couple 0 1\nsolve\n", "Line 2: `couple` takes two variables and \u22121, 0 or +1, like `couple 0 1 -1`."},
      {v3 + "lean 0 x\nsolve\n", "Line 2: `lean` takes a variable and + or \u2212, like `lean 0 +`."},
      {v3 + "pin 0 \u2212\nsolve\n", "Line 2: `pin` takes a variable and + or \u2212, like `pin 0 +`."},
      {v3 + "field 0 1\npin 0 +\nsolve\n",
       "Line 3: Variable 0 already has a field or lean from line 2, which contradicts this `pin`."},
      {v3 + "pin 0 +\nfield 0 1\nsolve\n", "Line 3: Variable 0 is pinned, which this `field` contradicts."},
      {v3 + "pin 0 +\npin 0 -\nsolve\n", "Line 3: Variable 0 is pinned both ways: on line 2, and here."},
      {v3 + "pin 0 +\npin 0 +\nsolve\n", "(read)"},
      {v3 + "field 0 1099511627777\nsolve\n", "Line 2: That `field` is too large to run here."},
      {v3 + "field 0 -9223372036854775808\nsolve\n", "Line 2: That `field` is too large to run here."},
      {v3 + "cost -1\nsolve\n", "Line 2: `cost` cannot be negative."},
      {v3 + "cost 1099511627777\nsolve\n", "Line 2: That `cost` is too large to run here."},
      {v3 + "weight 0 1 1e400\nsolve\n", "Line 2: A `weight` must be an ordinary number, no larger than a million million."},
      {v3 + "weight 0 1 1e1000\nsolve\n", "Line 2: `weight` takes two variables and a number, like `weight 0 1 -2.5`."},
      {v3 + "weight 0 1 +2\nsolve\n", "Line 2: `weight` takes two variables and a number, like `weight 0 1 -2.5`."},
      {v3 + "agree 0 1\nweight 1 2 3\nsolve\n",
       "Line 3: A program uses `weight`, or `agree`, `oppose` and `couple`, and not both: `weight` goes through "
       "quantisation, and the others do not."},
      {v3 + "weight 1 2 3\npin 0 +\nsolve\n",
       "Line 3: A program uses `weight` or `pin`, and not both: the size of a pin is worked out from couplings of "
       "\u00b11."},
      {v3 + "solve t0=.5\n", "Line 2: `t0=` takes a number like 0.5, not `.5`."},
      {v3 + "solve restarts=0\n", "Line 2: `restarts=` must be between 1 and 100,000."},
      {v3 + "solve steps=ten\n", "Line 2: `steps=` takes a whole number, not `ten`."},
      {v3 + "solve seed=3\n", "Line 2: `solve` takes t0, restarts, steps, not `seed`."},
      {v3 + "minimize t0=1\n", "Line 2: `minimize` takes steps, not `t0`."},
      {v3 + "solve steps=5 steps=6\n", "Line 2: `steps=` is given twice."},
      {v3 + "solve fast\n", "Line 2: `fast` is not in the form key=value."},
      {v3 + "solve t0=0.0000001\n",
       "Line 2: A temperature above 0 must be at least 0.000001. Use 0 for the deterministic mode."},
      {v3 + "price\nsolve\n", "Line 2: `price` takes `measured` or `modelled`."},
      {v3 + "oppos 1 2\nsolve\n", "Line 2: `oppos` is not a statement ruxML knows. Did you mean `oppose`?"},
      {v3 + "soove\n", "Line 2: `soove` is not a statement ruxML knows. Did you mean `solve`?"},
      {"vares 3\n", "Line 1: `vares` is not a statement ruxML knows. Did you mean `vars`?"},
      {v3 + "xyzzy\n", "Line 2: `xyzzy` is not a statement ruxML knows."},
      {v3 + "\u00e4gree 0 1\nsolve\n", "Line 2: `\u00e4gree` is not a statement ruxML knows. Did you mean `agree`?"},
  };
  // EXPECT goes on after a mismatch, so one run reports all failing rows, and the streamed text
  // tells them apart.
  for (const auto& c : cases) EXPECT_EQ(refusal_of(c.text), c.want) << c.text;
}

TEST(RuxmlReader, StatementsBuildTheLandscapeAndTheRunLine) {
  const auto program = read("vars 3\r\nagree 0 1 # series\nagree 1 2#x\noppose 1 0\ncouple 2 1 0\nlean 2 -\n"
                            "field 0 -4\ncost 2\nprice measured now\nsolve t0=0.5 restarts=4\n# done\n");
  ASSERT_TRUE(program.ok()) << program.error().plain();
  // The matrix is stored row by row with a pair in both places: 0 and 1 sit at 0 * 3 + 1 = 1 and 1
  // * 3 + 0 = 3. `oppose 1 0` replaces the earlier +1 there with -1, and `couple 2 1 0` sets its
  // pair back to 0.
  EXPECT_EQ(program->landscape.couplings, (std::vector<std::int8_t>{0, -1, 0, -1, 0, 0, 0, 0, 0}));
  EXPECT_EQ(program->landscape.fields, (std::vector<std::int64_t>{-4, 0, -1}));
  EXPECT_EQ(program->landscape.cost, 2);
  // The run line gives no steps, so the third figure, 40, is the reader's default.
  EXPECT_EQ(program->run, (program::Run{Solve{0.5, 4, 40}}));
  EXPECT_EQ(program->run_line, 10u);
  // The lines below index three warnings, so fewer must stop the test; more are allowed and not
  // looked at.
  ASSERT_GE(program->warnings.size(), 3u);
  EXPECT_EQ(program->warnings[0],
            (Warning{4, "`oppose` sets the pair 1 and 0 again, after line 2. The last one wins.", "pair-repeated"}));
  EXPECT_EQ(program->warnings[1],
            (Warning{5, "`couple` sets the pair 2 and 1 again, after line 3. The last one wins.", "pair-repeated"}));
  EXPECT_EQ(program->warnings[2].key, "price-ignored");
  EXPECT_EQ(read("vars 2\nminimize\n")->run, (program::Run{Minimize{60}}));
  EXPECT_EQ(read("vars 2\nsolve t0=0\n")->run, (program::Run{Solve{0.0, 8, 40}}));
}

TEST(RuxmlReader, NumberFormsAndSuggestions) {
  EXPECT_EQ(index("007"), 7u);
  EXPECT_EQ(index("0000000000000000000000009999999999999999999"), 9999999999999999999u);
  // This value would fit in 64 unsigned bits, yet it is refused: it has 20 significant digits, and
  // the one accepted above has 19 after its leading zeros.
  EXPECT_EQ(index("10000000000000000000"), std::nullopt);
  EXPECT_EQ(index("+1"), std::nullopt);
  // The negative end reaches one further than the positive end, so the sign belongs in the range
  // check: the same digits are refused without the minus.
  EXPECT_EQ(whole_number("-9223372036854775808"), INT64_MIN);
  EXPECT_EQ(whole_number("9223372036854775808"), std::nullopt);
  EXPECT_EQ(whole_number("-"), std::nullopt);
  EXPECT_EQ(decimal("2.50"), 2.5);
  EXPECT_EQ(decimal("2."), std::nullopt);
  EXPECT_EQ(decimal(std::string(41, '1')), std::nullopt);
  EXPECT_EQ(weight_number("-2.5E-1"), -0.25);
  // A number too small becomes 0 and one too large becomes an infinity, not nullopt. The reader
  // can therefore answer 1e400 with a refusal about size and not about form.
  EXPECT_EQ(weight_number("1e-999"), 0.0);
  EXPECT_EQ(weight_number("-1e999"), -std::numeric_limits<double>::infinity());
  EXPECT_EQ(weight_number("1e"), std::nullopt);
  EXPECT_EQ(tokens(" a\tb  c "), (std::vector<std::string_view>{"a", "b", "c"}));
  EXPECT_EQ(suggest("couple"), (std::pair<std::string_view, std::size_t>{"couple", 0}));
  // A tie goes to the earlier name: "cole" is two edits from `couple`, `cost` and `solve`.
  EXPECT_EQ(suggest("cole"), (std::pair<std::string_view, std::size_t>{"couple", 2}));
}

TEST(RuxmlReader, EveryExampleReadsExceptTheTypo) {
  const auto examples = job::examples();
  // Guards names[k] below: with more examples than names, the loop would read past the end of the
  // array.
  ASSERT_EQ(examples.size(), 14u);
  const char* names[] = {"talks",       "clusters",   "selection",   "chain", "assign-2x2",      "blocks",     "assign-3x3",
                         "colour-six", "colour-four", "piles",       "cold-constraint", "cold-start", "too-costly",
                         "typo"};
  for (std::size_t k = 0; k < examples.size(); ++k) {
    const auto& example = examples[k];
    EXPECT_EQ(example.name, names[k]);
    const auto program = read(example.text);
    // This example is meant to be refused. The `continue` keeps the code below from using a
    // program that was not read.
    if (example.name == "typo") {
      EXPECT_EQ(program.error().plain(), "Line 6: `oppos` is not a statement ruxML knows. Did you mean `oppose`?");
      continue;
    }
    ASSERT_TRUE(program.ok()) << example.name << ": " << program.error().plain();
    EXPECT_TRUE(program->notes.title && program->notes.about && program->notes.expect) << example.name;
    // Warnings are compared by key and in order, so their wording may change, but a new, missing
    // or reordered one fails. An example not named below must give none.
    std::vector<std::string> keys;
    for (const auto& warning : program->warnings) keys.push_back(warning.key);
    std::vector<std::string> want;
    if (example.name == "piles") want = {"sizes-lost", "unconnected"};
    if (example.name == "cold-start") want = {"cold-start"};
    if (example.name == "too-costly" || example.name == "assign-2x2" || example.name == "cold-constraint") {
      want = {"cost-dominates"};
    }
    EXPECT_EQ(keys, want) << example.name;
    if (const auto* settling = std::get_if<Minimize>(&program->run)) {
      // The settling examples do what they say: the chain rests on its planted answer, the
      // deterministic assignment flips between two states for ever, the cold talks never move.
      const auto outcome = settle::Workload(program->landscape)
                               .settle(energy::State(program->landscape.n, 0), settling->steps);
      // With no checks this is true, as all_of is on an empty range. Only `chain` uses the result.
      const bool passes = std::all_of(program->notes.checks.begin(), program->notes.checks.end(),
                                      [&](const Check& check) { return grade(check, outcome.state).passed; });
      if (example.name == "chain") {
        EXPECT_TRUE(outcome.ending == settle::Ending::AtRest && passes);
      }
      if (example.name == "cold-constraint") {
        EXPECT_EQ(outcome.ending, settle::Ending::TwoCycle);
      }
      if (example.name == "cold-start") {
        EXPECT_EQ(outcome.state, energy::State(12, 0));
      }
    }
  }
}

}  // namespace
}  // namespace kiv_zuverur::zuverur_landscape::program
