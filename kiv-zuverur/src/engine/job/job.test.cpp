#include "engine/job/job.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/catalog/catalog.hpp"
#include "engine/request/job_request.hpp"
#include "engine/planner/planner.hpp"
#include "engine/planner/planner.test.hpp"
#include "engine/receipt.hpp"
#include "engine/sets/sealed.test.hpp"
#include "ijson.hpp"
#include "json.hpp"

namespace kiv_zuverur::engine::job {
namespace {

Json doc(const char* text) { return json::parse(text).value(); }

TEST(Same, ComparesAsDataNotAsText) {
  struct Case {
    const char* a;
    const char* b;
    bool same;
  };
  const Case cases[] = {
      {R"({"a":1,"b":[2.0]})", R"({"b":[2],"a":1.0})", true},
      {"[1,2]", "[2,1]", false},
      {R"({"a":1,"b":2})", R"({"a":1})", false},
      {R"({"a":1})", R"({"a":1,"b":2})", false},
      {R"({"a":null})", R"({"b":null})", false},
      {"0", R"("0")", false},
      {R"("0")", "0", false},
      {"null", "null", true},
      {"null", "false", false},
      {"false", "null", false},
      {"[]", "{}", false},
      {"{}", "[]", false},
      // Two integers beyond 2^53 that round to one double.
      {"9007199254740993", "9007199254740992", true},
      {"-0.0", "0", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.a) + " vs " + c.b);
    EXPECT_EQ(same(doc(c.a), doc(c.b)), c.same);
  }
}

TEST(WholeAndExact, TextsOfWholeNumbers) {
  struct Case {
    std::string text;
    bool passes;
  };
  const Case cases[] = {
      {"9007199254740992", true},
      {"9007199254740993", false},
      {"-9007199254740993", false},
      {"123456789012345680000", true},   // its double's canonical spelling
      {"123456789012345683968", true},   // its double's exact value
      {"100000000000000000000000", false},  // that double is written 1e+23
      {"007", false},
      {"0", true},
      {"-0", true},
      {"1.5", true},
      {"1e400", true},
      {"-2.5e-8", true},
      {"18446744073709551616", true},
      {"18446744073709551617", false},
      {std::string(400, '9'), false},  // reads as infinity
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(whole_and_exact(c.text), c.passes);
  }
}

const char* const j005 =
    ": a whole number here must be within ±9007199254740991 (2^53 − 1), so that every JSON reader reads it alike and "
    "the receipt binds it";
// A number written with a fraction or an exponent is held to the same bound,
// and is not called a whole number.
const char* const j005_real =
    ": a number here must be within ±9007199254740991 (2^53 − 1), so that every JSON reader reads it alike and the "
    "receipt binds it";

// The refusal names where the number stands, then the number: as the text
// wrote it when the reading kept it, else as the request holds it.
TEST(ExactRequest, RefusesNumbersBeyondTheBoundWhereTheyStand) {
  struct Case {
    const char* request;
    const char* location;  // null: the request may run
    const char* said;      // how the number is named
    const char* number;
  };
  const Case cases[] = {
      {R"({"params":{"theta":9007199254740993}})", "params.theta", j005, "; it is written 9007199254740993"},
      {R"({"params":{"theta":9007199254740991}})", nullptr, "", ""},
      {R"({"params":{"theta":9007199254740991.0,"phi":-9007199254740991}})", nullptr, "", ""},
      {R"({"params":{"theta":9007199254740992}})", "params.theta", j005, "; it is written 9007199254740992"},
      {R"({"params":{"theta":9007199254740993.0}})", "params.theta", j005_real, "; it reads as 9007199254740992"},
      {R"({"seed":1e19})", "seed", j005_real, "; it reads as 1e19"},
      {R"({"options":{"max_bond":1e300}})", "options.max_bond", j005_real, "; it reads as 1e300"},
      {R"({"observables":[{"pauli":"Z0","coeff":1e16}]})", "observables[0].coeff", j005_real, "; it reads as 1e16"},
      {R"({"params":{"angles":[0,1,-9007199254740992]}})", "params.angles[2]", j005,
       "; it is written -9007199254740992"},
      {R"(9007199254740992)", "", j005, "; it is written 9007199254740992"},
      {R"({"..a":[9007199254740992]})", "a[0]", j005, "; it is written 9007199254740992"},
      {R"({"seed":18446744073709551615,"shots":9007199254740999})", "seed", j005,
       "; it is written 18446744073709551615"},
      {R"({"a":[1,{"b":-9223372036854775808}],"c":9007199254740995})", "a[1].b", j005,
       "; it is written -9223372036854775808"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.request);
    const Status s = exact_request(doc(c.request));
    if (!c.location) {
      EXPECT_TRUE(s.ok());
    } else {
      ASSERT_FALSE(s.ok());
      EXPECT_EQ(s.error().message, "`" + std::string(c.location) + "`" + c.said + c.number + " [J005]");
      EXPECT_EQ(s.error().code(), "J005");
    }
  }
  // The text's own spelling, where a reading of it kept the number there,
  // decides how it is named.
  const json::WrittenNumber seed{"seed", "9007199254740993.0"};
  EXPECT_EQ(exact_request(doc(R"({"seed":9007199254740993.0})"), &seed).error().message,
            std::string("`seed`") + j005_real + "; it is written 9007199254740993.0 [J005]");
  const json::WrittenNumber digits{"seed", "9007199254740993"};
  EXPECT_EQ(exact_request(doc(R"({"seed":9007199254740993.0})"), &digits).error().message,
            std::string("`seed`") + j005 + "; it is written 9007199254740993 [J005]");
  const json::WrittenNumber elsewhere{"shots", "1e19"};
  EXPECT_EQ(exact_request(doc(R"({"seed":1e19})"), &elsewhere).error().message,
            std::string("`seed`") + j005_real + "; it reads as 1e19 [J005]");
}

ijson::Json strict(const std::string& text) { return ijson::read(text, true).value(); }

TEST(InexactLiteral, LiteralsOfRequestAndResultUnderBothForms) {
  struct Case {
    std::string document;
    bool rfc;    // inexact with first clear
    bool first;  // inexact with first set
  };
  const Case cases[] = {
      {R"({"request":{"n":9007199254740993},"result":{}})", true, false},
      {R"({"request":{"n":9007199254740992},"result":{}})", false, false},
      {R"({"request":{"n":18446744073709551617}})", true, true},
      {R"({"request":{"n":18446744073709551616}})", false, false},
      {R"({"request":{"n":18446744073709551615}})", true, false},
      {R"({"request":{"n":-9223372036854775807}})", true, false},
      {R"({"request":{"n":-9223372036854775808}})", false, false},  // -2^63 is a double exactly
      {R"({"request":{"n":-9223372036854775809}})", true, true},
      {R"({"request":{"n":[1.0,2.5e-8,1E5]}})", false, false},
      {R"({"result":{"x":[1,{"y":9007199254740993}]}})", true, false},
      // The receipt is never searched, nor members beside request and result.
      {R"({"result":{"receipt":{"k":9007199254740993}}})", false, false},
      {R"({"other":9007199254740993,"result":{}})", false, false},
      {R"({"result":9007199254740993})", false, false},
      {R"([{"request":9007199254740993}])", false, false},
      // In a set document the items are left to their own test.
      {R"({"result":{"format":"kiv.zuverur.set/1","items":[9007199254740993]}})", false, false},
      {R"({"result":{"format":"kiv.zuverur.set/2","items":[9007199254740993]}})", true, false},
      {R"({"result":{"format":"kiv.zuverur.set/1","items":[],"n":18446744073709551617}})", true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.document);
    const ijson::Json d = strict(c.document);
    EXPECT_EQ(inexact_literal(d, false), c.rfc);
    EXPECT_EQ(inexact_literal(d, true), c.first);
  }
}

TEST(JobDidOf, ReceiptKeysToIdentifiers) {
  const std::string test1 = "d75a980182b10ab7d54bfed3c964073a0ee172f3daa62325af021a68f707511a";
  EXPECT_EQ(did_of(test1), std::optional<std::string>("did:key:z6MktwupdmLXVVqTzCw4i46r4uGyosGXRnR3XjN4Zq7oMMsw"));
  // The neutral point decodes, so it gets an identifier, though receipts refuse it.
  const auto neutral = did_of("01" + std::string(62, '0'));
  ASSERT_TRUE(neutral.has_value());
  EXPECT_EQ(neutral->size(), 56u);
  EXPECT_EQ(neutral->rfind("did:key:z6Mk", 0), 0u);
  // Not 64 lower-case digits, or not a curve point: none.
  EXPECT_FALSE(did_of(test1.substr(1)));
  EXPECT_FALSE(did_of(test1 + "0"));
  EXPECT_FALSE(did_of("D75A980182B10AB7D54BFED3C964073A0EE172F3DAA62325AF021A68F707511A"));
  EXPECT_FALSE(did_of("02" + std::string(62, '0')));
}

TEST(PlanAndRunWith, TheRoadFollowsTheContract) {
  // Numbers are checked before any road, contract or not.
  auto big = plan_and_run_with(doc(R"({"qasm":"","shots":9007199254740992,"contract":{"exactness":"exact"}})"), 1u << 30);
  ASSERT_FALSE(big.ok());
  EXPECT_EQ(big.error().code(), "J005");

  // A contract, even one of the wrong shape, takes the planner road, whose
  // contract reader refuses it.
  auto wrong = plan_and_run_with(doc(R"({"qasm":"","shots":1,"contract":[1]})"), 1u << 30);
  ASSERT_FALSE(wrong.ok());
  EXPECT_EQ(wrong.error().code(), "J070") << wrong.error().message;

  // Without one, and with a null one, the catalog road: whatever refuses this
  // empty program, it is not the planner.
  for (const char* request : {R"({"qasm":"","shots":1,"contract":null})", R"({"qasm":"","shots":1})", "[1,2]"}) {
    auto ran = plan_and_run_with(doc(request), 1u << 30);
    ASSERT_FALSE(ran.ok()) << request;
    EXPECT_NE(ran.error().code(), "J073") << ran.error().message;
  }
}

// A method that plans within its own memory, below what the job may use,
// says so on either road, and not when the request gives it its memory.
TEST(PlanAndRunWith, EachRoadSaysWhenAMethodPlansWithinItsOwnMemory) {
  const std::uint64_t job_bytes = std::uint64_t{32} << 30;
  const std::string held =
      "pauli planned within its own 16 GiB (17179869184 bytes) of this job's 34359738368 bytes; options.memory_gb "
      "gives it more";
  const struct {
    const char* members;
    bool noted;
  } cases[] = {
      {R"({"method":"pauli","observables":["Z0"]})", true},
      {R"({"method":"pauli","observables":["Z0"],"contract":{"providers":"never"}})", true},
      {R"({"method":"pauli","observables":["Z0"],"options":{"memory_gb":2},"contract":{"providers":"never"}})", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.members);
    Json request = doc(c.members);
    request["qasm"] = "OPENQASM 3.0;\nqubit[1] q;\nh q[0];\n";
    auto ran = plan_and_run_with(request, job_bytes);
    ASSERT_TRUE(ran.ok()) << ran.error().message;
    const Json notes = ran->second.value("notes", Json::array());
    EXPECT_EQ(std::find(notes.begin(), notes.end(), Json(held)) != notes.end(), c.noted) << notes.dump();
  }
}

// Every member the job request's table admits is read by some reader: given
// a value of a kind none takes, each is refused or noted, never run as if
// absent. The names come from the table itself, through the refusal of a
// member it does not know, so a member added to the table without a reader
// shows here. "history" is the window's own account, which the window reads.
TEST(PlanAndRunWith, EveryMemberTheTableAdmitsIsReadBySomeReader) {
  Json misspelt = doc(R"({"shots":10,"nosie":1})");
  misspelt["qasm"] = planner::testing::kBellPairCounts;
  const auto refused = plan_and_run_with(misspelt, std::uint64_t{1} << 30);
  ASSERT_FALSE(refused.ok());
  const std::string& message = refused.error().message;
  const std::string lead = "its members are ";
  const std::size_t from = message.find(lead);
  const std::size_t to = message.rfind(" [J003]");
  ASSERT_TRUE(from != std::string::npos && to != std::string::npos) << message;
  std::vector<std::string> names;
  std::string list = message.substr(from + lead.size(), to - from - lead.size());
  for (std::size_t at = 0; at <= list.size();) {
    const std::size_t comma = std::min(list.find(", ", at), list.size());
    names.push_back(list.substr(at, comma - at));
    at = comma + 2;
  }
  ASSERT_GT(names.size(), 20U) << message;
  for (const std::string& name : names) {
    if (name == "history") continue;
    SCOPED_TRACE(name);
    Json request = doc(R"({"shots":10})");
    request["qasm"] = planner::testing::kBellPairCounts;
    request[name] = Json::parse("[[[]]]");
    const auto ran = plan_and_run_with(request, std::uint64_t{1} << 30);
    if (!ran.ok()) continue;
    const Json notes = ran->second.value("notes", Json::array());
    const bool said = std::any_of(notes.begin(), notes.end(), [&](const Json& note) {
      return note.is_string() && note.get_ref<const std::string&>().starts_with(name);
    });
    EXPECT_TRUE(said) << notes.dump();
  }
}

TEST(PlanAndRunWith, EachRoadReadsTheProgramOnceForEachWayOfHoldingGates) {
  struct Case {
    const char* members;
    std::uint32_t standard;  // reads with controlled gates written out
    std::uint32_t whole;     // reads with them kept whole
  };
  const Case cases[] = {
      // The target's preparation, its planning and its run share one form.
      {R"({"shots":10,"target":"synthetic-line-5"})", 1, 0},
      // The route planner weighs the routes on the written-out form, which
      // the stabilizer run it chooses takes as it is.
      {R"({"shots":10,"contract":{"exactness":"exact"}})", 1, 0},
      // Statevector holds a gate whole: its run reads the program its own way.
      {R"({"shots":10,"method":"statevector","contract":{"exactness":"exact"}})", 1, 1},
      // Without a contract auto plans on whole gates; the stabilizer run
      // reads standard ones.
      {R"({"shots":10})", 1, 1},
      {R"({"shots":10,"method":"statevector"})", 0, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.members);
    Json request = doc(c.members);
    request["qasm"] = planner::testing::kBellPairCounts;
    const catalog::JobRequest typed(request);
    auto ran = plan_and_run_request(typed, std::uint64_t{1} << 30);
    ASSERT_TRUE(ran.ok()) << ran.error().message;
    EXPECT_EQ(typed.form_reads(false), c.standard);
    EXPECT_EQ(typed.form_reads(true), c.whole);
  }
}

// What a job answers, without the time it took.
Json untimed(Json result) {
  if (result.is_object()) result.erase("elapsed_ms");
  return result;
}

TEST(PlanAndRunWith, TheJobRunsAsItsRequestWasFirstRead) {
  // Each request runs once as sent; then it is read, the value it was read
  // from is changed (each member in place, or the whole value replaced),
  // and the job must plan and run as first read. A step that reads a member
  // by name after the reading would take the changed value.
  const char* const cases[] = {
      R"({"shots":10,"seed":3})",
      R"({"shots":10,"observables":["Z0 Z1"],"intent":{"distribution":{"00":0.5,"11":0.5},"tolerance":0.5}})",
      R"({"shots":10,"contract":{"exactness":"any"}})",
      R"({"shots":10,"target":"synthetic-line-5"})",
      R"({"shots":10,"fabric":"cpu","method":"statevector"})",
      R"({"shots":10,"noise":{"readout":0.02},"method":"density_matrix"})",
      R"({"observables":[{"pauli":"Z0 Z1","coeff":2}],"method":"pauli","options":{"max_terms":8}})",
      R"({"shots":10,"params":{"theta":0.5},"qasm":"OPENQASM 3.0; include \"stdgates.inc\"; input float theta; qubit[2] q; bit[2] c; rx(theta) q[0]; cx q[0], q[1]; c = measure q;"})",
  };
  const Json changed =
      doc(R"({"qasm":"OPENQASM 3.0; qubit q;","shots":7,"seed":99,"method":"bogus","fabric":"nowhere","intent":5,)"
          R"("contract":{"exactness":"none"},"noise":{"dephasing":0.5},"target":"no-such-target","params":{"theta":9},)"
          R"("observables":["X0"],"options":{"max_terms":1},"provider":"p"})");
  for (const char* members : cases) {
    Json sent = doc(members);
    if (!sent.contains("qasm")) sent["qasm"] = planner::testing::kBellPairCounts;
    auto first = plan_and_run_with(sent, std::uint64_t{1} << 30);
    ASSERT_TRUE(first.ok()) << members << ": " << first.error().message;
    for (const bool replaced : {false, true}) {
      SCOPED_TRACE(std::string(members) + (replaced ? ", replaced whole" : ", changed in place"));
      Json value = sent;
      const catalog::JobRequest typed(value);
      if (replaced) {
        value = changed;
      } else {
        for (const auto& [name, other] : changed.items()) {
          if (value.contains(name)) value[name] = other;
        }
      }
      auto ran = plan_and_run_request(typed, std::uint64_t{1} << 30);
      ASSERT_TRUE(ran.ok()) << ran.error().message;
      EXPECT_EQ(ran->first.json(), first->first.json());
      EXPECT_EQ(untimed(ran->second), untimed(first->second));
    }
  }
}

