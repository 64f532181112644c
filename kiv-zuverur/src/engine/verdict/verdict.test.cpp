/*
 * Feeds intents written as JSON text to `intents`, `shape`, `fit` and `asked` and compares the
 * answers. Most refusals are compared word for word, so a changed wording, or a changed order of
 * the checks, shows up here. `shape` is expected to answer without a code, while refusals from
 * `intents` and `fit` end in [J020]. The tests share two small helpers and a list of field names,
 * but no state.
 */
#include "engine/verdict/verdict.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <string>

#include "engine/catalog/registry.hpp"

namespace kiv_zuverur::engine::verdict {
namespace {

// Parsing throws on malformed JSON, so a slip in a test's own text fails that test instead of
// passing for a bad intent.
Json doc(const char* text) { return Json::parse(text); }

// The refusal `intents` gives for a member, or "(reads)".
std::string refusal_of(const Json& intent) {
  const auto read = intents(intent);
  return read.ok() ? "(reads)" : read.error().message;
}

// The field names in the order in which the message lists them; a field added to an intent, or
// moved, has to be changed here as well.
constexpr const char* kFields =
    "distribution, equivalent, prepares, sampled, tolerance, test, alpha, shots, seed, require, note, name";

TEST(Intents, NoneOneOrAList) {
  EXPECT_EQ(intents(Json(nullptr))->size(), 0u);
  // "name" holds a list and "note" a null: for these two members only the name is checked, and the
  // intent comes back whole, with both still in it.
  const Json one = doc(R"({"distribution": {"00": 0.5, "11": 0.5}, "name": [1], "note": null})");
  const auto single = intents(one);
  ASSERT_TRUE(single.ok()) << single.error().message;
  ASSERT_EQ(single->size(), 1u);
  EXPECT_EQ((*single)[0], one);
  // The probability is the integer 1, which is accepted like 1.0. The second element shows that
  // "require" also goes with a reference program.
  const auto listed = intents(doc(R"([{"distribution": {"1": 1}}, {"equivalent": "qubit q;", "require": "proof"}])"));
  ASSERT_TRUE(listed.ok()) << listed.error().message;
  EXPECT_EQ(listed->size(), 2u);
  EXPECT_EQ(refusal_of(Json::array()), "\"intent\" is an empty list: give at least one intent [J020]");
  // A bare string is refused like a number or a boolean; it is not taken for a reference program.
  for (const char* member : {"true", "3", R"("bell")"}) {
    EXPECT_EQ(refusal_of(doc(member)),
              R"("intent" is an intent, as {"distribution": {"00": 0.5, "11": 0.5}}, {"equivalent": "<the reference )"
              R"(program>"} or {"sampled": {...}, "test", "alpha", "shots"}, or a list of them [J020])");
  }
}

TEST(Intents, APlaceIsNamedOnlyInAListOfSeveral) {
  const std::string kinds = "an intent names one of distribution, equivalent, prepares or sampled";
  // The object and the list of one in the next check get the same text, with no place in it.
  EXPECT_EQ(refusal_of(doc(R"({"name": "x"})")), kinds + " [J020]");
  EXPECT_EQ(refusal_of(doc(R"([{"name": "x"}])")), kinds + " [J020]");
  // The first intent reads and the third has the same fault as the second, so "intent 2" shows
  // both that places count from 1 and that the check stops at the first fault.
  EXPECT_EQ(refusal_of(doc(R"([{"distribution": {"0": 1}}, {"name": "x"}, {"name": "y"}])")),
            "intent 2: " + kinds + " [J020]");
  // The first fault only: a later intent is not looked at.
  EXPECT_EQ(refusal_of(doc(R"([3, {"name": "x"}])")),
            R"(intent 1: an intent is an object, as {"distribution": {...}} or {"equivalent": "<the reference program>"} [J020])");
}

