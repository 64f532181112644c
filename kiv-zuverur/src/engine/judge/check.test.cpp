/*
 * Runs the intent check on small programs, one kind of intent after another, and looks at the
 * record or the error message that comes back. A helper puts the program text in the request and
 * reads the same text as the program, so the two agree as the check expects. The judge of samples
 * is also called alone, with results written by hand that a real run would hardly give. Several
 * messages are compared word for word, so a new wording or member order shows up here.
 */
#include "engine/judge/check.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <string>

#include "qasm/program.hpp"
#include "qasm/elab/read.hpp"

namespace kiv_zuverur::engine::verdict {
namespace {

// One GiB, far more than these small programs need, so memory matters only in the tests that pass
// a smaller bound.
constexpr std::uint64_t kRoomy = std::uint64_t{1} << 30;

// A text that does not read is noted as a failure and gives an empty program, so the test goes on
// without touching a reading that is not there.
qasm::Program read_program(const std::string& text) {
  auto reading = qasm::read_with(text, qasm::Inputs{});
  if (!reading.ok()) ADD_FAILURE() << reading.error().to_string();
  return reading.ok() ? reading->program : qasm::Program{};
}

// The check of `intent` against the program `text`, run as the request's
// "qasm"; the record's dump, or the error's message.
std::string check(const std::string& text, const Json& intent, std::uint64_t bound = kRoomy,
                  Json request = Json::object()) {
  // Set last, so the request's text is the program's even if the caller's request had one.
  request["qasm"] = text;
  const auto made = check_intent_for_in(intent, request, read_program(text), bound);
  return made.ok() ? made->dump() : made.error().message;
}

// Both bits agree in every run: 00 and 11 with probability one half each.
constexpr const char* kMeasuredBell =
    "OPENQASM 3.0; qubit[2] q; bit[2] c; h q[0]; cx q[0], q[1]; c[0] = measure q[0]; c[1] = measure q[1];";

// Every qubit is put in superposition and the tail is added after it. At this width the tests
// below expect the check to settle pairs with random inputs.
std::string nine_qubits(const std::string& tail) {
  std::string text = "OPENQASM 3.0; qubit[9] q;";
  for (int i = 0; i < 9; ++i) text += " h q[" + std::to_string(i) + "];";
  return text + " cx q[0], q[8]; " + tail;
}

TEST(IntentCheck, DistributionRecordEndsWithTheIntentsOwnMembers) {
  // The note comes before the name and neither is a string, so both the fixed order and the kept
  // types are tested.
  const Json intent = Json::parse(R"({"distribution": {"00": 0.5, "11": 0.5}, "note": {"by": 1}, "name": 7})");
  const Json record = Json::parse(check(kMeasuredBell, intent));
  EXPECT_EQ(record["outcome"], "holds");
  EXPECT_EQ(record["how"], "statevector");
  // "name" before "note", whatever order the intent gave them in, types kept.
  std::vector<std::string> keys;
  for (const auto& [key, value] : record.items()) keys.push_back(key);
  ASSERT_GE(keys.size(), 2u);
  EXPECT_EQ(keys[keys.size() - 2], "name");
  EXPECT_EQ(keys.back(), "note");
  EXPECT_EQ(record["name"], 7);
  EXPECT_EQ(record["note"].dump(), R"({"by":1})");
}

TEST(IntentCheck, PreparesWithAnotherReadoutFailsByShape) {
  // The same state with the two readouts crossed. It would give the same 00 and 11 as often, yet
  // the check fails it, because it compares which qubit each bit reads and not the resulting
  // distributions.
  const std::string swapped =
      "OPENQASM 3.0; qubit[2] q; bit[2] c; h q[0]; cx q[0], q[1]; c[1] = measure q[0]; c[0] = measure q[1];";
  EXPECT_EQ(check(kMeasuredBell, Json::object({{"prepares", swapped}})),
            R"({"kind":"prepares","outcome":"fails","strength":"proof","how":"shape","why":"they write different )"
            R"(qubits to the bits, so their outcomes are not alike"})");
  const Json same = Json::parse(check(kMeasuredBell, Json::object({{"prepares", kMeasuredBell}})));
  EXPECT_EQ(same["outcome"], "holds");
  EXPECT_EQ(same["strength"], "proof");
  EXPECT_EQ(same["how"], "state");
}