TEST(PlanAndRunWith, UnderAContractAGateHeldWholeKeepsTheMethodsReading) {
  // X under 17 controls: more than standard gates take, one gate to the
  // state vector. The route planner's written-out reading refuses it, so the
  // job keeps the reading of the method that runs it.
  std::string text = "OPENQASM 3.0; include \"stdgates.inc\"; qubit[18] q; bit[18] c; x q; ctrl(17) @ x q[0]";
  for (int i = 1; i < 18; ++i) text += ", q[" + std::to_string(i) + "]";
  text += "; c = measure q;";
  for (const char* members : {R"({"shots":4,"method":"statevector","contract":{"exactness":"exact"}})",
                              R"({"shots":4,"contract":{"exactness":"any"}})"}) {
    SCOPED_TRACE(members);
    Json request = doc(members);
    request["qasm"] = text;
    const catalog::JobRequest typed(request);
    auto ran = plan_and_run_request(typed, std::uint64_t{1} << 30);
    ASSERT_TRUE(ran.ok()) << ran.error().message;
    EXPECT_EQ(ran->first.method, "statevector");
    EXPECT_EQ(ran->second["counts"], doc(R"({"011111111111111111":4})")) << ran->second.dump();
    EXPECT_EQ(typed.form_reads(false), 1u);
    EXPECT_EQ(typed.form_reads(true), 1u);
  }
  // Without the planner the written-out reading still refuses it for a
  // method that runs standard gates.
  Json standard = doc(R"({"shots":4,"method":"stabilizer"})");
  standard["qasm"] = text;
  auto refused = plan_and_run_with(standard, std::uint64_t{1} << 30);
  ASSERT_FALSE(refused.ok());
  EXPECT_NE(refused.error().message.find("[Q208]"), std::string::npos) << refused.error().message;
}

