/*
 * Runs whole ruxML texts through `read` and checks what the note pass and the finishing step leave
 * behind: refusals, notes, quantised weights, pin fields and warnings. Neither `read_notes` nor
 * `finish` is called directly, so a text must also satisfy the statement pass to reach the
 * finishing step. Refusals are compared word for word, so a change of wording in the reader has to
 * be made here too. The tests share no state beyond two small text helpers.
 */
#include "zuverur_landscape/program_notes.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace kiv_zuverur::zuverur_landscape::program {
namespace {

// Gives "(read)" for a program that reads, so accepted and refused texts fit the same table. A
// refusal that carries a line prints as "Line N: ..."; one about the program as a whole has no
// such prefix.
std::string refused(const std::string& text) {
  const auto program = read(text);
  return program.ok() ? "(read)" : program.error().plain();
}

std::string repeated(const std::string& line, int times) {
  std::string out;
  for (int k = 0; k < times; ++k) out += line;
  return out;
}

// The limits are met from just outside: 17 checks against 16, and 65,537 pairs against 65,536. A
// side of 257 passes the form check but makes 257 * 257 = 66,049 items, over the total. With 4
// variables, `permutation 2` fits (2 * 2 = 4) and `permutation 3` does not (9), while pair 0-4
// names a variable past the last index, 3. Misfits have no line number because they are found
// after the statements are read.
TEST(RuxmlNotes, NoteLinesAndTheirRefusals) {
  const std::string body = "vars 4\nsolve\n";
  const struct {
    std::string notes;
    std::string want;
  } cases[] = {
      {"#! title\n", "Line 1: `#! title` needs some text after it."},
      {"#! Title x\n",
       "Line 1: `#! Title` is not something this reader knows. It knows title, about, item, plus, minus, zero, "
       "expect and check."},
      {"#!\n", "Line 1: `#! ` is not something this reader knows. It knows title, about, item, plus, minus, zero, "
               "expect and check."},
      {"#! expect works now\n", "Line 1: `#! expect` takes `works` or `fails`."},
      {repeated("#! check matches ++++\n", 17), "Line 17: A program has at most 16 `#! check` lines."},
      {"#! check different 0-1-2\n", "Line 1: `#! check different` takes pairs like 0-1."},
      {"#! check different\n", "Line 1: `#! check different` needs at least one pair, like 0-1."},
      {"#! check different " + repeated("0-1 ", 65537) + "\n",
       "Line 1: `#! check different` holds more than 65,536 pairs."},
      {"#! check permutation 4097\n", "Line 1: `#! check permutation` takes the grid's side, like 3."},
      {"#! check permutation 257\n",
       "Line 1: The `#! check` lines hold more than 65,536 items between them, which is the most a program may."},
      {"#! check balance 1099511627777\n", "Line 1: `#! check balance` takes numbers of at most 1099511627776 in size."},
      {"#! check balance 1 x\n", "Line 1: `#! check balance` takes one whole number per variable."},
      {"#! check matches +\u22120\n", "Line 1: `#! check matches` takes a state like +-0+."},
      {"#! check sorted 1\n",
       "Line 1: `#! check sorted` is not a check this reader knows. It knows different, permutation, balance and "
       "matches."},
      // A note's fault is found before any statement's.
      {"vars 0\n#! expect\n", "Line 2: `#! expect` takes `works` or `fails`."},
      {"#! check permutation 2\n#! check balance 1 -2 3 4\n#! check different 0-3\n", "(read)"},
      {"#! check different 0-4\n", "A `#! check` line does not fit this program's 4 variables."},
      {"#! check permutation 3\n", "A `#! check` line does not fit this program's 4 variables."},
      {"#! check matches +++\n", "A `#! check` line does not fit this program's 4 variables."},
  };
  // The label is cut to 60 characters because one case is over 260,000 characters long.
  for (const auto& c : cases) EXPECT_EQ(refused(c.notes + body), c.want) << c.notes.substr(0, 60);

  // Spaces before `#!` and a missing space after it are both accepted, the space around an item's
  // text is trimmed, and the second title replaces the first.
  const auto program = read("  #!title Talks\n#! item  a talk \n#! title Twelve talks\n#! expect fails\n"
                            "#! check different 0-1 1-2\nvars 3\nagree 0 1\nagree 1 2\nsolve\n");
  ASSERT_TRUE(program.ok()) << program.error().plain();
  EXPECT_EQ(program->notes.title, "Twelve talks");
  EXPECT_EQ(program->notes.item, "a talk");
  EXPECT_EQ(program->notes.expect, "fails");
  EXPECT_EQ(program->notes.checks, (std::vector<Check>{Different{{{0, 1}, {1, 2}}}}));
}

// The scale is the mean size of the declared weights: (1 + 1 + 0.25) / 3 = 0.75. A weight of 1
// gives 1.33 and is kept as 1, while 0.25 gives 0.33, rounds to 0 and is dropped. The squared
// errors are 3 * 0.25^2 = 0.1875, against squared weights of 2.0625.
TEST(RuxmlNotes, WeightsAreQuantisedToTheirSigns) {
  const auto kept = read("vars 3\nweight 0 1 1\nweight 1 2 1\nweight 0 2 0.25\nsolve\n");
  ASSERT_TRUE(kept.ok()) << kept.error().plain();
  EXPECT_EQ(kept->quantisation->scale, 0.75);
  EXPECT_EQ(kept->quantisation->declared, 3u);
  EXPECT_EQ(kept->quantisation->kept, 2u);
  EXPECT_EQ(kept->quantisation->dropped, 1u);
  EXPECT_NEAR(kept->quantisation->relative_error, std::sqrt(0.1875 / 2.0625), 1e-15);
  EXPECT_TRUE(kept->warnings.empty());
  EXPECT_EQ(kept->landscape.couplings, (std::vector<std::int8_t>{0, 1, 0, 1, 0, 1, 0, 1, 0}));
  // Element 2 of the 3 by 3 matrix is the pair 0 and 2. Its coupling became 0 above, yet the
  // declared weight stays readable in `weights`.
  EXPECT_EQ(kept->weights->couplings[2], 0.25);

  // The mean is (14 + 6 + 63) / 3, about 27.67. Here -14 comes to -0.51 and just survives, while
  // -6 comes to -0.22 and is dropped.
  const auto lost = read("vars 3\nweight 0 1 -14\nweight 1 2 -6\nweight 0 2 -63\nfield 2 83\ncost 40\nsolve\n");
  ASSERT_TRUE(lost.ok()) << lost.error().plain();
  EXPECT_EQ(lost->quantisation->scale, 83.0 / 3.0);
  EXPECT_EQ(lost->quantisation->dropped, 1u);
  EXPECT_EQ(lost->landscape.fields[2], 3);  // 83 / (83 / 3), rounded
  EXPECT_EQ(lost->landscape.cost, 1);       // 40 / 27.67 rounds to 1
  EXPECT_EQ(lost->weights->fields[2], 83);
  ASSERT_FALSE(lost->warnings.empty());
  EXPECT_EQ(lost->warnings.front().key, "sizes-lost");
  EXPECT_EQ(lost->warnings.front().line, std::nullopt);

  // A later weight for a pair wins, with a warning on its line.
  const auto again = read("vars 2\nweight 0 1 3\nweight 1 0 -2\nsolve\n");
  // The message names the pair in the order its own line wrote it, 1 and 0, though the first line
  // wrote 0 and 1.
  EXPECT_EQ(again->warnings.front(), (Warning{3, "`weight` sets the pair 1 and 0 again. The last one wins.", "pair-repeated"}));
  EXPECT_EQ(again->landscape.couplings, (std::vector<std::int8_t>{0, -1, -1, 0}));

  // The one weight is its own mean, so the field becomes 1099512 / 0.000001 = 1,099,512,000,000,
  // just over the limit of 1,099,511,627,776.
  EXPECT_EQ(refused("vars 2\nweight 0 1 0.000001\nfield 0 1099512\nsolve\n"),
            "Quantising the weights divides the field of variable 0 by their mean size, about 1e-6, and that gives a "
            "number above 1099511627776: the weights are too small beside the fields and the cost.");
}

TEST(RuxmlNotes, PinsBecomeFieldsLargerThanEverythingElse) {
  // One coupling plus 1 gives a field of 2 for the pinned variable.
  const auto one = read("vars 2\npin 0 +\nagree 0 1\nsolve\n");
  EXPECT_EQ(one->landscape.fields, (std::vector<std::int64_t>{2, 0}));
  const auto sized = read("vars 3\nfield 1 -7\npin 0 -\npin 2 +\noppose 0 1\noppose 1 2\ncost 4\nsolve\n");
  // 7 + 2 couplings of variable 1 + cost 4 + 1.
  EXPECT_EQ(sized->landscape.fields, (std::vector<std::int64_t>{-14, -7, 14}));
  EXPECT_EQ(refused("vars 3\ncost 1099511627776\nagree 0 1\npin 2 +\npin 1 -\nsolve\n"),
            "Line 4: A `pin` here needs a field of 1,099,511,627,778, above 1099511627776: the other fields or the cost "
            "are too large beside it.");
}

TEST(RuxmlNotes, WarningsAboutTheFinishedLandscape) {
  // Looks into the program without testing that it was read, so pass it valid texts.
  const auto keys = [](const std::string& text) {
    std::vector<std::string> out;
    const auto program = read(text);
    for (const auto& warning : program->warnings) out.push_back(warning.key + ": " + warning.message);
    return out;
  };
  const std::string dominates =
      "cost-dominates: The cost per active variable is high enough that leaving everything out may be the lowest "
      "energy. This check does not read the fields, so it can warn of a program its fields hold together, and that "
      "then solves.";
  EXPECT_EQ(keys("vars 3\nagree 0 1\nagree 1 2\ncost 1\nsolve\n"), std::vector<std::string>{dominates});
  // A star: variable 0 is coupled to each of the 15 others, so a cost of 1 is small beside its
  // couplings and warns of nothing.
  std::string star = "vars 16\n";
  for (int k = 1; k <= 15; ++k) star += "agree 0 " + std::to_string(k) + "\n";
  EXPECT_TRUE(keys(star + "cost 1\nsolve\n").empty());
  // 7 / 15 lies in the narrow band.
  EXPECT_EQ(keys(star + "cost 7\nsolve\n").front().substr(0, 12), "narrow-band:");
  EXPECT_EQ(keys("vars 2\nagree 0 1\nminimize\n"),
            std::vector<std::string>{"cold-start: `minimize` starts with every variable at 0. With no field or pin, "
                                     "nothing moves it: the answer is all 0, whatever the couplings say."});
  EXPECT_TRUE(keys("vars 2\npin 0 +\nagree 0 1\nminimize\n").empty());
  // Variables 0 to 9 are loose, ten in all; the message lists eight and counts the other 2.
  EXPECT_EQ(keys("vars 12\nagree 10 11\nsolve\n"),
            std::vector<std::string>{"unconnected: Variables 0, 1, 2, 3, 4, 5, 6, 7 and 2 more have no coupling and "
                                     "no field, so nothing in the program decides them."});
  EXPECT_EQ(keys("vars 3\nagree 0 1\nsolve\n"),
            std::vector<std::string>{
                "unconnected: Variable 2 has no coupling and no field, so nothing in the program decides it."});
  // With no couplings at all, the unconnected warning is not given.
  EXPECT_TRUE(keys("vars 3\nsolve\n").empty());
}

}  // namespace
}  // namespace kiv_zuverur::zuverur_landscape::program