TEST(Intents, FormFaultsInTheirOrder) {
  struct Case {
    const char* intent;
    // Empty when the intent reads. A text that ends in ": " is only the beginning of the expected
    // message.
    std::string message;
  };
  // Several rows hold two faults to fix which one is told: a misspelt name wins over the bad value
  // 5, and "test" wins over "seed" although "seed" is written first. Others stand on either side
  // of a limit: 0.5 and 0.4999999995 miss a sum of 1 by 5e-10 and pass, 0.99 does not; a tolerance
  // of 1 passes, 1.01 does not; 1000000 shots pass, 1000001 do not.
  const Case cases[] = {
      // Two kind members, whatever their values.
      {R"({"distribution": null, "equivalent": 3})",
       "an intent names one of distribution, equivalent, prepares or sampled"},
      // A misspelt member, before any value is looked at.
      {R"({"distribution": 5, "tolerence": 0.1})",
       std::string("`tolerence` is not a field of an intent (") + kFields + ")"},
      // A misspelt or miscased kind is named, not counted as no kind.
      {R"({"distributon": {"0": 1}})", std::string("`distributon` is not a field of an intent (") + kFields + ")"},
      {R"({"Sampled": {"0": 1}, "sampled": {"0": 1}})",
       std::string("`Sampled` is not a field of an intent (") + kFields + ")"},
      {R"({"equivalent": "...", "shots": 5})",
       "a equivalent intent takes no shots: only a sampled intent is a statistical test"},
      {R"({"prepares": "qubit q;", "seed": 1, "test": "g_test"})",
       "a prepares intent takes no test: only a sampled intent is a statistical test"},
      {R"({"distribution": {"0": 1}, "require": "evidence"})", R"("require" takes "proof")"},
      {R"({"sampled": [1]})", R"("sampled" is an object of bit strings and probabilities, as {"00": 0.5, "11": 0.5})"},
      {R"({"distribution": {"0": 1.5}})", "distribution: 0 takes a probability, 0 to 1"},
      {R"({"distribution": {"0": "1"}})", "distribution: 0 takes a probability, 0 to 1"},
      {R"({"distribution": {"0x": 1}})", "distribution: 0x is not a bit string (the highest bit first)"},
      {R"({"distribution": {"": 1}})",
       "distribution: "
       " is not a bit string (the highest bit first)"},
      {R"({"distribution": {"0": 0.5, "1": 0.49}})", "distribution: its probabilities sum to 0.99, not 1"},
      {R"({"distribution": {"0": 0.5, "1": 0.4999999995}})", ""},
      {R"({"distribution": {}})", "distribution: its probabilities sum to 0, not 1"},
      {R"({"distribution": {"0": 1}, "tolerance": 1})", ""},
      {R"({"distribution": {"0": 1}, "tolerance": 1.01})", R"("tolerance" is a total variation distance, 0 to 1)"},
      {R"({"sampled": {"0": 1}, "test": "chi_squared", "alpha": 0.05, "shots": 100})", ""},
      {R"({"sampled": {"0": 1}, "test": "g_test", "alpha": 0.05, "shots": 1000000, "seed": 0})", ""},
      {R"({"sampled": {"0": 1}, "test": "chi_squared", "alpha": 0.05, "shots": 100, "tolerance": 0.1})",
       "a sampled intent takes no tolerance: its test and alpha say how close"},
      {R"({"sampled": {"0": 1}, "alpha": 0.05, "shots": 100})",
       R"(a sampled intent states its test: "test", one of chi_squared or g_test)"},
      {R"({"sampled": {"0": 1}, "test": "t_test", "alpha": 0.05, "shots": 100})",
       R"("test": t_test is not a test here; the tests are chi_squared and g_test)"},
      {R"({"sampled": {"0": 1}, "test": "g_test", "alpha": 1, "shots": 100})",
       R"(a sampled intent states its significance level: "alpha", between 0 and 1, as 0.01)"},
      {R"({"sampled": {"0": 1}, "test": "g_test", "alpha": 0, "shots": 100})",
       R"(a sampled intent states its significance level: "alpha", between 0 and 1, as 0.01)"},
      {R"({"sampled": {"0": 1}, "test": "chi_squared", "alpha": 0.05, "shots": 100.5})",
       R"(a sampled intent states its sample size: "shots", 1 to 1000000)"},
      // A whole number however written, as the receipt's canonical text writes it.
      {R"({"sampled": {"0": 1}, "test": "chi_squared", "alpha": 0.05, "shots": 100.0, "seed": 1e2})", ""},
      {R"({"sampled": {"0": 1}, "test": "chi_squared", "alpha": 0.05, "shots": 1000001})",
       R"(a sampled intent states its sample size: "shots", 1 to 1000000)"},
      {R"({"sampled": {"0": 1}, "test": "chi_squared", "alpha": 0.05, "shots": 0})",
       R"(a sampled intent states its sample size: "shots", 1 to 1000000)"},
      {R"({"sampled": {"0": 1}, "test": "chi_squared", "alpha": 0.05, "shots": 10, "seed": -1})",
       R"("seed" is a whole number)"},
      {R"({"sampled": {"0": 1}, "test": "chi_squared", "alpha": 0.05, "shots": 10, "seed": 1.5})",
       R"("seed" is a whole number)"},
      {R"({"equivalent": "qubit q;", "tolerance": 0})", "a equivalent intent takes no tolerance"},
      {R"({"prepares": 7})", R"("prepares" is the reference program's text)"},
      {R"({"equivalent": "  bell.qasm \n"})",
       R"("equivalent" is the reference program's text, not its file name (bell.qasm))"},
      // With a semicolon it is program text, and does not read.
      {R"({"equivalent": "bell.qasm;"})", "the reference does not read: line 1: "},
      {R"({"prepares": "OPENQASM 3.0;\nqubit[2] q;\nh q[0];\ncx q[0], q[1];\n"})", ""},
  };
  for (const Case& c : cases) {
    // Calls `shape` directly, not `intents`, so the expected messages carry neither a place nor a
    // code.
    const auto kind = shape(doc(c.intent));
    const std::string got = kind.ok() ? "" : kind.error().message;
    if (c.message.ends_with(": ")) {
      EXPECT_TRUE(got.starts_with(c.message)) << c.intent << "\n" << got;
    } else {
      EXPECT_EQ(got, c.message) << c.intent;
    }
  }
}