TEST(PlanAndRunWith, AVerdictCarriesTheProgramsSmells) {
  Json request = doc(R"({"shots":1,"verdict":true})");
  request["qasm"] = "OPENQASM 3.0;\ninclude \"stdgates.inc\";\nqubit q;\nbit c;\nh q;\nh q;\nc = measure q;\n";
  auto ran = plan_and_run_with(request, std::uint64_t{1} << 30);
  ASSERT_TRUE(ran.ok()) << ran.error().message;
  const Json& result = ran->second;
  ASSERT_TRUE(result.contains("verdict")) << result.dump();
  EXPECT_EQ(result["verdict"]["critique"],
            doc(R"([{"kind":"cancels","message":"h on qubit 0 twice in a row (lines 5 and 6): together they do nothing",)"
                R"("lines":[5,6]}])"));
}

TEST(PlanAndRunWith, ARepairedProgramIsTheOneThatRuns) {
  Json request = doc(R"({"shots":4,"repair":true,"method":"statevector"})");
  request["qasm"] = "OPENQASM 3.0;\ninclude \"stdgates.inc\";\nqubit q;\nbit c;\nx q\nc = measure q;\n";
  auto ran = plan_and_run_with(request, std::uint64_t{1} << 30);
  ASSERT_TRUE(ran.ok()) << ran.error().message;
  const Json& result = ran->second;
  ASSERT_TRUE(result.contains("repaired")) << result.dump();
  const Json& repaired = result["repaired"];
  EXPECT_EQ(repaired["qasm"], "OPENQASM 3.0;\ninclude \"stdgates.inc\";\nqubit q;\nbit c;\nx q;\nc = measure q;\n");
  ASSERT_EQ(repaired["repairs"].size(), 1u) << repaired.dump();
  EXPECT_EQ(repaired["repairs"][0]["code"], "Q004");
  EXPECT_EQ(repaired["needs_person"], Json::array());
  // The x ran: every shot reads 1.
  EXPECT_EQ(result["counts"], doc(R"({"1":4})")) << result.dump();
}

