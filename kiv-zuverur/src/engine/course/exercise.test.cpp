/*
 * Loads whole courses built around one exercise and checks the outcome as text. Each test starts
 * from a valid document, changes it in memory, and has it dumped to text and loaded through
 * load_from, so parsing, checks and the joining of programs run together. Success and failure are
 * folded into one string, "loaded" or the error message, which lets a single table hold accepted
 * and refused documents side by side. The tables compare messages whole, so they pin the wording
 * and also which fault is found first.
 */
#include "engine/course/exercise.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <string>
#include <vector>

#include "engine/course/mod.hpp"
#include "json.hpp"

namespace kiv_zuverur::engine::course {
namespace {

// A small exercise that loads; each case below changes one member of it.
Json good_exercise() {
  // Each text has both en and zh-CN because the course in load_one declares those two locales. The
  // intent stands at the top level, so cases added by a test may go without their own; job, cases
  // and constraints are absent here and are added where needed.
  return json::read(R"({"schema":"kiv.zuverur.exercise/1","id":"ex","title":{"en":"T","zh-CN":"题"},
    "task":{"en":"Do it","zh-CN":"做"},"starter":["OPENQASM 3.0;","qubit[1] q;"],
    "intent":{"distribution":{"1":1.0}},"hints":{"en":["one"],"zh-CN":["一"]},"reference":"OPENQASM 3.0;",
    "wrong":[{"qasm":["OPENQASM 3.0;"],"fails":"intent","note":"does nothing"}]})")
      .value();
}

// Wraps the exercise in a course of one unit and one lesson. The id "ex" has to agree in three
// places: the lesson list, the row and the exercise itself. Changing only the last to "Ex" is
// therefore refused.
Result<Course> load_one(const Json& exercise) {
  static const std::string kDocument =
      R"({"schema":"kiv.zuverur.course/1","locales":["en","zh-CN"],"units":[{"title":{"en":"U","zh-CN":"单元"},"lessons":["ex"]}]})";
  // Kept in a named local so that the text stays alive for the whole load_from call.
  const std::string text = json::dump(exercise);
  const Row rows[] = {{"ex", text, "", ""}};
  return load_from(Embedded{kDocument, rows, "{}", "{}"});
}

std::string message_of(const Json& exercise) {
  auto made = load_one(exercise);
  return made.ok() ? "loaded" : made.error().message;
}

// Case n gives err = n, counted from 0, so the values are valid qubits and all different, as an
// inject constraint asks: a count of 3 gives err 0, 1 and 2. With with_intent false, the
// exercise's own intent has to serve every case.
Json cases_of(std::size_t count, bool with_intent) {
  Json cases = Json::array();
  for (std::size_t n = 0; n < count; ++n) {
    // nlohmann makes an object from a braced list when each element is a pair starting with a
    // string. The doubled braces matter: {{"err", n}} is {"err": n}, while {"err", n} would be a
    // list of two values.
    Json entry = {{"name", {{"en", "a case"}, {"zh-CN", "情形"}}}, {"inputs", {{"err", n}}}};
    if (with_intent) entry["intent"] = {{"distribution", {{"1", 1.0}}}};
    cases.push_back(entry);
  }
  return cases;
}

TEST(Exercise, RefusesTheFirstFaultWithItsPlace) {
  struct Case {
    const char* member;  // replaced (or, with "-", removed) in the good exercise
    std::string value;
    std::string message;
  };
  // One intent past the limit of 8. The comma goes before each entry except the first, where n is
  // 0, which keeps the list valid JSON.
  std::string nine_intents = "[";
  for (int n = 0; n < 9; ++n) nine_intents += std::string(n ? "," : "") + R"({"distribution":{"1":1.0}})";
  nine_intents += "]";
  // The tail shared by bounds that are objects but have no usable min or max. A bound that is not
  // an object, such as 3 or null, gets the shorter message that ends at the closing brace, so
  // those rows spell it out.
  const std::string bounds = R"(: {"min": n, "max": n}, whole numbers, at least one of them)";
  // Limits are tried on both sides: 16 cases load and 17 do not. The pair in the hints message
  // holds the list lengths for en and zh-CN, so an extra fr list is refused yet the pair still
  // reads [1, 1]. Whole numbers go by JSON type, which is why 1.0 and 10.0 are refused. Wrong
  // answers are numbered from 1 in messages. The good exercise has no cases, so injecting "err"
  // fails there for want of any case that gives it.
  const std::vector<Case> table = {
      {"hints", R"({"en":["a","b"],"zh-CN":["甲"]})",
       "ex: hints needs the same number of hints, at least one, in each locale ([2, 1])"},
      {"hints", R"({"en":["a"],"zh-CN":["甲"],"fr":["x"]})",
       "ex: hints needs the same number of hints, at least one, in each locale ([1, 1])"},
      {"hints", R"({"en":[],"zh-CN":[]})", "ex: hints needs the same number of hints, at least one, in each locale ([0, 0])"},
      {"hints", "[]", "ex: hints is an object of lists, one for each locale"},
      {"cases", json::dump(cases_of(17, false)), "ex: 17 cases, and an exercise may have at most 16"},
      {"cases", json::dump(cases_of(16, false)), "loaded"},
      {"cases", "[]", "ex: cases is a list of at least one case"},
      {"constraints", R"({"counts":{"cx":{"min":2,"max":1}}})", "ex: counts: cx: min 2 is above max 1"},
      {"constraints", R"({"counts":{"cx":{}}})", "ex: counts: cx" + bounds},
      {"constraints", R"({"counts":{"cx":{"max":-1}}})", "ex: counts: cx" + bounds},
      {"constraints", R"({"counts":{"cx":{"max":1.0}}})", "ex: counts: cx" + bounds},
      {"constraints", R"({"counts":{"cx":3}})", R"(ex: counts: cx: {"min": n, "max": n})"},
      {"constraints", R"({"counts":{"cnot":{"max":1}}})", "ex: counts: cnot is not a gate the reader names"},
      {"constraints", R"({"t_count":{"min":0,"max":7}})",
       R"(ex: t_count: {"max": n} alone: the course says this bound as at most n)"},
      {"constraints", R"({"estimate":{"toffolis":{"min":1}}})",
       R"(ex: estimate: toffolis: {"max": n} alone: the course says this bound as at most n)"},
      {"constraints", R"({"estimate":{"cnots":{"max":1}}})",
       "ex: estimate: cnots is not a count the estimate gives (toffolis, t_gates, rotations, logical_qubits, t_states)"},
      {"constraints", R"({"allow":["h","toffoli"]})", "ex: allow: toffoli is not a gate the reader names"},
      {"constraints", R"({"allow":[]})", "ex: allow is a list of gate names"},
      {"constraints", R"({"no_smells":["cancels",3]})",
       "ex: no_smells: 3 is not a smell the critique names (cancels, merges, does_nothing, idle, unmeasured)"},
      {"constraints", R"({"no_smells":["idle","wasteful"]})",
       R"(ex: no_smells: "wasteful" is not a smell the critique names (cancels, merges, does_nothing, idle, unmeasured))"},
      // Every name is checked before any value.
      {"constraints", R"({"qubits":null,"depth":{"max":1}})",
       "ex: `depth` is not a constraint (allow, counts, t_count, two_qubit, no_smells, estimate, qubits, inject)"},
      {"constraints", R"({"qubits":null})", R"(ex: qubits: {"min": n, "max": n})"},
      {"constraints", R"({"inject":"err"})",
       "ex: inject: every case gives err, a qubit (a whole number from 0), and at least two cases give different ones"},
      {"constraints", R"({"inject":""})", R"(ex: inject names the input whose value is the qubit an error flips, as "err")"},
      {"job", R"({"shots":0})", "ex: job: shots is a whole number, at least 1"},
      {"job", R"({"shots":10.0})", "ex: job: shots is a whole number, at least 1"},
      {"job", R"({"seed":0})", "loaded"},
      {"job", R"({"seed":-1})", "ex: job: seed is a whole number"},
      {"job", R"({"noise":{"anything":1}})", "loaded"},
      {"job", R"({"noise":{"x":1.5}})", "ex: job: noise: x takes a probability, 0 to 1"},
      {"job", R"({"noise":[]})", "ex: job: noise is an object of channels and their probabilities"},
      {"job", R"({"method":"density"})", "ex: job takes shots, seed, noise, not method"},
      {"job", "[]", "ex: job is an object"},
      {"intent", "null", "ex: an exercise needs an intent, or cases that each carry one"},
      {"intent", nine_intents, "ex: intent: 9 intents, and one may give at most 8"},
      {"wrong", "[]", "ex: wrong is a list of at least one known wrong answer"},
      {"wrong", "[3]", "ex: wrong 1 is an object"},
      {"wrong", R"([{"qasm":"","fails":"intent","note":"n","why":1}])",
       "ex: wrong 1: `why` is not a field of a wrong answer (qasm, fails, note)"},
      {"wrong", R"([{"qasm":"","fails":"parsed","note":"n"}])", "ex: wrong 1: fails is one of intent, constraint, refused"},
      {"wrong", R"([{"qasm":"","fails":"intent","note":""}])", "ex: wrong 1: note says why it is wrong"},
      {"wrong", R"([{"fails":"intent","note":"n"}])", "ex: wrong 1: a program is its text, or a list of its lines"},
      {"reference", R"(["h q[0];", 3])", "ex: reference: each line is a string"},
      {"task", R"({"en":"Do","zh-CN":"  "})", "ex: task: no text in zh-CN"},
      {"title", R"({"en":"T","zh-CN":"题","fr":"F"})", "ex: title: fr is not a locale of the course"},
      {"id", R"("Ex")", "ex: schema must be kiv.zuverur.exercise/1 and id must be ex"},
      {"level", "1", "ex: `level` is not a field of an exercise"},
      {"-", "task", "ex: an exercise needs `task`"},
  };
  for (const Case& c : table) {
    // A fresh copy for each row, so one row's change cannot leak into the next.
    Json exercise = good_exercise();
    // With "-" the value is a bare member name to erase, not JSON. In the other rows it is parsed,
    // so a string value carries its own quotes, as "Ex" does.
    if (std::string(c.member) == "-") {
      exercise.erase(c.value);
    } else {
      // Replaces a member that exists, such as hints, and adds one that does not, such as job.
      exercise[c.member] = json::read(c.value).value();
    }
    // The streamed member and value tell which row failed, since every row reports from this same
    // line.
    EXPECT_EQ(message_of(exercise), c.message) << c.member << " " << c.value;
  }
}

// Moves the intent from the exercise into its cases. A null intent counts as none, so from here
// each case must carry its own; err runs 0, 1, 2, which also satisfies inject.
TEST(Exercise, CasesCarryTheirOwnIntentsWhenTheExerciseHasNone) {
  Json exercise = good_exercise();
  exercise["intent"] = nullptr;
  exercise["cases"] = cases_of(3, true);
  exercise["constraints"] = {{"inject", "err"}};
  EXPECT_EQ(message_of(exercise), "loaded");

  Json missing = exercise;
  // Index 1 is "case 2" in the message: indexes count from 0, messages from 1.
  missing["cases"][1].erase("intent");
  EXPECT_EQ(message_of(missing), "ex: case 2: no intent, and the exercise has none");

  Json bad = exercise;
  bad["cases"][0]["intent"] = {{"distribution", "all"}};
  // Only the place at the start and the code at the end are pinned; the words between them are
  // left free to change.
  EXPECT_TRUE(message_of(bad).starts_with("ex: case 1: intent: ")) << message_of(bad);
  EXPECT_TRUE(message_of(bad).ends_with("[J020]")) << message_of(bad);

  struct Case {
    const char* path;
    Json value;
    std::string message;
  };
  const std::string inject =
      "ex: inject: every case gives err, a qubit (a whole number from 0), and at least two cases give different ones";
  // A value of -1 is a whole number but no qubit, so inject refuses it. The values 1.5 and
  // 9223372036854775808, one above the largest signed 64-bit integer, are refused as inputs
  // instead. Setting the second case to 0 leaves 0, 0, 2, where two cases still differ.
  for (const Case& c : std::vector<Case>{
           {"/cases/1/inputs/err", -1, inject},
           {"/cases/1/inputs/err", 0, "loaded"},  // cases 1 and 3 still differ
           {"/cases/1/inputs", Json::object(), inject},
           {"/cases/1/inputs", nullptr, inject},  // what the exercise asks is checked before each case's form
           {"/cases/1/inputs/err", 1.5, "ex: case 2: inputs is an object of whole numbers"},
           {"/cases/1/inputs/err", 9223372036854775808ULL, "ex: case 2: inputs is an object of whole numbers"},
           {"/cases/1/name", "a case", "ex: case 2: name: an object with a text for each locale (en, zh-CN)"},
           {"/cases/1/name", 3, "ex: case 2: name is a text, or one for each locale"},
           {"/cases/1/shots", 3, "ex: case 2: `shots` is not a field of a case (inputs, name, intent)"},
       }) {
    Json changed = exercise;
    // The JSON pointer reaches a nested member, and on a mutable document it adds the last key
    // when absent, as the shots row needs.
    changed[Json::json_pointer(c.path)] = c.value;
    EXPECT_EQ(message_of(changed), c.message) << c.path << " " << c.value;
  }
  Json same = exercise;
  // Every err becomes 2, a valid qubit in each case, so only the rule that two cases must differ
  // can fail.
  for (Json& entry : same["cases"]) entry["inputs"]["err"] = 2;
  EXPECT_EQ(message_of(same), inject);
}

TEST(Exercise, ProgramsBecomeOneTextEach) {
  Json exercise = good_exercise();
  // A braced list of plain strings becomes a JSON array, here the program's lines. The two lines
  // should load as one text with a newline after each, while the reference, given as a string,
  // gains none.
  exercise["starter"] = {"h q[0];", "x q[1];"};
  exercise["reference"] = "h q[0];";
  // An explicit array, because empty braces would not make one. A program with no lines is
  // accepted and becomes an empty text.
  exercise["wrong"][0]["qasm"] = Json::array();
  auto made = load_one(exercise);
  // Stops the test here on a failed load, before value() is used.
  ASSERT_TRUE(made.ok()) << made.error().message;
  const Json& loaded = made.value().lessons[0].exercise;
  EXPECT_EQ(loaded["starter"], "h q[0];\nx q[1];\n");
  EXPECT_EQ(loaded["reference"], "h q[0];");
  EXPECT_EQ(loaded["wrong"][0]["qasm"], "");
  EXPECT_EQ(loaded["hints"], exercise["hints"]);  // the rest is kept as written
}

}  // namespace
}  // namespace kiv_zuverur::engine::course