TEST(Intents, AReferenceThatDoesNotReadCarriesBothCodes) {
  // The program uses r without declaring it. The reader's message already ends in a code in
  // brackets, and J020 is added after it, hence the expected ending "] [J020]".
  const std::string got = refusal_of(doc(R"({"equivalent": "qubit q; h r;"})"));
  EXPECT_TRUE(got.starts_with("the reference does not read: line 1: ")) << got;
  EXPECT_TRUE(got.ends_with("] [J020]")) << got;
  // The same program with the declared q reads, which pins the refusal above on the name r.
  EXPECT_EQ(refusal_of(doc(R"({"equivalent": "qubit q; h q;"})")), "(reads)");
}

TEST(Intents, ShapeNamesTheKind) {
  EXPECT_EQ(*shape(doc(R"({"distribution": {"0": 1}})")), "distribution");
  // The other members a sampled intent needs do not affect the kind returned.
  EXPECT_EQ(*shape(doc(R"({"sampled": {"0": 1}, "test": "g_test", "alpha": 0.5, "shots": 3})")), "sampled");
  EXPECT_EQ(*shape(doc(R"({"equivalent": "qubit q;"})")), "equivalent");
}

TEST(Intents, OutcomesFitTheProgramsBits) {
  // "01" has two characters, so it is too short for 3 bits, right for 2 and too long for 0.
  const auto one = intents(doc(R"({"distribution": {"01": 1}})"));
  ASSERT_TRUE(one.ok());
  EXPECT_EQ(fit(*one, 3).error().message,
            "distribution: 01 is not an outcome of the program's 3 bits (the highest bit first) [J020]");
  EXPECT_TRUE(fit(*one, 2).ok());
  // No classical bits: no outcome is ever that short.
  EXPECT_EQ(fit(*one, 0).error().message,
            "distribution: 01 is not an outcome of the program's 0 bits (the highest bit first) [J020]");
  // The first intent has no outcomes and the second fits 2 bits; the "01" inside its "name" is not
  // looked at. The third mixes lengths, which `intents` accepts because it knows no bit count, so
  // only `fit` finds "111". Its place is 3 because the intent without outcomes is counted too.
  const auto two = intents(doc(R"([{"equivalent": "qubit q;"},
      {"distribution": {"00": 1}, "name": {"01": 1}},
      {"sampled": {"00": 0.5, "111": 0.5}, "test": "g_test", "alpha": 0.01, "shots": 9}])"));
  ASSERT_TRUE(two.ok()) << two.error().message;
  EXPECT_EQ(fit(*two, 2).error().message,
            "intent 3: sampled: 111 is not an outcome of the program's 2 bits (the highest bit first) [J020]");
}

TEST(Intents, AskedForAVerdict) {
  struct Case {
    const char* request;
    bool asked;
  };
  // An empty list asks for a verdict although `intents` would refuse it. The text "yes" is not the
  // boolean true, a null intent does not cancel a true "verdict", and a request that is a list
  // asks for nothing.
  const Case cases[] = {{R"({"verdict": true})", true},        {R"({"verdict": "yes"})", false},
                        {R"({"intent": null})", false},         {R"({"intent": []})", true},
                        {R"({"intent": null, "verdict": true})", true}, {R"([{"verdict": true}])", false}};
  for (const Case& c : cases) EXPECT_EQ(asked(doc(c.request)), c.asked) << c.request;
}

}  // namespace
}  // namespace kiv_zuverur::engine::verdict