using planner::testing::bell_counts_with;

TEST(PlanAndRunWith, UnderAContractTheResultCarriesAStatementThatVerifies) {
  const Json request = bell_counts_with(R"({"contract":{"exactness":"exact","deadline_seconds":60}})");
  auto ran = plan_and_run_with(request, std::uint64_t{1} << 30);
  ASSERT_TRUE(ran.ok()) << ran.error().message;
  auto& [plan, result] = *ran;
  const Json& statement = result["planner"];
  EXPECT_EQ(statement["choice"], "method:" + plan.method);
  EXPECT_EQ(result["method"], plan.method);
  // The planner's why is carried by the plan.
  EXPECT_NE(plan.why.find(statement["why"].get<std::string>()), std::string::npos) << plan.why;
  // The runner's result has its time, so "kept" is left to the application.
  ASSERT_TRUE(result.contains("elapsed_ms"));
  EXPECT_FALSE(statement.contains("kept"));

  // The application adds the energy, finishes and seals; the verifier agrees.
  Json finished = result;
  finished["energy"] = doc(R"({"unmetered":"no meter on this host"})");
  planner::finish(request, finished, false, 0);
  receipt::seal_into(testing::key_of(7), request, finished);
  const auto verified = verify(Json{{"request", request}, {"result", finished}});
  ASSERT_TRUE(verified.ok()) << verified.error().message;
  EXPECT_TRUE(verified->first) << json::dump(check(Json{{"request", request}, {"result", finished}}).problems);
}