TEST(IntentCheck, ARandomAnswerIsEvidenceUnlessAProofIsRequired) {
  // The iswap keeps the rewriting rung from proving the pair.
  const std::string first = nine_qubits("t q[4]; t q[4]; iswap q[1], q[2];");
  // Two t gates on one qubit make one s gate, so the two programs are truly equal.
  const std::string second = nine_qubits("s q[4]; iswap q[1], q[2];");
  const Json evidence = Json::parse(check(first, Json::object({{"equivalent", second}})));
  EXPECT_EQ(evidence["outcome"], "holds");
  EXPECT_EQ(evidence["strength"], "evidence");
  EXPECT_EQ(evidence["how"], "random");
  EXPECT_TRUE(evidence.contains("global_phase"));

  // The same pair once more: the finding does not change, only what it is allowed to count for.
  const Json proof = Json::parse(check(first, Json::object({{"equivalent", second}, {"require", "proof"}})));
  EXPECT_EQ(proof["outcome"], "unchecked");
  EXPECT_EQ(proof["strength"], "none");
  const std::string why = proof["why"];
  EXPECT_TRUE(why.ends_with("; the intent requires a proof")) << why;

  // This one has a single t and no iswap, so it really differs. The difference was found with
  // random inputs, so the strength is evidence and not proof.
  const Json different = Json::parse(check(first, Json::object({{"equivalent", nine_qubits("t q[4];")}})));
  EXPECT_EQ(different["outcome"], "fails");
  EXPECT_EQ(different["strength"], "evidence");
}

TEST(IntentCheck, StateVectorsPastTheJobsMemoryAreNotMade) {
  // Nine qubits that only state vectors settle: two of 16.5 bytes an
  // amplitude and 64 MiB beside them, past a job of 64 MiB.
  const std::string first = nine_qubits("t q[4]; t q[4]; iswap q[1], q[2];");
  const std::string second = nine_qubits("s q[4]; iswap q[1], q[2];");
  const std::uint64_t admitted = std::uint64_t{64} << 20;
  // Nine qubits have 512 amplitudes, and 512 × 16.5 = 8448 bytes for each vector. The two together
  // pass 64 MiB by 16896 bytes, which the message rounds up to 65 MiB.
  const std::uint64_t need = 2 * 8448 + admitted;
  const std::string why = "9 qubits: the state vectors this check compares need about 65 MiB, more than this job "
                          "was admitted with (64 MiB)";
  for (const char* kind : {"equivalent", "prepares"}) {
    const Json record = Json::parse(check(first, Json::object({{kind, second}}), admitted));
    EXPECT_EQ(record["outcome"], "unchecked") << kind;
    EXPECT_EQ(record["strength"], "none") << kind;
    EXPECT_EQ(record["how"], "none") << kind;
    EXPECT_EQ(record["why"], why) << kind;
    // A bound equal to the need is enough; the check gives way only when the need is larger.
    const Json within = Json::parse(check(first, Json::object({{kind, second}}), need));
    EXPECT_EQ(within["outcome"], "holds") << kind;
  }
}

TEST(IntentCheck, ALadderThatCannotDecideIsUnchecked) {
  // A gate that depends on a measured bit cannot be settled by these checks, not even when a
  // program is compared with itself.
  const std::string midway = "OPENQASM 3.0; qubit[2] q; bit c; h q[0]; c = measure q[0]; if (c) x q[1];";
  const Json record = Json::parse(check(midway, Json::object({{"equivalent", midway}})));
  EXPECT_EQ(record["outcome"], "unchecked");
  EXPECT_EQ(record["strength"], "none");
  EXPECT_FALSE(record["why"].get<std::string>().empty());
}

