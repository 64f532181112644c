/*
 * Sends JSON requests through `call_certified` and compares whole answers and whole refusal texts,
 * so both the wording and the order of the checks are pinned. Expected texts are either spelled
 * out or taken from the lower-level functions, such as `seed_of`, `program::read` and
 * `beyond_limits`, which ties the entry's refusals to theirs. The limits are tested at their exact
 * values, then through a comparison large enough to pass one. The last test splits a call into
 * `read_job` and `answer`, and changes the request between the two.
 */
#include "zuverur_landscape/job_entry.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <string>

#include "zuverur_landscape/demotions.hpp"
#include "zuverur_landscape/job.hpp"

namespace kiv_zuverur::zuverur_landscape::job {
namespace {


std::string refusal_of(std::string_view op, const json::Json& request) {
  // The store comes first because the member keeps a pointer to it and must not outlive it.
  member::Demotions store;
  const member::Certified reference = member::Certified::reference(store);
  auto answered = call_certified(reference, op, request);
  // A request that is answered gives a marker unlike the refusals in the table, so the comparison
  // fails with a readable value and `error()` is not read on a success.
  return answered.ok() ? "(answered)" : answered.error().plain();
}

// Where a request has two faults, the wanted text shows which check comes first: the protocol
// before the operation's name, the type of `program` before `parity`, `parity` before the program
// is parsed, and `seeds` before `temperature`. Moving a check in the entry changes which text a
// caller sees and fails here.
TEST(LandscapeJobEntry, RefusesARequestAtItsFirstFaultInTheEntrysOrder) {
  const std::string parity =
      "A job's `parity` is `bit-exact`, the default, or `statistical`, which also takes a kernel graded statistical.";
  const std::string program = "A job gives its program as text, under `program`.";
  const std::string protocol = "This reads kiv.zuverur.landscape/1, not \"other\".";
  const std::string negative = "A temperature cannot be negative. Use 0 for the deterministic mode.";
  const struct {
    std::string_view op;
    std::string request;
    std::string want;
  } cases[] = {
      {"run", R"({"protocol":"other","program":"vars 1\nsolve\n"})", protocol},
      {"examples", R"({"protocol":"other"})", protocol},
      {"Run", R"({"protocol":"other"})", protocol},
      {"run", R"({"protocol":7,"program":"vars 1\nsolve\n"})", "This reads kiv.zuverur.landscape/1, not 7."},
      {"Run", R"({"program":"vars 1\nsolve\n"})",
       "`Run` is not an operation here: run, sweep, compare, replay and examples are."},
      {"run", R"({"program":7})", program},
      {"replay", R"(["vars 1"])", program},
      {"sweep", R"({"program":7,"parity":"exact"})", program},
      {"run", R"({"program":"vars x\n","parity":"exact"})", parity},
      {"compare", R"({"program":"vars 1\nsolve\n","parity":["bit-exact"]})", parity},
      {"run", R"({"program":"vars 1\nsolve\n","seed":-1})",
       seed_of(json::Json::parse(R"({"seed":-1})")).error().message},
      // A run never reads "seeds": its next fault is the temperature's.
      {"run", R"({"program":"vars 1\nsolve\n","seeds":"many","temperature":-1})", negative},
      {"replay", R"({"program":"vars 1\nsolve\n","seeds":"many","temperature":-1})",
       seeds_of(json::Json::parse(R"({"seeds":"many"})")).error().message},
      {"compare", R"({"program":"vars 1\nsolve\n","temperature":-1})", negative},
  };
  // The request is printed on a mismatch because the cases have no names.
  for (const auto& c : cases) EXPECT_EQ(refusal_of(c.op, json::Json::parse(c.request)), c.want) << c.request;
  // A program that does not read is refused with the line it names.
  const auto broken = program::read("vars x\n");
  ASSERT_FALSE(broken.ok());
  // A null `parity` counts as absent and `statistical` is a valid value, so both requests pass the
  // parity check and fail at the program's text instead.
  EXPECT_EQ(refusal_of("run", json::Json{{"program", "vars x\n"}, {"parity", nullptr}}), broken.error().plain());
  EXPECT_EQ(refusal_of("run", json::Json{{"program", "vars x\n"}, {"parity", "statistical"}}),
            broken.error().plain());
}

// One request is not even an object and the other holds a program and a parity that `run` would
// refuse, yet both get the same list. A `protocol` that names something else is still refused for
// `examples`, as the table above shows.
TEST(LandscapeJobEntry, ExamplesAnswerTheFourteenProgramsWithoutReadingTheRequest) {
  member::Demotions store;
  const member::Certified reference = member::Certified::reference(store);
  for (const json::Json& request : {json::Json(5), json::Json::parse(R"({"program":7,"parity":"x"})")}) {
    const json::Json out = call_certified(reference, "examples", request).value();
    EXPECT_EQ(out["protocol"], "kiv.zuverur.landscape/1");
    EXPECT_EQ(out["examples"], examples_list());
  }
  const json::Json listed = examples_list();
  // Stops the test on a wrong size, because the indexes 0 and 13 are read next.
  ASSERT_EQ(listed.size(), 14U);
  EXPECT_EQ(listed[0]["name"], "talks");
  EXPECT_EQ(listed[13]["name"], "typo");
  for (const json::Json& example : listed) {
    std::vector<std::string> keys;
    for (const auto& item : example.items()) keys.push_back(item.key());
    // Vectors compare in order, and these names are not alphabetical, so this passes only while
    // `json::Json` keeps keys in the order they were inserted.
    EXPECT_EQ(keys, (std::vector<std::string>{"name", "title", "about", "expect", "program"}));
  }
}

TEST(LandscapeJobEntry, TheLimitsHoldAtTheirValuesAndRefuseOneMore) {
  EXPECT_EQ(beyond_limits(20000000000, 268435456), std::nullopt);
  // Both figures are one past their limits, yet the text speaks of operations alone: that limit is
  // tested first. The bytes message needs an operation count within its limit, hence the 0 below.
  EXPECT_EQ(beyond_limits(20000000001, 268435457)->plain(),
            "This job could take up to 20,000,000,001 operations, counting every arrangement checked and every run, "
            "and the limit is 20,000,000,000. Lower `restarts` or `steps`, or ask for fewer seeds.");
  EXPECT_EQ(beyond_limits(0, 268435457)->plain(),
            "This job could hold up to 268,435,457 bytes, and this host allows 268,435,456.");
}

TEST(LandscapeJobEntry, AComparisonCountsFiveRunsASeedAgainstTheOperationsLimit) {
  const std::string text = "vars 20\nagree 0 1\nsolve restarts=100 steps=1000\n";
  const program::Program program = program::read(text).value();
  const json::Json request{{"program", text}, {"seeds", 100000U}};
  const run::Plan plan = run::compare_plan(program, std::nullopt).value();
  // 100,000 seeds at five runs each make 500,000 planned runs.
  const run::PlannedRuns planned[] = {{plan, 500000}};
  const std::uint64_t operations = run::job_operations(program, planned);
  // Below the limit `beyond_limits` would give no refusal, and the next line would read an empty
  // optional.
  ASSERT_GT(operations, kMostOperations);
  // The operations text names no byte figure, so 0 bytes can stand in for the job's real size.
  EXPECT_EQ(refusal_of("compare", request), beyond_limits(operations, 0)->plain());
}

// The answer of a job, or its refusal.
std::string shown(const Result<json::Json, program::Refusal>& answered) {
  // Putting both outcomes in one string lets a single comparison catch a changed answer as well as
  // an answer that turned into a refusal.
  return answered.ok() ? answered->dump() : answered.error().plain();
}

// A job runs as it was read: its request changed after the reading, at any
// depth, changes nothing of what the prepared job answers.
TEST(LandscapeJobEntry, AJobRunsAsItWasRead) {
  member::Demotions store;
  const member::Certified reference = member::Certified::reference(store);
  const std::string first(examples()[0].text);
  const std::string second(examples()[1].text);
  const json::Json run{{"program", first}, {"seed", 1}, {"temperature", 1}};
  const json::Json replay{{"program", first}, {"seeds", 2}};
  const json::Json sweep{{"program", first}, {"temperatures", {0, 1}}, {"seeds", 1}};
  const struct {
    std::string_view op;
    const json::Json& request;
    const char* pointer;
    json::Json value;
  } cases[] = {
      {"run", run, "/program", second},       {"run", run, "/seed", 2},
      {"run", run, "/temperature", 0.5},      {"replay", replay, "/seeds", 3},
      {"sweep", sweep, "/temperatures/1", 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.pointer);
    const std::string expected = shown(call_certified(reference, c.op, c.request));
    // Two equal refusals would also pass the comparison at the end, so the baseline has to be a
    // JSON object.
    ASSERT_EQ(expected.front(), '{') << expected;
    // The change goes into a copy, since several rows refer to the same request.
    json::Json altered = c.request;
    // The job has to be read before the request is altered; that order is what the test is about.
    const auto prepared = read_job(c.op, altered);
    ASSERT_TRUE(prepared.ok()) << prepared.error().plain();
    // The pointer reaches into nested values: `/temperatures/1` turns [0, 1] into [0, 2] in place,
    // which would show up if the prepared job still shared the inner array.
    altered[json::Json::json_pointer(c.pointer)] = c.value;
    // The change is one the job, read again, would answer differently.
    EXPECT_NE(shown(call_certified(reference, c.op, altered)), expected);
    EXPECT_EQ(shown(answer(reference, *prepared)), expected);
  }
}

}  // namespace
}  // namespace kiv_zuverur::zuverur_landscape::job