TEST(PlanAndRunWith, AResultBelowTheWantedClassIsNotReturned) {
  // Only the single-precision route is named, and the contract wants exact:
  // no route meets it, so nothing runs.
  auto ran = plan_and_run_with(bell_counts_with(R"({"method":"statevector_single","contract":{"exactness":"exact"}})"),
                               std::uint64_t{1} << 30);
  ASSERT_FALSE(ran.ok());
  EXPECT_EQ(ran.error().code(), "J071") << ran.error().message;
}

// The receipt binds the request's canonical text, which writes 1e3 and
// 1000.0 as 1000: every spelling of one request runs the same job, and a
// member passed over is said in the sealed result beside what ran instead.
TEST(PlanAndRunWith, TheSealedRequestIsTheOneThatRan) {
  const char* const kBell = "OPENQASM 3.0;\nqubit[2] q;\nbit[2] c;\nh q[0];\ncx q[0], q[1];\nc = measure q;\n";
  const auto run = [&](const char* members) {
    Json request = doc(members);
    request["qasm"] = kBell;
    auto ran = plan_and_run_with(request, std::uint64_t{1} << 30);
    EXPECT_TRUE(ran.ok()) << ran.error().message;
    Json result = ran.ok() ? ran->second : Json::object();
    receipt::seal_into(testing::key_of(7), request, result);
    EXPECT_TRUE(verify(Json{{"request", request}, {"result", result}}).value().first) << members;
    return std::pair{receipt::canonical(request), result};
  };
  const auto shots_in = [](const Json& result) {
    std::uint64_t total = 0;
    for (const auto& [outcome, count] : result["counts"].items()) total += count.get<std::uint64_t>();
    return total;
  };
  const auto [text, plain] = run(R"({"shots":1000,"seed":1000})");
  EXPECT_EQ(shots_in(plain), 1000u);
  for (const char* spelled : {R"({"shots":1e3,"seed":1e3})", R"({"shots":1000.0,"seed":1E+3})"}) {
    const auto [same_text, result] = run(spelled);
    EXPECT_EQ(same_text, text) << spelled;
    EXPECT_EQ(result["counts"], plain["counts"]) << spelled;
    EXPECT_FALSE(result.contains("notes")) << spelled;
  }
  auto [ignored_text, ignored] = run(R"({"shots":1.5,"seed":"7"})");
  EXPECT_EQ(shots_in(ignored), 1024u);
  EXPECT_EQ(ignored["notes"], doc(R"(["shots 1.5 is not a whole number: 1024 used","seed \"7\" is not a number: 1 used"])"));
  // The notes are sealed with the counts.
  Json request = doc(R"({"shots":1.5,"seed":"7"})");
  request["qasm"] = kBell;
  ignored["notes"] = Json::array();
  EXPECT_FALSE(verify(Json{{"request", request}, {"result", ignored}}).value().first);
}

