/*
 * Drives derive with whole requests and pins both what it refuses, word for word, and the items it
 * yields. Requests come from JSON text through doc or from sweep_request, which puts a sweep
 * beside kProgram and its two inputs. refusal flattens a result to one string, so a table of
 * requests can be compared with a table of messages. The sweep tests fix the order of points, the
 * bound of 100 and the program text a point runs, and the last test calls shared on its own.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "engine/receipt.hpp"
#include "engine/sets/sealed.test.hpp"
#include "engine/sets/sets.hpp"
#include "json.hpp"
#include "qasm/read/binding.hpp"
#include "qasm/read/instantiation.hpp"

namespace kiv_zuverur::engine::sets {
namespace {

using testing::doc;

// A program with one integer input and one float parameter.
const std::string kProgram = "OPENQASM 3.0;\ninput int n;\ninput float theta;\nqubit[n] q;\n"
                             "for int i in [0:n-1] { rx(theta) q[i]; }\n";

// A request that derives gives a count instead of a message, so a case that should have been
// refused fails with readable text.
std::string refusal(const Json& request) {
  auto items = derive(request);
  return items.ok() ? "derived " + std::to_string(items->size()) + " items" : items.error().message;
}

// Equal values are not merged by a sweep, so eleven copies of 1 count as eleven values of that
// input.
Json list_of(std::size_t n, const Json& value) {
  Json list = Json::array();
  for (std::size_t i = 0; i < n; ++i) list.push_back(value);
  return list;
}

Json sweep_request(Json sweep, Json extra = Json::object()) {
  Json request = extra;
  request["qasm"] = kProgram;
  request["sweep"] = std::move(sweep);
  return request;
}

TEST(Derive, ProgramsAreBoundedByTheirCountBeforeAnyEntryIsRead) {
  // The entries are all the same text, so between 100 and 101 only the count can cause the
  // refusal.
  EXPECT_EQ(derive(Json{{"programs", list_of(100, "h q;")}}).value().size(), 100u);
  EXPECT_EQ(refusal(Json{{"programs", list_of(101, "h q;")}}), "101 programs; a set holds at most 100 [J007]");
  // Entry 0 would be refused too, but the count comes first.
  Json programs = list_of(101, "h q;");
  programs[0] = 5;
  EXPECT_EQ(refusal(Json{{"programs", programs}}), "101 programs; a set holds at most 100 [J007]");
}

TEST(Derive, RefusalsInTheOrderTheChecksRun) {
  // The program dumped as a JSON string, quotes and escaped newlines included, so it can be
  // spliced straight after "qasm": in the raw request texts below.
  const std::string p = json::dump(Json(kProgram));
  struct Case {
    std::string request;
    std::string message;
  };
  // Requests are kept as text because the parser settles the kind of each number: 2.0 arrives as a
  // double and is refused for an integer input although it is whole, and 9223372036854775808 is
  // one more than a signed 64-bit integer holds. Lists of 11 and 10 values give 110 points, over
  // the bound. An empty contract object is refused like a full one. In the last row n = 1 divides
  // and n = 0 does not, so one bad point refuses the whole set.
  const std::vector<Case> cases = {
      {"5",
       "a set gives \"programs\" (a list of programs or jobs) or a \"sweep\" (values for the program's inputs) [J007]"},
      {R"({"programs":null,"sweep":null})",
       "a set gives \"programs\" (a list of programs or jobs) or a \"sweep\" (values for the program's inputs) [J007]"},
      {R"({"programs":["h q;"],"sweep":{"n":[1]}})", "a set gives \"programs\" or a \"sweep\", not both [J007]"},
      {R"({"programs":"h q;"})", "\"programs\" is a list, each a program's text or a job [J007]"},
      {R"({"programs":[]})", "\"programs\" lists no program [J007]"},
      {R"({"programs":["h q;"],"qasm":"x q;"})",
       "a set of programs gives each item's \"qasm\" in \"programs\", not one at the top [J007]"},
      {R"({"programs":[5]})", "item 0: a program's text or a job ({\"qasm\", \xE2\x80\xA6}) [J007]"},
      {R"({"programs":["h q;",{"qasm":"x q;","sweep":{}}]})", "item 1: a set's item is one job, not a set [J007]"},
      {R"({"programs":["h q;","x q;",{"shots":5}]})", "item 2: a job needs \"qasm\": an OpenQASM program [J007]"},
      {R"({"sweep":{"n":[1]}})", "a sweep runs the request's \"qasm\" at each point: give it [J007]"},
      {R"({"qasm":)" + p + R"(,"sweep":[1]})", "\"sweep\" is an object: each input's name and its list of values [J007]"},
      {R"({"qasm":)" + p + R"(,"sweep":{}})", "\"sweep\" names no input [J007]"},
      {R"({"qasm":)" + p + R"(,"sweep":{"n":[1],"theta":[1]},"params":{"theta":1}})",
       "`theta` is both swept and fixed in \"params\": give it in one of them [J007]"},
      {R"({"qasm":)" + p + R"(,"sweep":{"theta":[1]}})",
       "the program takes `input n`; the sweep gives it no values (a list of one fixes it, or \"params\" fixes a "
       "parameter) [J007]"},
      {R"({"qasm":)" + p + R"(,"sweep":{"n":[]},"params":{"theta":1}})", "sweep n: a list of values, at least one [J007]"},
      {R"({"qasm":)" + p + R"(,"sweep":{"n":[2.0],"theta":[1]}})",
       "sweep n: `n` is an integer input; 2.0 is not a whole number [J007]"},
      {R"({"qasm":)" + p + R"(,"sweep":{"n":[1,9223372036854775808],"theta":[1]}})",
       "sweep n: `n` is an integer input; 9223372036854775808 is not a whole number [J007]"},
      {R"({"qasm":)" + p + R"(,"sweep":{"n":[1],"theta":[0.5,"x"]}})", "sweep theta: \"x\" is not a number [J007]"},
      {R"({"qasm":)" + p + R"(,"sweep":{"n":[1],"theta":[1],"zeta":[1]}})",
       "sweep zeta: the program declares no `input zeta` (an integer, float or angle input) [J007]"},
      // Named in "params" too: that refusal comes first.
      {R"({"qasm":)" + p + R"(,"sweep":{"n":[1],"theta":[1],"zeta":[1]},"params":{"zeta":1}})",
       "`zeta` is both swept and fixed in \"params\": give it in one of them [J007]"},
      // The product passes the bound on "a" before "a" is found undeclared and
      // before "b"'s values are read.
      {R"({"qasm":)" + p + R"(,"sweep":{"n":[1],"theta":[1],"b":["x"],"a":)" + json::dump(list_of(101, 1)) + "}}",
       "the sweep has more points than a set holds (100) [J007]"},
      {R"({"qasm":)" + p + R"(,"sweep":{"n":)" + json::dump(list_of(11, 1)) + R"(,"theta":)" +
           json::dump(list_of(10, 0.5)) + "}}",
       "the sweep has more points than a set holds (100) [J007]"},
      {R"({"programs":["h q;"],"contract":{"exactness":"exact"}})",
       "a contract is one job's: send each program alone under its own, since a set's receipt binds no planner's "
       "reasoning [J073]"},
      {R"({"programs":["h q;",{"qasm":"x q;","contract":{}}]})",
       "a contract is one job's: send each program alone under its own, since a set's receipt binds no planner's "
       "reasoning [J073]"},
      {R"({"qasm":)" + p + R"(,"sweep":{"n":[1],"theta":[1]},"contract":{}})",
       "a contract is one job's: send each program alone under its own, since a set's receipt binds no planner's "
       "reasoning [J073]"},
      // The program tools' own messages pass unchanged, without a J code.
      {R"({"qasm":"input int n;\n\"open","sweep":{"n":[1]}})",
       "line 2: a string that is not closed on its line [Q003]"},
      {R"({"qasm":"input int n;\nconst int k = 1 / n;","sweep":{"n":[1,0]}})", "line 2: division by zero [Q113]"},
  };
  for (const Case& c : cases) EXPECT_EQ(refusal(doc(c.request)), c.message) << c.request;
}

TEST(Derive, NullCountsAsAbsent) {
  // "programs": null beside a sweep derives the sweep; a null "sweep" beside
  // programs, and a null top-level "qasm", derive the programs.
  EXPECT_EQ(derive(sweep_request(Json{{"n", {1, 2}}, {"theta", {0.5}}}, Json{{"programs", nullptr}})).value().size(),
            2u);
  // The null contract does not trigger the contract refusal and is still copied to the item, while
  // the null "qasm" is replaced by the entry's own text.
  const auto items = derive(doc(R"({"programs":["h q;"],"sweep":null,"qasm":null,"contract":null})")).value();
  ASSERT_EQ(items.size(), 1u);
  EXPECT_EQ(items[0].request, doc(R"({"qasm":"h q;","contract":null})"));
  EXPECT_FALSE(items[0].point.has_value());
}

TEST(Derive, EntriesOverrideSharedMembersAndDryRunStaysWithTheSet) {
  const auto items =
      derive(doc(R"({"shots":100,"dry_run":true,"programs":["h q;",{"qasm":"x q;","shots":10},"y q;"]})")).value();
  // ASSERT stops the test here on a wrong count, before the indexing below could read past the
  // end.
  ASSERT_EQ(items.size(), 3u);
  EXPECT_EQ(items[0].request, doc(R"({"shots":100,"qasm":"h q;"})"));
  EXPECT_EQ(items[1].request, doc(R"({"shots":10,"qasm":"x q;"})"));
  EXPECT_EQ(items[2].request, doc(R"({"shots":100,"qasm":"y q;"})"));
}

TEST(Derive, SweepsOfOneHundredPoints) {
  // 4 x 25 and 1 x 100 both make exactly 100 points: the bound falls on the product, not on the
  // length of one list.
  EXPECT_EQ(derive(sweep_request(Json{{"n", list_of(4, 1)}, {"theta", list_of(25, 0.5)}})).value().size(), 100u);
  EXPECT_EQ(derive(sweep_request(Json{{"n", list_of(1, 1)}, {"theta", list_of(100, 0.5)}})).value().size(), 100u);
  EXPECT_EQ(refusal(sweep_request(Json{{"n", list_of(1, 1)}, {"theta", list_of(101, 0.5)}})),
            "the sweep has more points than a set holds (100) [J007]");
}

TEST(Derive, SweepPointsFollowTheAxesInByteOrderTheLastFastest) {
  // Capital B (0x42) sorts before a (0x61) and b (0x62), so the axes run B, a, b although b is
  // named first. With sizes 1, 2 and 2, b changes at every step and a at every second: item 2 is a
  // = 1.0, b = 1. The integer 1 given for the float input a comes back as 1.0.
  const std::string program = "input int b;\ninput int B;\ninput float a;\nqubit[1] q;\n";
  Json request = doc(R"({"sweep":{"b":[1,2],"B":[3],"a":[0.5,1]},"params":{},"dry_run":false,"shots":7})");
  request["qasm"] = program;
  const auto items = derive(request).value();
  ASSERT_EQ(items.size(), 4u);
  const char* const points[] = {
      R"({"B":3,"a":0.5,"b":1})",
      R"({"B":3,"a":0.5,"b":2})",
      R"({"B":3,"a":1.0,"b":1})",
      R"({"B":3,"a":1.0,"b":2})",
  };
  for (std::size_t i = 0; i < items.size(); ++i) {
    ASSERT_TRUE(items[i].point.has_value());
    // Compared as text: the members' order and the kinds of the numbers count.
    EXPECT_EQ(json::dump(*items[i].point), points[i]);
    // "params" reaches every item; "dry_run" none.
    EXPECT_EQ(items[i].request["params"], Json::object());
    EXPECT_EQ(items[i].request["shots"], 7);
    EXPECT_FALSE(items[i].request.contains("dry_run"));
    EXPECT_FALSE(items[i].request.contains("sweep"));
  }
}

TEST(Derive, EachSweepItemRunsTheProgramBoundThenWrittenOut) {
  // theta is listed before n, yet n sorts first and varies slowest, so the loops below nest theta
  // inside n: i = 3 is n = 2, theta = 1.0.
  const auto items = derive(sweep_request(Json{{"theta", {0.5, 1}}, {"n", {1, 2, 3}}})).value();
  ASSERT_EQ(items.size(), 6u);
  std::size_t i = 0;
  for (std::int64_t n : {1, 2, 3}) {
    for (double theta : {0.5, 1.0}) {
      // The expected text is made in the order derive has to follow: bind is given theta alone,
      // and n is left for instantiate.
      const std::string bound = qasm::bind(kProgram, {{"theta", theta}}).value();
      EXPECT_EQ(items[i].request["qasm"], qasm::instantiate(bound, {{"n", n}}).value()) << i;
      // A parameter swept with an integer takes its double.
      EXPECT_EQ(json::dump(*items[i].point), json::dump(Json{{"n", n}, {"theta", theta}})) << i;
      EXPECT_TRUE((*items[i].point)["theta"].is_number_float());
      ++i;
    }
  }
}

TEST(Derive, AParameterAloneIsOnlyBound) {
  const std::string program = "input float theta;\nqubit q;\nrx(theta) q;\n";
  Json request = doc(R"({"sweep":{"theta":[2]}})");
  request["qasm"] = program;
  const auto items = derive(request).value();
  ASSERT_EQ(items.size(), 1u);
  // Only the declaration changes: the qubit and gate lines stay as written, and the swept integer
  // 2 is written as 2.0.
  EXPECT_EQ(items[0].request["qasm"], "const float theta = 2.0;\nqubit q;\nrx(theta) q;\n");
  // An integer input fixed in "params" passes the check of unswept inputs.
  Json fixed = doc(R"({"sweep":{"theta":[2]},"params":{"n":1}})");
  fixed["qasm"] = "input int n;\n" + program;
  // Only the absence of the unswept-input message is checked, so the test holds whatever else
  // derive makes of this request.
  EXPECT_EQ(refusal(fixed).find("the program takes"), std::string::npos);
}

TEST(Shared, DropsOnlyTheSetsOwnMembers) {
  // Members are dropped by name without a look at their values, so a dry_run of 1 goes as a
  // boolean would.
  EXPECT_EQ(shared(doc(R"({"programs":[],"sweep":{},"dry_run":1,"qasm":"h q;","params":{},"seed":3})")),
            doc(R"({"qasm":"h q;","params":{},"seed":3})"));
  EXPECT_EQ(shared(doc("[1]")), Json::object());
}

}  // namespace
}  // namespace kiv_zuverur::engine::sets
