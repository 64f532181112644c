/*
 * Fixes what a compile request's JSON may say and what it becomes: options read, refused and
 * written back, extra passes looked up by name, and the built-in pipelines for both bases.
 * Refusals are compared as whole messages, so a change of wording fails here as a change of rule
 * does. The last test takes the full path: a job's JSON is read into a record, the record compiles
 * a small program, and the certificate shows which settings took effect. The pass tests look names
 * up in the built-in registry, so adding or renaming a pass there also touches the expectations
 * here.
 */
#include "engine/compile/options.hpp"

#include <gtest/gtest.h>

#include <deque>

#include "engine/catalog/registry.hpp"
#include "engine/compile/compile.hpp"
#include "qasm/elab/read.hpp"

namespace kiv_zuverur::engine::compile {
namespace {

using Json = nlohmann::ordered_json;

// The wordings for a faulty member are shared by the rows below, since several faults of one
// member give the same message.
const char* const kEpsilon = "\"epsilon\" is a positive number: the most the output may differ from the program";
const char* const kLevel = "\"level\" is 0 to 2";
const char* const kTarget =
    "\"target\" names a device; the gate set a compile writes is its \"basis\": \"clifford_t\" or \"standard\"";
const char* const kBasis =
    "\"basis\" is \"clifford_t\" (every rotation approximated within ε) or \"standard\" (nothing approximated)";
const char* const kStages = "\"stages\" is true or false: whether to give the circuit after each pass";
const char* const kTwirl = "\"twirl\" is true or {\"seed\": N}: the seed of the Paulis drawn";
// The hex escapes are the UTF-8 bytes of an ellipsis. The closing brace after them is no hex
// digit, so it ends the last escape.
const char* const kDd = "\"dd\" is \"xx\" or \"xy4\" (or {\"sequence\": \xE2\x80\xA6}): the decoupling sequence";

// Malformed JSON throws in the parse and fails the test, so it cannot pass for a refusal by the
// options reader.
Result<Options> read(const char* json) { return Options::read(Json::parse(json)); }

// Gives "read" for accepted text, which lets an accepted row stand in the table of refusals.
std::string refusal(const char* json) {
  const auto options = read(json);
  return options.ok() ? "read" : options.error().message;
}

// Rows with two faults fix the order of checking: level 9 beside basis "nope" reports the level,
// and a bad target beside that basis reports the target. Case matters in names, and a number
// written as text is refused.
TEST(CompileOptions, RefusalsInTheirOrder) {
  const struct {
    const char* json;
    std::string message;
  } cases[] = {
      {"true", "compile options are an object: {\"epsilon\", \"level\", \"basis\"}"},
      {"[]", "compile options are an object: {\"epsilon\", \"level\", \"basis\"}"},
      {R"({"epsilon": 0})", kEpsilon},
      {R"({"epsilon": -1e-3})", kEpsilon},
      {R"({"epsilon": "0.1"})", kEpsilon},
      {R"({"epsilon": 0.75})", "ε = 0.75: at most 0.5 for Clifford+T"},
      {R"({"epsilon": 2, "basis": "clifford_t"})", "ε = 2: at most 0.5 for Clifford+T"},
      // The budget is checked last: every member's own fault comes first.
      {R"({"epsilon": 0.75, "level": 7})", kLevel},
      {R"({"epsilon": 0.75, "dd": "XY4"})", kDd},
      {R"({"level": 1.5})", kLevel},
      {R"({"level": 1.0, "twirl": {"seed": 4e0}})", "read"},  // whole numbers however written
      {R"({"level": -1})", kLevel},
      {R"({"level": 3})", kLevel},
      {R"({"level": "1"})", kLevel},
      {R"({"level": 9, "basis": "nope"})", kLevel},
      {R"({"target": "anything"})", kTarget},
      {R"({"target": {}, "basis": "nope"})", kTarget},
      {R"({"basis": "Standard"})", kBasis},
      {R"({"basis": "standard", "stages": 1})", kStages},
      {R"({"twirl": {"seed": 9007199254740992}})", kTwirl},
      {R"({"twirl": {"seed": 1.5}})", kTwirl},
      {R"({"twirl": {}})", kTwirl},
      {R"({"twirl": "1"})", kTwirl},
      {R"({"twirl": [1]})", kTwirl},
      {R"({"dd": "XY4"})", kDd},
      {R"({"dd": {"sequence": true}})", kDd},
      {R"({"dd": {}})", kDd},
      {R"({"dd": 4})", kDd},
  };
  // The JSON is added to a failure because the message alone would not tell which of several rows
  // it came from.
  for (const auto& c : cases) EXPECT_EQ(refusal(c.json), c.message) << c.json;
}

TEST(CompileOptions, AcceptedValues) {
  const Options defaults;
  // A default-built Json is null, which stands for options left out altogether.
  EXPECT_EQ(*Options::read(Json()), defaults);
  // Members that belong to the surrounding request are passed over here, even a "qasm" that is a
  // number.
  EXPECT_EQ(*read(R"({"passes": ["x"], "qasm": 3})"), defaults);
  EXPECT_EQ(defaults.epsilon, 1e-6);
  EXPECT_EQ(defaults.basis, Basis::CliffordT);
  EXPECT_EQ(defaults.level, 1);
  EXPECT_FALSE(defaults.stages || defaults.twirl || defaults.dd);

  // This is the smallest positive double, so any value above zero is accepted, with no lower limit
  // hidden in the reading.
  EXPECT_EQ(read(R"({"epsilon": 5e-324})")->epsilon, 5e-324);
  // The same 0.75 is refused for Clifford+T above: the ceiling of 0.5 belongs to that basis alone.
  EXPECT_EQ(read(R"({"epsilon": 0.75, "basis": "standard"})")->epsilon, 0.75);
  // The ceiling itself is allowed.
  EXPECT_EQ(read(R"({"epsilon": 0.5})")->basis, Basis::CliffordT);
  EXPECT_EQ(read(R"({"epsilon": 0.5, "basis": "standard"})")->basis, Basis::Standard);
  EXPECT_EQ(read(R"({"epsilon": 3, "basis": "standard"})")->epsilon, 3.0);
  EXPECT_EQ(read(R"({"level": 2})")->level, 2);
  EXPECT_EQ(read(R"({"level": 0, "stages": true})")->stages, true);
  // A null member counts as absent, and this holds for "target" too, which is refused with any
  // other value tried above.
  EXPECT_TRUE(read(R"({"target": null, "epsilon": null})").ok());
  // A bare true stands for seed 1, while false leaves the twirl unset.
  EXPECT_EQ(read(R"({"twirl": true})")->twirl, 1u);
  EXPECT_FALSE(read(R"({"twirl": false})")->twirl);
  // The largest seed is 2^53 - 1; one more is refused in the table above. An unknown member beside
  // the seed is ignored.
  EXPECT_EQ(read(R"({"twirl": {"seed": 9007199254740991, "other": "x"}})")->twirl, 9007199254740991u);
  // Seed 0 is a twirl, not the lack of one: an empty optional would not equal 0u.
  EXPECT_EQ(read(R"({"twirl": {"seed": 0}})")->twirl, 0u);
  EXPECT_EQ(read(R"({"dd": true})")->dd, DdSequence::Xx);
  EXPECT_FALSE(read(R"({"dd": false})")->dd);
  EXPECT_EQ(read(R"({"dd": "xy4"})")->dd, DdSequence::Xy4);
  EXPECT_EQ(read(R"({"dd": {"sequence": "xy4"}})")->dd, DdSequence::Xy4);
}

TEST(CompileOptions, WrittenBackAndReadAgain) {
  // The shorthand true comes back in its full form with the seed spelled out. Comparing the dumped
  // text also fixes the order of the members.
  EXPECT_EQ(read(R"({"twirl": true})")->to_json().dump(),
            R"({"epsilon":1e-06,"level":1,"basis":"clifford_t","twirl":{"seed":1}})");
  EXPECT_EQ(Options().to_json().dump(), R"({"epsilon":1e-06,"level":1,"basis":"clifford_t"})");
  // Between them the two texts set every member that is written to something other than its
  // default, so a member lost on the way would show.
  for (const char* json : {R"({"epsilon": 0.75, "basis": "standard", "level": 0, "dd": {"sequence": "xy4"}})",
                           R"({"twirl": {"seed": 9007199254740991}, "dd": true, "level": 2})"}) {
    const Options options = *read(json);
    Options again = *Options::read(options.to_json());
    EXPECT_EQ(again, options) << json;
  }
  // Stages are not written, so they come back as the default.
  Options staged = *read(R"({"stages": true})");
  EXPECT_FALSE(Options::read(staged.to_json())->stages);
}

TEST(CompilePasses, ReadFromARequest) {
  // The lookup goes through the registry's own entries, the same ones a compile uses.
  const auto& passes = registry::builtins().passes;
  // The list refers to the request's texts, so the request outlives it.
  std::deque<Json> requests;
  // Each result holds views into the JSON it was read from. A deque keeps its elements in place
  // when one is added at the end, so earlier lists stay valid.
  const auto of = [&](const char* json) {
    requests.push_back(Json::parse(json));
    return passes_of(passes, &requests.back());
  };
  // A null pointer means the request has no such member; JSON null and an empty list lead to the
  // same empty result.
  EXPECT_TRUE(passes_of(passes, nullptr)->empty());
  EXPECT_TRUE(of("null")->empty());
  EXPECT_TRUE(of("[]")->empty());
  // Order and repeats are kept: a pass named twice is listed twice.
  EXPECT_EQ(*of(R"(["dd", "lower", "dd"])"), (PassList{"dd", "lower", "dd"}));

  const std::string malformed =
      "compile: \"passes\" is a list of the names of passes to run after the level's [J006]";
  // Every element is checked to be a text before any name is looked up.
  for (const char* json : {R"(["nope", 3])", R"("lower")", R"({"lower": true})", R"(["lower", null])"}) {
    EXPECT_EQ(of(json).error().message, malformed) << json;
  }
  // The refusal lists every registered pass in the registry's order, so this text changes with the
  // registry.
  EXPECT_EQ(of(R"(["lower", "nope"])").error().message,
            "compile: no pass nope here; the passes here are lower, simplify, phase_fold, resynth_1q, resynth_2q, "
            "approximate, twirl, dd [J060]");
  // The 23 characters end just after the refused name; the list of passes that follows is covered
  // by the check above.
  EXPECT_EQ(of(R"(["Lower"])").error().message.substr(0, 23), "compile: no pass Lower ");
}

// Pins each pipeline pass by pass, because the order decides what a later pass is given. Only the
// Clifford+T rows hold "approximate", and from level 1 on they end in "lower".
TEST(CompilePipelines, EachBasisAndLevel) {
  const struct {
    Basis basis;
    std::uint8_t level;
    std::size_t length;
    PassList passes;
  } cases[] = {
      {Basis::Standard, 0, 1, {"lower"}},
      {Basis::Standard, 1, 5, {"simplify", "lower", "simplify", "phase_fold", "simplify"}},
      {Basis::Standard, 2, 8,
       {"simplify", "lower", "simplify", "resynth_2q", "lower", "phase_fold", "resynth_1q", "simplify"}},
      {Basis::CliffordT, 0, 2, {"lower", "approximate"}},
      {Basis::CliffordT, 1, 9,
       {"simplify", "lower", "simplify", "phase_fold", "lower", "approximate", "phase_fold", "simplify", "lower"}},
      {Basis::CliffordT, 2, 14,
       {"simplify", "lower", "simplify", "resynth_2q", "lower", "resynth_1q", "phase_fold", "simplify", "lower",
        "approximate", "resynth_1q", "phase_fold", "simplify", "lower"}},
  };
  for (const auto& c : cases) {
    const PassList pipeline = base_pipeline(c.basis, c.level);
    // The level is cast because a std::uint8_t would be printed as a character.
    EXPECT_EQ(pipeline.size(), c.length) << int(c.level);
    EXPECT_EQ(pipeline, c.passes) << int(c.level);
    // Every name is a pass the registry holds.
    const Json names(std::vector<std::string>(pipeline.begin(), pipeline.end()));
    EXPECT_TRUE(passes_of(registry::builtins().passes, &names).ok());
  }
  // Options::read refuses level 7, so only a direct caller can reach this case.
  EXPECT_EQ(base_pipeline(Basis::CliffordT, 7), base_pipeline(Basis::CliffordT, 2));
}

// A job's compile runs as it was read: its text changed after the reading,
// at any depth, changes nothing of what the record compiles.
TEST(CompileRecord, AJobsCompileRunsAsItWasRead) {
  const auto& passes = registry::builtins().passes;
  const qasm::Program program =
      qasm::parse("OPENQASM 3.0; qubit[2] q; bit[2] c; h q[0]; cx q[0], q[1]; t q[1]; c = measure q;").value();
  // Folds success and failure into one string, so that two compiles can be compared whole: the
  // certificate's JSON, or the message of whatever refused.
  const auto certificate_of = [&](const Result<Compile>& compile) -> std::string {
    if (!compile.ok()) return compile.error().message;
    const auto compiled = compile_in(passes, program, *compile);
    return compiled.ok() ? compiled->certificate.dump() : compiled.error().message;
  };
  // Each setting altered below is present here with another value, so every alteration is a real
  // change.
  const Json compile = Json::parse(R"({"basis": "standard", "level": 2, "epsilon": 0.25, "stages": true,
                                       "twirl": {"seed": 5}, "dd": {"sequence": "xy4"}, "passes": ["simplify", "lower"]})");
  const std::string expected = certificate_of(read_job_compile(passes, compile));
  // A certificate starts with a brace and an error message does not. Without this check, two equal
  // errors could pass for equal compiles.
  ASSERT_EQ(expected.front(), '{') << expected;
  const struct {
    const char* pointer;
    Json value;
  } alterations[] = {
      {"/basis", "clifford_t"}, {"/level", 0},          {"/epsilon", 1e-3},          {"/twirl/seed", 6},
      {"/twirl", false},        {"/dd/sequence", "xx"}, {"/passes/0", "phase_fold"}, {"/passes", Json::array()},
  };
  // Each round reads the record first and alters the text after. Reading the altered text anew
  // must give another certificate, which shows that the alteration matters; the earlier record
  // must still give the first one. A record that only viewed the JSON would be left pointing at
  // replaced text.
  for (const auto& alteration : alterations) {
    SCOPED_TRACE(alteration.pointer);
    Json altered = compile;
    const Result<Compile> record = read_job_compile(passes, altered);
    ASSERT_TRUE(record.ok()) << record.error().message;
    altered[Json::json_pointer(alteration.pointer)] = alteration.value;
    EXPECT_NE(certificate_of(read_job_compile(passes, altered)), expected);
    EXPECT_EQ(certificate_of(record), expected);
  }
  // A job's options refused as a job's compile says them; its passes as the
  // pass list does.
  EXPECT_EQ(read_job_compile(passes, Json::parse(R"({"level": 3})")).error().message,
            "compile: \"level\" is 0 to 2 [J006]");
  EXPECT_EQ(read_job_compile(passes, Json::parse(R"({"passes": "lower"})")).error().message,
            "compile: \"passes\" is a list of the names of passes to run after the level's [J006]");
}

}  // namespace
}  // namespace kiv_zuverur::engine::compile