TEST(IntentCheck, WhatEndsACheckWithAnError) {
  // In order: a reference with its last semicolon missing, an outcome of one digit for two bits, a
  // tolerance above 1, and noise that is not an object. The last is an error of the request and
  // not of the intent, so no J020 is expected in it.
  const struct {
    Json intent;
    Json request;
    std::string message;
  } cases[] = {
      {Json::object({{"equivalent", "OPENQASM 3.0; qubit q; h q"}}), Json::object(),
       "the reference does not read: "},
      {Json::object({{"distribution", {{"0", 1}}}}), Json::object(),
       "distribution: 0 is not an outcome of the program's 2 bits (the highest bit first) [J020]"},
      {Json::object({{"distribution", {{"00", 1}}}, {"tolerance", 2}}), Json::object(),
       "\"tolerance\" is a total variation distance, 0 to 1 [J020]"},
      {Json::object({{"distribution", {{"00", 1}}}}), Json::object({{"noise", 3}}), "\"noise\" is an object"},
  };
  for (const auto& c : cases) {
    const std::string message = check(kMeasuredBell, c.intent, kRoomy, c.request);
    // Tests for a prefix: searching backwards from position 0 can only match at the start.
    EXPECT_EQ(message.rfind(c.message, 0), 0u) << message;
    // The expected text for this case stops where the reader's own message begins, so the tag at
    // the end is tested apart.
    if (c.intent.contains("equivalent")) {
      EXPECT_TRUE(message.ends_with("[J020]")) << message;
    }
  }
}

TEST(IntentCheck, UnderNoiseTheDistributionComesFromTheDensityMatrix) {
  // A readout error of one half makes each bit a coin toss, so 00 and 11 spread evenly over the
  // four outcomes, 0.25 each.
  const Json request = Json::parse(R"({"noise": {"readout": 0.5}})");
  const Json record =
      Json::parse(check(kMeasuredBell, Json::parse(R"({"distribution": {"00": 0.25, "01": 0.25, "10": 0.25, "11": 0.25}})"),
                        kRoomy, request));
  EXPECT_EQ(record["how"], "density_matrix");
  EXPECT_EQ(record["outcome"], "holds") << record["why"];
}

// The fixed seed makes the samples repeatable, so the verdicts below do not change from run to
// run. With 2000 shots and one half each, about 1000 of either outcome are expected.
Json sampled_intent(const Json& stated, const char* test = "chi_squared") {
  return Json::object({{"sampled", stated}, {"test", test}, {"alpha", 0.01}, {"shots", 2000}, {"seed", 7}});
}

TEST(IntentCheck, ASampledRunTestedAgainstItsIntent) {
  const Json record = Json::parse(
      check(kMeasuredBell, sampled_intent({{"00", 0.5}, {"11", 0.5}}), kRoomy, Json::object({{"method", "statevector"}})));
  EXPECT_EQ(record["kind"], "sampled");
  EXPECT_EQ(record["how"], "chi_squared");
  EXPECT_EQ(record["seed"], 7);
  EXPECT_EQ(record["shots"], 2000);
  EXPECT_EQ(record["method"], "statevector");
  EXPECT_EQ(record["outcome"], "holds") << record["why"];
  EXPECT_EQ(record["strength"], "evidence");
  EXPECT_EQ(record["why"].get<std::string>().rfind(
                "2000 samples (seed 7, on statevector) are consistent with the intent's distribution: p = ", 0),
            0u)
      << record["why"];
  EXPECT_EQ(record["outcomes"], 2);
  EXPECT_EQ(record["counts"].size(), 2u);
  EXPECT_EQ(record["fit"]["test"], "chi_squared");

  // The same run, where a proof is asked for.
  Json proof = sampled_intent({{"00", 0.5}, {"11", 0.5}});
  proof["require"] = "proof";
  const Json unproved = Json::parse(check(kMeasuredBell, proof, kRoomy, Json::object({{"method", "statevector"}})));
  EXPECT_EQ(unproved["outcome"], "unchecked");
  EXPECT_EQ(unproved["strength"], "none");
  EXPECT_TRUE(unproved["why"].get<std::string>().ends_with(
      "), but a statistical test is evidence and the intent requires a proof"))
      << unproved["why"];

  // An outcome the intent calls impossible fails whatever alpha says.
  const Json impossible = Json::parse(check(kMeasuredBell, sampled_intent({{"00", 1.0}}), kRoomy));
  EXPECT_EQ(impossible["outcome"], "fails");
  EXPECT_EQ(impossible["strength"], "evidence");
  // Compares the position found with the length of the text less that of the phrase, so the phrase
  // must be the very end.
  EXPECT_EQ(impossible["why"].get<std::string>().find("11 sampled, which the stated distribution gives probability 0"),
            impossible["why"].get<std::string>().size() -
                std::string("11 sampled, which the stated distribution gives probability 0").size())
      << impossible["why"];
}