TEST(PlanAndRunUnder, AProviderChoiceIsLeftToAHostThatReachesIt) {
  auto ran = plan_and_run_under(bell_counts_with(R"({"provider":"braket","contract":{"providers":"allowed"}})"),
                                planner::PlanningHost{{planner::testing::simulator_quote("braket")}, std::uint64_t{1} << 30, nullptr});
  ASSERT_FALSE(ran.ok());
  EXPECT_EQ(ran.error().message,
            "this job's contract is met by the provider braket; a host that reaches it runs it there");
}

TEST(SelfCheck, AStatementTheVerifierWouldRefuseIsNamedByItsCodes) {
  const Json request = bell_counts_with(R"({"contract":{"exactness":"exact"}})");
  auto ran = plan_and_run_with(request, std::uint64_t{1} << 30);
  ASSERT_TRUE(ran.ok()) << ran.error().message;
  Json result = ran->second;
  EXPECT_TRUE(self_check(request, result).ok());
  // The statement says the double-precision state vector depends on its
  // host, which also changes what a host-independent choice rests on.
  for (Json& route : result["planner"]["routes"]) {
    if (route["route"] == "method:statevector") route["host_dependent"] = true;
  }
  const Status refused = self_check(request, result);
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error().message,
            "internal: no receipt is given: this host's verifier would refuse its reasoning (planner_route, "
            "planner_stable)");
}

}  // namespace
}  // namespace kiv_zuverur::engine::job