TEST(IntentCheck, TenQubitsOfSamplesAreCountedNotListed) {
  std::string text = "OPENQASM 3.0; qubit[10] q; bit[10] c;";
  for (int i = 0; i < 10; ++i) text += " h q[" + std::to_string(i) + "];";
  text += " c = measure q;";
  // Ten qubits give 1024 equally likely outcomes. In 2000 shots some 880 different ones are
  // expected, far past the 64 that a record lists.
  Json uniform = Json::object();
  for (int i = 0; i < 1024; ++i) {
    std::string key(10, '0');
    // Bit 0 goes to the last character, since outcomes are written with the highest bit first: 1
    // becomes 0000000001.
    for (int b = 0; b < 10; ++b) key[9 - b] = ((i >> b) & 1) != 0 ? '1' : '0';
    uniform[key] = 1.0 / 1024;
  }
  const Json record = Json::parse(check(text, sampled_intent(uniform, "g_test")));
  EXPECT_GT(record["outcomes"].get<int>(), 64);
  EXPECT_FALSE(record.contains("counts"));
  EXPECT_TRUE(record.contains("fit"));
}

TEST(IntentCheck, ASampledRunThatDoesNotFitTheJobGivesWay) {
  // 1024 bytes are too few for any plan, so the check ends before a method is recorded or a sample
  // is taken.
  const Json record = Json::parse(check(kMeasuredBell, sampled_intent({{"00", 0.5}, {"11", 0.5}}), 1024));
  EXPECT_EQ(record["outcome"], "unchecked");
  EXPECT_EQ(record["strength"], "none");
  EXPECT_EQ(record["why"].get<std::string>().rfind("the run the test samples does not run in this job: ", 0), 0u)
      << record["why"];
  EXPECT_FALSE(record.contains("fit"));
  EXPECT_FALSE(record.contains("method"));
}

TEST(JudgeSamples, WhatTheResultHolds) {
  const Json intent = sampled_intent({{"00", 0.5}, {"11", 0.5}});
  // The members a sampled check writes before it calls the judge. The method is only quoted in the
  // text, so any string will do.
  const Json head = Json::parse(R"({"kind":"sampled","how":"chi_squared","seed":7,"shots":10,"alpha":0.01,"method":"m"})");
  // No counts at all, counts that are not whole numbers, and a count of zero: each leaves nothing
  // to test, which is an error and not an unchecked record.
  for (const char* result : {R"({})", R"({"counts": {"00": 1.5, "11": "3"}})", R"({"counts": {"00": 0}})"}) {
    const auto judged = judge_samples(head, intent, Json::parse(result));
    ASSERT_FALSE(judged.ok()) << result;
    EXPECT_EQ(judged.error().message, "no samples to test [J020]");
  }
  // Five samples are listed and five are not, so the judge answers before the test and the record
  // has no fit.
  const auto omitted = judge_samples(head, intent, Json::parse(R"({"counts": {"00": 5}, "omitted_shots": 5})"));
  ASSERT_TRUE(omitted.ok());
  EXPECT_EQ(omitted->dump(),
            R"({"kind":"sampled","how":"chi_squared","seed":7,"shots":10,"alpha":0.01,"method":"m",)"
            R"("outcome":"unchecked","strength":"none","why":"the run has more distinct outcomes than its counts )"
            R"(list, so the test cannot see them all"})");

  // A rejection without impossible outcomes names the p-value in exponent form.
  const auto rejected = judge_samples(head, intent, Json::parse(R"({"counts": {"00": 1000, "11": 10}})"));
  ASSERT_TRUE(rejected.ok()) << rejected.error().message;
  // The text says 10 samples, the head's shots, although the counts add up to 1010.
  EXPECT_EQ((*rejected)["why"].get<std::string>().rfind(
                "10 samples (seed 7, on m) are not consistent with the intent's distribution: p = ", 0),
            0u)
      << (*rejected)["why"];
  EXPECT_NE((*rejected)["why"].get<std::string>().find("e-"), std::string::npos);
  EXPECT_NE((*rejected)["why"].get<std::string>().find(" < α = 0.01; Pearson"), std::string::npos);
}

}  // namespace
}  // namespace kiv_zuverur::engine::verdict
