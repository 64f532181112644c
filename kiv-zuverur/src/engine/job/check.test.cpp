/*
 * Seals small jobs, sets and landscape answers with keys from key_of, passes them to check() or
 * verify(), and compares the codes and statements that come back. A test usually builds a document
 * that verifies and then changes one thing: sealing again after the change keeps the receipt's own
 * codes out of the answer, while a change left unsealed shows what the receipt covers. Codes are
 * mostly compared as whole ordered lists, so a new code, or a new order of the steps in check(),
 * shows here. Some request tests also call plan_and_run_with, which holds the verifier's refusals
 * to the engine's. The landscape tests at the end take their jobs from landscape_command::answer.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "engine/catalog/catalog.hpp"
#include "engine/job/job.hpp"
#include "engine/landscape/command.hpp"
#include "engine/landscape/landscape.test.hpp"
#include "engine/receipt.hpp"
#include "engine/sets/sealed.test.hpp"
#include "engine/sets/sets.hpp"
#include "engine/wasmq/wasmq.test.hpp"
#include "hash.hpp"
#include "json.hpp"
#include "json.test.hpp"

namespace kiv_zuverur::engine::job {
namespace {

using Codes = std::vector<std::string>;
using json::testing::nested_value;
using testing::key_of;

using testing::doc;

// Many tests compare the full list of codes for a job with this request, so it has to stay one the
// engine accepts: a refusal would add "request_refused" to lists that have nothing to do with it.
const Json kRequest = Json{{"qasm", "OPENQASM 3.0; qubit q; h q; bit c = measure q;"}, {"shots", 4}};

// {"request", "result"} with `result` sealed by `key` as the application
// seals it.
Json sealed_job(const sig::SigningKey& key, const Json& request, Json result) {
  // The receipt is written into `result` itself, along with any rounding, which is why the
  // parameter is taken by value: the caller's document stays as it was and can be sealed again.
  receipt::seal_into(key, request, result);
  return Json{{"request", request}, {"result", std::move(result)}};
}

// The same, without the rounding a seal makes first: what another host
// might have sealed.
Json sealed_unrounded(const sig::SigningKey& key, const Json& request, Json result) {
  // The right side of an assignment is evaluated first, so the receipt is made over the result
  // while it still has no "receipt" member, the same body that check() rebuilds by erasing it.
  result["receipt"] = receipt::seal(key, request, result);
  return Json{{"request", request}, {"result", std::move(result)}};
}

// Its format is neither a set's nor a hybrid result's, and it names no landscape protocol, so
// check() takes the plain branch and runs none of the special checks. Without a planner or a
// provider method it adds no codes of its own.
Json plain_result() { return doc(R"({"format":"kiv.zuverur.job-result/1","counts":{"0":3,"1":1}})"); }

// For the exits of check() that come before the receipt is read: the one code is there and the
// optional parts of the record are still empty.
void expect_only(const Check& c, const Codes& codes) {
  EXPECT_EQ(c.problems, codes);
  EXPECT_FALSE(c.key || c.form || c.provider || c.planner || c.wasmq || c.landscape);
}

// The walk counts open containers on its own stack and gives up as soon as one would lie at level
// 128. The document of 200000 arrays therefore costs no more than 127 frames.
TEST(Check, DepthIsReadBeforeAnythingElseAndWithoutRecursion) {
  // The job is level 1 and its result level 2: 125 arrays below it reach 127.
  Json job = Json{{"request", Json::object()}, {"result", Json::object()}};
  job["result"]["x"] = nested_value(125);
  // "no_receipt" instead of "unreadable" shows that the depth test passed and check() went on to
  // look at the members.
  EXPECT_EQ(check(job).problems, Codes{"no_receipt"});
  // One array more reaches level 128: with 127 frames open, stack.size() + 1 is 128, which meets
  // kUnreadableDepth, and the check ends before it looks for a receipt.
  job["result"]["x"] = nested_value(126);
  expect_only(check(job), {"unreadable"});
  // Far deeper than any call stack would take.
  expect_only(check(nested_value(200000)), {"unreadable"});
}

TEST(Check, WhatIsNotASealedJob) {
  // A number has no members, so "5" reads as a job with both of them null, just as "{}" does. The
  // fourth text carries a receipt, yet its request is an array, and the shape is judged before the
  // receipt.
  for (const char* text : {"5", "{}", R"({"request":{}})", R"({"request":[],"result":{"receipt":{}}})",
                           R"({"request":{},"result":[]})"}) {
    SCOPED_TRACE(text);
    expect_only(check(doc(text)), {"not_a_job"});
  }
}

// Without a receipt check() returns early but still fills the provider and planner statements. It
// keeps just the record of provider::check and drops its codes, so the method "provider" adds
// nothing to the list here.
TEST(Check, NoReceiptIsTheOnlyProblemButTheStatementsStillShow) {
  const Json job = doc(R"({"request":{"qasm":"h q;"},"result":{"method":"provider","accuracy":{"class":"measured"},
                             "planner":{"choice":"method:exact","wanted":"exact"}}})");
  const Check c = check(job);
  EXPECT_EQ(c.problems, Codes{"no_receipt"});
  ASSERT_TRUE(c.planner.has_value());
  EXPECT_EQ((*c.planner)["choice"], "method:exact");
  // The planner member holds no class; this one comes from the result's "accuracy".
  EXPECT_EQ((*c.planner)["class"], "measured");
  EXPECT_TRUE((*c.planner)["shadow_ran"].is_null());
  EXPECT_FALSE(c.key || c.form);
}

TEST(Check, KeyAndFormOfTheReceipt) {
  const auto key = key_of(1);
  const std::string hex = hash::hex(key.public_key());

  // A canonical receipt carries a "canon" member, and its presence is what makes key_and_form
  // report "rfc8785".
  const Check canonical = check(sealed_job(key, kRequest, plain_result()));
  EXPECT_TRUE(canonical.valid());
  EXPECT_EQ(canonical.key, hex);
  EXPECT_EQ(canonical.form, "rfc8785");
  EXPECT_FALSE(canonical.planner.has_value());

  Json first = Json{{"request", kRequest}, {"result", plain_result()}};
  // The receipt is made over the same request and result but in the older form, without "canon";
  // its absence is what reads as "first".
  first["result"]["receipt"] = testing::first_form_receipt(key, kRequest, plain_result());
  const Check older = check(first);
  EXPECT_TRUE(older.valid()) << json::dump(older.problems);
  EXPECT_EQ(older.form, "first");

  // An unknown canon is a fault of form, and key_and_form then leaves both key and form empty. An
  // empty form also counts as not "first", so the exact-number test still runs here and finds
  // nothing.
  first["result"]["receipt"]["canon"] = "jcs";
  const Check other = check(first);
  EXPECT_EQ(other.problems, Codes{"receipt_form"});
  EXPECT_FALSE(other.key || other.form);
}

TEST(Check, ExactNumbersUnderTheCanonicalFormOnly) {
  const auto key = key_of(2);
  Json result = plain_result();
  // 9007199254740993 is 2^53 + 1, the first whole number a double cannot hold; its neighbours
  // 9007199254740992 and 9007199254740994 both can. The job needs sealed_unrounded, since the
  // usual seal would round the number away before the check could see it.
  result["big"] = std::uint64_t{9007199254740993};
  EXPECT_EQ(check(sealed_unrounded(key, kRequest, result)).problems, Codes{"inexact_number"});

  Json first = Json{{"request", kRequest}, {"result", result}};
  first["result"]["receipt"] = testing::first_form_receipt(key, kRequest, result);
  // The same number passes under the older form, because check() skips holds_inexact when the form
  // is "first".
  EXPECT_EQ(check(first).problems, Codes{});

  // A request is never rounded: its own number is named too, and no job of
  // it runs, which is said whatever the receipt's form.
  Json request = kRequest;
  request["seed"] = std::uint64_t{9007199254740993};
  // Both codes come from one number by two separate steps: holds_inexact looks at the request
  // before the result, and receipt::inexact_request then looks at the request alone, whatever the
  // form. Their order in the list is the order of those steps.
  EXPECT_EQ(check(sealed_job(key, request, plain_result())).problems, (Codes{"inexact_number", "request_number"}));
}

// A sealed request the engine refuses to run is no job that ran: its
// number past the bound is named where it stands, in every spelling and
// under either form, though a double holds it exactly.
TEST(Check, ARequestTheEngineWouldNotRunIsNamed) {
  const auto key = key_of(4);
  // An empty location marks a request that must verify; otherwise `location` is the dotted path
  // expected in the message and `said` the words that follow it.
  struct Case {
    const char* members;
    std::optional<std::string> location;
    std::string said;
  };
  // The bound is 9007199254740991, or 2^53 - 1. The first case is one past it and is refused
  // although a double holds 2^53 exactly. The last case sits on the bound in both spellings and
  // passes. A spelling with a fraction or an exponent is called "a number", a plain integer "a
  // whole number".
  const Case cases[] = {
      {R"({"seed":9007199254740992})", "seed", "a whole number"},
      {R"({"seed":9007199254740993.0})", "seed", "a number"},
      {R"({"options":{"max_bond":1e19}})", "options.max_bond", "a number"},
      {R"({"seed":9007199254740991,"shots":9007199254740991.0})", std::nullopt, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.members);
    Json request = kRequest;
    // The parsed document is held under a name because items() refers into it; before C++23, a
    // temporary would be gone by the first turn of the loop.
    const Json members = json::parse(c.members).value();
    for (const auto& [name, value] : members.items()) request[name] = value;
    Json first = Json{{"request", request}, {"result", plain_result()}};
    first["result"]["receipt"] = testing::first_form_receipt(key, request, plain_result());
    // The same request is tried under a canonical receipt and a first-form one, since the bound on
    // request numbers does not depend on the form.
    for (const Json& job : {sealed_job(key, request, plain_result()), first}) {
      const Check record = check(job);
      if (!c.location) {
        EXPECT_TRUE(record.valid()) << json::dump(record.problems);
        EXPECT_FALSE(record.request_number);
        continue;
      }
      EXPECT_FALSE(record.valid());
      // Presence is tested, not the whole list, because other codes can stand beside this one:
      // 9007199254740993 written as an integer gave "inexact_number" too in the test above.
      EXPECT_NE(std::find(record.problems.begin(), record.problems.end(), "request_number"), record.problems.end())
          << json::dump(record.problems);
      ASSERT_TRUE(record.request_number);
      EXPECT_TRUE(record.request_number->starts_with("`" + *c.location + "`: " + c.said + " here must be within"))
          << *record.request_number;
    }
  }
}

// A sealed request the engine now refuses to run, as it reads a request of
// the result's kind, is no job that ran either: its seal still holds, and the
// refusal is given with the engine's own code and words. Each of these once
// verified valid.
TEST(Check, ASealedRequestTheEngineRefusesIsGivenItsRefusal) {
  const auto key = key_of(6);
  const std::string bell =
      "OPENQASM 3.0; include \"stdgates.inc\"; qubit[2] q; bit[2] c; h q[0]; cx q[0], q[1]; "
      "c = measure q;";
  // The schema tells the verifier what kind of request to read. Further down, a compile result has
  // the request read as a compile request, and the two qec results as a threshold sweep and as a
  // memory experiment, each with its own members and code.
  const Json job_result =
      doc(R"({"method":"stabilizer","counts":{"00":3,"11":1},"schema":"kiv.zuverur.job-result/1"})");
  // `starts` is the beginning of the expected message, so that wording after it may change without
  // breaking the case.
  const struct {
    Json request;
    Json result;
    const char* starts;
    const char* code;
  } cases[] = {
      {Json{{"qasm", bell}, {"shots", 2000000}}, job_result, "2000000 shots; at most 1000000", "J005"},
      {Json{{"qasm", bell}, {"shots", 0}}, job_result, "the job asks for nothing", "J004"},
      {Json{{"qasm", bell}, {"method", "bogus"}}, job_result, "unknown method bogus; the methods here are", "J010"},
      {Json{{"qasm", bell}, {"observables", {"W1"}}}, job_result, "W1: a Pauli factor is X, Y, Z or I", "J003"},
      {Json{{"qasm", bell}, {"nosie", {{"readout", 0.1}}}}, job_result, "`nosie` is no member of a job request",
       "J003"},
      {Json{{"qasm", bell}, {"compile", {{"levle", 2}}}}, job_result, "`compile.levle` is no member of a compile",
       "J003"},
      {Json{{"qasm", bell}, {"dry_run", true}}, job_result, "dry_run true:", "J003"},
      // A program the reader no longer takes: a lone qubit indexed.
      {Json{{"qasm", "OPENQASM 3.0; include \"stdgates.inc\"; qubit q; h q[0];"}}, job_result, "line 1: ", ""},
      {Json{{"qasm", bell}, {"levle", 2}}, doc(R"({"ok":true,"schema":"kiv.zuverur.compile-result/1"})"),
       "`levle` is no member of a compile request", "J006"},
      {Json{{"family", "color"}, {"shotz", 300}}, doc(R"({"family":"color","points":[],"schema":"kiv.zuverur.qec/1"})"),
       "`shotz` is no member of a threshold sweep", "J009"},
      {Json{{"memory", {{"distanse", 5}}}, {"shots", 10}},
       doc(R"({"decoder":"matching","mechanisms":3,"schema":"kiv.zuverur.qec/1"})"),
       "`memory.distanse` is no member of a memory experiment", "J009"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(json::dump(c.request));
    const Check record = check(sealed_job(key, c.request, c.result));
    // The list holds this code alone, which also shows that the receipt still holds: a refusal is
    // a finding about the request, not about the seal.
    EXPECT_EQ(record.problems, Codes{"request_refused"});
    EXPECT_FALSE(record.valid());
    ASSERT_TRUE(record.request_refused);
    const std::string message = (*record.request_refused)["message"].get<std::string>();
    EXPECT_TRUE(message.starts_with(c.starts)) << message;
    // The code is compared just where the case names one.
    if (*c.code != '\0') {
      EXPECT_EQ((*record.request_refused)["code"], c.code) << message;
    }
    EXPECT_TRUE(record.request_refused->contains("meaning"));
  }
  // What runs still verifies, whatever its kind.
  for (const auto& [request, result] :
       {std::pair{Json{{"qasm", bell}, {"shots", 10}, {"verdict", true}, {"history", {{"head", "x"}}}}, job_result},
        std::pair{Json{{"family", "color"}, {"shots", 20}},
                  doc(R"({"family":"color","points":[],"schema":"kiv.zuverur.qec/1"})")}}) {
    // The counterpart of the refusals: known members such as "verdict" and "history" must not be
    // taken for misspelt ones, and a threshold sweep with "shots" must pass as its own kind.
    const Check record = check(sealed_job(key, request, result));
    EXPECT_TRUE(record.valid()) << json::dump(record.problems);
    EXPECT_FALSE(record.request_refused);
  }
}

// A method named for a request it cannot take by what the request asks
// alone is refused on every computer: the verifier gives the refusal the
// engine gives when it runs it, code and words, and runs nothing. What a
// method refuses for want of this computer's memory is not judged.
TEST(Check, ASealedRequestItsMethodCannotTakeIsGivenThePlanningsRefusal) {
  const auto key = key_of(6);
  const std::string head = "OPENQASM 3.0; include \"stdgates.inc\"; qubit[2] q; bit[2] c; ";
  const std::string bell = head + "h q[0]; cx q[0], q[1]; c = measure q;";
  // An angle of 0.3 is neither a Clifford angle nor a dyadic one, so this program can be used
  // against both the stabilizer and the exact method; `bell` has no such gate.
  const std::string rotated = head + "h q[0]; rz(0.3) q[1]; c = measure q;";
  const Json job_result =
      doc(R"({"method":"stabilizer","counts":{"00":3,"11":1},"schema":"kiv.zuverur.job-result/1"})");
  // Each refusal follows from the request alone: the gates, the noise or the question asked. None
  // depends on how much memory is at hand, which is what lets the verifier repeat it anywhere.
  const struct {
    Json request;
    const char* starts;
    const char* code;
  } cases[] = {
      {Json{{"qasm", rotated}, {"method", "stabilizer"}, {"shots", 10}},
       "stabilizer needs a Clifford circuit: ", "J011"},
      {Json{{"qasm", bell}, {"method", "exact"}, {"shots", 10}, {"noise", {{"readout", 0.1}}}},
       "exact does not model noise", "J061"},
      {Json{{"qasm", bell}, {"method", "density_matrix"}, {"shots", 10}}, "density_matrix is for noisy circuits",
       "J011"},
      {Json{{"qasm", bell}, {"method", "pauli"}, {"shots", 10}}, "pauli answers expectation values only", "J011"},
      {Json{{"qasm", rotated}, {"method", "exact"}, {"shots", 10}}, "exact needs dyadic angles: ", "J011"},
      {Json{{"qasm", bell}, {"method", "tensor_network"}, {"shots", 10}}, "tensor_network answers amplitudes only",
       "J011"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(json::dump(c.request));
    // The engine is asked first, because its message is what the verifier's is compared with
    // below. If it ran the request, the case would prove nothing, so the test stops there.
    const auto ran = plan_and_run_with(c.request, std::uint64_t{1} << 30);
    ASSERT_FALSE(ran.ok());
    const Check record = check(sealed_job(key, c.request, job_result));
    EXPECT_EQ(record.problems, Codes{"request_refused"});
    ASSERT_TRUE(record.request_refused);
    const std::string message = (*record.request_refused)["message"].get<std::string>();
    EXPECT_TRUE(message.starts_with(c.starts)) << message;
    // Full equality, where the line above compares a prefix: the verifier must give the engine's
    // words unchanged, and a message built separately in the two places would soon differ.
    EXPECT_EQ(message, ran.error().message);
    EXPECT_EQ((*record.request_refused)["code"], c.code) << message;
  }
  // A method this computer's memory would refuse, and "auto" that plans, verify: on a
  // larger computer, or with another method, they run.
  std::string wide = "OPENQASM 3.0; include \"stdgates.inc\"; qubit[30] q; bit[30] c; ";
  // Thirty qubits mean 2^30 amplitudes, which makes the state vector fail for want of memory and
  // not because of the kind of program.
  for (int i = 0; i < 30; ++i) wide += "rz(0.3) q[" + std::to_string(i) + "]; ";
  wide += "c = measure q;";
  for (const Json& request : {Json{{"qasm", wide}, {"method", "statevector"}, {"shots", 1}},
                              Json{{"qasm", rotated}, {"shots", 10}, {"noise", {{"readout", 0.1}}}}}) {
    const Check record = check(sealed_job(key, request, job_result));
    EXPECT_TRUE(record.valid()) << json::dump(record.problems);
  }
  // Shows that the first request above really is refused with this much memory, so its valid
  // verdict comes from leaving memory out of the judgement.
  EXPECT_FALSE(
      plan_and_run_with(Json{{"qasm", wide}, {"method", "statevector"}, {"shots", 1}}, std::uint64_t{1} << 30).ok());
}

// A program of `qubits` qubits, each put through H and T and then chained
// by CX: no Clifford circuit, and no dyadic one past the exact method's
// width.
std::string chained(int qubits, bool measured) {
  // For 3 qubits the text puts H and T on q[0], q[1] and q[2], then CX on 0,1 and on 1,2: n qubits
  // give n - 1 links, and a single qubit gives none.
  const std::string n = std::to_string(qubits);
  std::string text = "OPENQASM 3.0; include \"stdgates.inc\"; qubit[" + n + "] q; bit[" + n + "] c; ";
  for (int i = 0; i < qubits; ++i) text += "h q[" + std::to_string(i) + "]; t q[" + std::to_string(i) + "]; ";
  for (int i = 0; i + 1 < qubits; ++i) {
    text += "cx q[" + std::to_string(i) + "], q[" + std::to_string(i + 1) + "]; ";
  }
  // The unmeasured form is for questions about the final state, such as observables; the measured
  // one is for shots.
  return measured ? text + "c = measure q;" : text;
}

// What "auto" refuses by what a request asks alone (no method it tries takes
// the program by its kind, noise and question) is refused on every computer:
// the verifier gives the engine's refusal, code and words, without running
// it, whatever key sealed it. What "auto" refuses here for want of this
// computer's memory, and what it plans, verify.
TEST(Check, ASealedRequestNoMethodAutoTriesTakesIsGivenItsRefusal) {
  const std::string head = "OPENQASM 3.0; include \"stdgates.inc\"; qubit[2] q; ";
  // No measurement and no classical bits, so that amplitudes and observables can be asked of it. A
  // request that wants shots appends its own "bit[2] c; c = measure q;".
  const std::string rotated = head + "h q[0]; rz(0.3) q[1]; cx q[0], q[1];";
  // The measurement of q[0] decides whether x acts on q[1], so the program ends in one of several
  // states and has no single one to take amplitudes from.
  const std::string dynamic = head + "bit[2] c; h q[0]; c[0] = measure q[0]; if (c[0] == 1) x q[1];";
  // The double braces make an object with one member; with single braces the same two values would
  // become an array of a name and a number.
  const Json noise = {{"depolarizing_1q", 0.01}};
  const Json job_result =
      doc(R"({"method":"density_matrix","counts":{"00":3,"11":1},"schema":"kiv.zuverur.job-result/1"})");
  // There is no code column here, since the refusals of "auto" share one code, J012, which the
  // loop compares directly.
  const struct {
    Json request;
    const char* starts;
  } refused[] = {
      {Json{{"qasm", rotated}, {"amplitudes", {"00"}}, {"noise", noise}},
       "no method takes this job — no built-in method that models noise answers amplitudes"},
      {Json{{"qasm", rotated},
            {"method", "auto"},
            {"amplitudes", {"01"}},
            {"observables", {"Z0"}},
            {"noise", {{"readout", 0.1}}}},
       "no method takes this job — no built-in method that models noise answers amplitudes"},
      {Json{{"qasm", dynamic}, {"amplitudes", {"01"}}},
       "no method takes this job — exact: a program that measures in the middle leaves no single state"},
      {Json{{"qasm", dynamic}, {"observables", {"Z0"}}, {"noise", noise}},
       "no method takes this job — density_matrix: noise in a program that measures in the middle"},
      {Json{{"qasm", dynamic}, {"shots", 10}, {"noise", noise}},
       "no method takes this job — density_matrix: noise in a program that measures in the middle"},
  };
  // Each request is sealed with a key of its own, so that no verdict can hang on one signer: the
  // five cases take 40 to 44, the two after them 45 and 46, and the three that verify 47 to 49.
  int fresh = 40;
  for (const auto& c : refused) {
    SCOPED_TRACE(json::dump(c.request));
    const auto ran = plan_and_run_with(c.request, std::uint64_t{1} << 30);
    ASSERT_FALSE(ran.ok());
    const Check record = check(sealed_job(key_of(fresh++), c.request, job_result));
    EXPECT_EQ(record.problems, Codes{"request_refused"});
    EXPECT_FALSE(record.valid());
    ASSERT_TRUE(record.request_refused);
    const std::string message = (*record.request_refused)["message"].get<std::string>();
    EXPECT_TRUE(message.starts_with(c.starts)) << message;
    EXPECT_EQ(message, ran.error().message);
    EXPECT_EQ((*record.request_refused)["code"], "J012");
  }
  // Refused on every computer, a method's limit that follows the memory
  // quoted at the most it holds on any: the refusal stands, its code too.
  for (const Json& request : {Json{{"qasm", chained(40, true)}, {"shots", 10}, {"noise", noise}},
                              Json{{"qasm", chained(5000, false)}, {"observables", {"Z0"}}}}) {
    // Cut to 80 characters because the program of 5000 qubits would fill the trace with its gates.
    SCOPED_TRACE(json::dump(request).substr(0, 80));
    // The engine's message is not kept for comparison here: a limit that follows the memory is
    // quoted by the verifier at its largest on any computer, so the two texts may differ while the
    // code stays the same.
    ASSERT_FALSE(plan_and_run_with(request, std::uint64_t{1} << 30).ok());
    const Check record = check(sealed_job(key_of(fresh++), request, job_result));
    EXPECT_EQ(record.problems, Codes{"request_refused"});
    ASSERT_TRUE(record.request_refused);
    EXPECT_EQ((*record.request_refused)["code"], "J012");
  }
  // Planned here, or refused here only for want of memory: each verifies.
  const Json wide_noisy = {
      {"qasm", "OPENQASM 3.0; include \"stdgates.inc\"; qubit[27] q; bit[27] c; h q[0]; t q[0]; c = measure q;"},
      {"shots", 10},
      {"noise", noise}};
  // With this much memory the engine refuses the request, yet it has to verify below. This line
  // keeps the case from turning into one that simply runs.
  EXPECT_FALSE(plan_and_run_with(wide_noisy, std::uint64_t{1} << 30).ok());
  // The 40-qubit program differs from the one refused above only in having no noise, so the noise
  // is what decides between the two verdicts.
  for (const Json& request : {Json{{"qasm", rotated + "bit[2] c; c = measure q;"}, {"shots", 10}, {"noise", noise}},
                              Json{{"qasm", chained(40, true)}, {"shots", 10}}, wide_noisy}) {
    const Check record = check(sealed_job(key_of(fresh++), request, job_result));
    EXPECT_TRUE(record.valid()) << json::dump(record.problems);
    EXPECT_FALSE(record.request_refused);
  }
}

// One result breaks four rules at once. The list follows the steps of check(): receipt, provider,
// planner, then exact numbers.
TEST(Check, CodesOfEveryCheckAreMergedInTheOrderFound) {
  const auto key = key_of(3);
  Json result = plain_result();
  result["accuracy"] = Json{{"class", "measured"}};
  result["planner"] = Json{{"choice", "method:exact"}};
  result["big"] = std::uint64_t{9007199254740993};
  Json job = sealed_unrounded(key, kRequest, result);
  // A signature that no longer holds over a digest that still does.
  std::string& signature = job["result"]["receipt"]["signature"].get_ref<std::string&>();
  // Swapping one digit for another keeps the signature well formed, so the code is "bad_signature"
  // and not "receipt_form". The reference points into the job, which is changed in place.
  signature[0] = signature[0] == '0' ? '1' : '0';
  const Check c = check(job);
  EXPECT_EQ(c.problems, (Codes{"bad_signature", "provider_class", "planner_form", "inexact_number"}));
  // The key is still reported under a bad signature, because key_and_form holds it back just for a
  // receipt of bad form. A key in the record is therefore no sign that the job verified.
  EXPECT_EQ(c.key, hash::hex(key.public_key()));
  EXPECT_FALSE(c.valid());

  // A result changed after sealing.
  Json changed = sealed_job(key, kRequest, plain_result());
  // One count goes from 3 to 4 and the receipt is left alone: its signature still fits the stored
  // digest, so the mismatch with the body is the single code.
  changed["result"]["counts"]["0"] = 4;
  EXPECT_EQ(check(changed).problems, Codes{"digest_mismatch"});
}

TEST(Check, ServicesNotBuiltNeverPassAResult) {
  const auto key = key_of(4);
  struct Case {
    Json request;
    Json result;
    Codes codes;
  };
  // The codes come from the parts a result claims to have: a provider result without its members
  // breaks four rules, and a contract in the request calls for a planner statement in the result.
  // "stopped" in the last case answers the result's own member of that name; it is not the code of
  // an interrupted check, since no stop flag is passed here.
  const std::vector<Case> cases = {
      {kRequest, doc(R"({"method":"provider","counts":{}})"),
       {"provider_class", "request_provider", "request_shots", "counts"}},
      {doc(R"({"qasm":"h q;","contract":{}})"), doc(R"({"planner":{}})"), {"planner_form"}},
      {doc(R"({"qasm":"h q;","contract":{}})"), doc(R"({"method":"exact"})"), {"planner_form"}},
      {doc(R"({"qasm":"h q;","contract":5})"), doc(R"({"method":"exact"})"), {"contract_form"}},
      {kRequest, doc(R"({"method":"exact","shadow":{},"stopped":{}})"), {"shadow", "stopped"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(json::dump(c.result));
    EXPECT_EQ(check(sealed_job(key, c.request, c.result)).problems, c.codes);
  }
}

TEST(Check, HybridResultsCarryTheHostsNotes) {
  const auto key = key_of(5);
  Json kept = wasmq::testing::kept_result();
  // The kept receipt is taken off so that the result can be sealed afresh with this test's key.
  kept.erase("receipt");
  const Json job = sealed_job(key, wasmq::testing::kept_request(), kept);
  const Check c = check(job);
  EXPECT_TRUE(c.problems.empty()) << json::dump(c.problems);
  EXPECT_TRUE(c.valid());
  ASSERT_TRUE(c.wasmq.has_value());
  // Names are collected by iteration to pin their order as well. A sorted object would give
  // "notes" first; the order expected here is the one in which check_hybrid writes them.
  Codes members;
  for (auto it = c.wasmq->begin(); it != c.wasmq->end(); ++it) members.push_back(it.key());
  EXPECT_EQ(members, (Codes{"outcome", "problems", "notes"}));
  EXPECT_EQ((*c.wasmq)["outcome"], "ok");
  EXPECT_EQ((*c.wasmq)["problems"], Json::array());
  // Both notes stand although the job is valid: notes tell about members outside the seal and
  // never become problems.
  EXPECT_EQ((*c.wasmq)["notes"], doc(R"(["the host's body has no `status`; the sealed result gives it",
                                           "the host's body has no `method`; the sealed result gives it"])"));

  // A broken rule is a problem of the job; the sentences say which.
  Json broken = kept;
  // Changed before sealing, so the receipt holds and the fault is left to the wasmq rules. The
  // code says that some rule broke; the sentences in the block say which.
  broken["shots_run"] = 2;
  const Check b = check(sealed_job(key, wasmq::testing::kept_request(), broken));
  EXPECT_EQ(b.problems, Codes{"wasmq_form"});
  EXPECT_FALSE(b.valid());
  EXPECT_EQ((*b.wasmq)["problems"][0], "rule 18: a result that is ok after 2 of 3 shots");

  // These members stand beside "request" and "result", outside what the receipt covers, so they
  // can be changed without sealing again. A sealed status of "ok" is expected to read "done" at
  // the host: "running" gives a note, the matching method gives none, and the unknown `tag` gives
  // one by its name.
  Json hosted = job;
  hosted["status"] = "running";
  hosted["method"] = "stabilizer";
  hosted["tag"] = 1;
  EXPECT_EQ((*check(hosted).wasmq)["notes"],
            doc(R"(["the host's unsealed status says \"running\"; the sealed result says \"done\"",
                    "the host's body holds `tag`, which nothing seals"])"));
  hosted["status"] = "done";
  // A host's value of any type is compared and quoted as JSON, so a number is reported as 7,
  // without quotes.
  hosted["method"] = 7;
  hosted.erase("tag");
  EXPECT_EQ((*check(hosted).wasmq)["notes"],
            doc(R"(["the host's unsealed method says 7; the sealed result says \"stabilizer\""])"));
}

TEST(Check, LandscapeAnswers) {
  const auto key = key_of(6);
  // The answer is recognised here by "protocol" and further down by "schema"; check() accepts
  // either.
  const Json answer = doc(R"({"protocol":"kiv.zuverur.landscape/1","energy":-3})");
  Json older = Json{{"request", kRequest}, {"result", answer}};
  older["result"]["receipt"] = testing::first_form_receipt(key, kRequest, answer);
  const Check c = check(older);
  EXPECT_EQ(c.problems, Codes{"landscape_form"});
  ASSERT_TRUE(c.landscape.has_value());
  // The canon rule is tested in check_landscape before the answer's other rules, so its sentence
  // comes first whatever else is wrong.
  EXPECT_EQ((*c.landscape)["problems"][0], "rule 1: the receipt's canon is not rfc8785");
  // A canonical receipt does not make an answer of no form pass its rules,
  // and a request of a job's members is no landscape request either.
  EXPECT_EQ(check(sealed_job(key, kRequest, doc(R"({"schema":"kiv.zuverur.landscape/1"})"))).problems,
            (Codes{"landscape_form", "request_refused"}));
}

// Sets the record by hand to test valid() alone. Only a boolean false under "energy" or "plan"
// makes it invalid; a string such as "no", a missing member or a null "recomputed" does not count
// against the job.
TEST(CheckValid, ReadsTheLandscapeStatementsRecomputation) {
  struct Case {
    const char* landscape;
    bool valid;
  };
  const Case cases[] = {
      {R"({"recomputed":{"energy":false,"plan":true}})", false},
      {R"({"recomputed":{"energy":true,"plan":false}})", false},
      {R"({"recomputed":{"energy":true,"plan":"no"}})", true},
      {R"({"recomputed":{}})", true},
      {R"({"recomputed":null})", true},
      {R"({})", true},
  };
  for (const Case& c : cases) {
    Check record;
    record.landscape = doc(c.landscape);
    EXPECT_EQ(record.valid(), c.valid) << c.landscape;
  }
  Check record;
  // One problem is enough, with no landscape statement present.
  record.problems = {"set_root"};
  EXPECT_FALSE(record.valid());
}

// verify() gives an error where the document lacks a request, a result or a receipt, and otherwise
// a verdict, even for a malformed job.
TEST(Verify, TheVerdictAndTheKeyAsStored) {
  const auto key = key_of(7);
  const std::string no_job = "expected a job: {\"request\": ..., \"result\": ...}, the result carrying its receipt";
  struct Case {
    const char* job;
    std::string error;
  };
  // The result 5 is present but has no members, so that text passes the first test and fails at
  // the receipt.
  const Case refusals[] = {
      {"[]", no_job},
      {R"({"result":{"receipt":{}}})", no_job},
      {R"({"request":{}})", no_job},
      {R"({"request":{},"result":5})", "the result carries no receipt"},
      {R"({"request":{},"result":{"counts":{}}})", "the result carries no receipt"},
  };
  for (const Case& c : refusals) EXPECT_EQ(verify(doc(c.job)).error().message, c.error) << c.job;

  const Json good = sealed_job(key, kRequest, plain_result());
  EXPECT_EQ(verify(good).value(), (std::pair<bool, Json>{true, hash::hex(key.public_key())}));
  Json odd = good;
  // The key comes back as stored, here the number 5, and the verdict beside it is false. A caller
  // has to read the two together.
  odd["result"]["receipt"]["key"] = 5;
  EXPECT_EQ(verify(odd).value(), (std::pair<bool, Json>{false, 5}));
  // The request is an array, so the verdict is false without the receipt being read, and a receipt
  // that is a string has no "key" member, which gives null.
  EXPECT_EQ(verify(doc(R"({"request":[],"result":{"receipt":"x"}})")).value(), (std::pair<bool, Json>{false, nullptr}));
}

// ---- sets -------------------------------------------------------------------

const Json kPrograms = doc(R"({"shots":10,"programs":["h q;","x q;",{"qasm":"y q;","shots":3}]})");

Codes set_problems(const Json& document) { return check(document).problems; }

TEST(CheckSet, AGoodSetIsValidWithTheSetsKeyAndForm) {
  const auto key = key_of(8);
  const Check c = check(testing::sealed_set(key, kPrograms));
  EXPECT_TRUE(c.valid()) << json::dump(c.problems);
  EXPECT_EQ(c.key, hash::hex(key.public_key()));
  EXPECT_EQ(c.form, "rfc8785");
  // A set has no provider or planner statement of its own: check_set does not ask for them, and
  // each item with a result goes through check() separately.
  EXPECT_FALSE(c.provider || c.planner);
}

// check_set returns once the items are malformed, because the later steps rely on their shape:
// root_holds dereferences each item's outcome and path digests without testing them.
TEST(CheckSet, EmptyItemsAreMalformedAndNothingElseIsChecked) {
  const auto key = key_of(9);
  EXPECT_EQ(set_problems(testing::seal_items(key, kPrograms, Json::array())), Codes{"set_items"});
}

TEST(CheckSet, AnItemSignedByAnotherKey) {
  const auto key = key_of(10), other = key_of(11);
  // Item 1 is valid by itself, but its key is not the set's. The leaves are built from the items
  // as they are, so the root still holds and "set_item" stands alone.
  const Json items = testing::run_items(kPrograms, [&](std::size_t i) { return i == 1 ? other : key; });
  EXPECT_EQ(set_problems(testing::seal_items(key, kPrograms, items)), Codes{"set_item"});
}

TEST(CheckSet, ASetHeldInASet) {
  const auto key = key_of(12);
  // A set whose own request is an item's request, valid on its own.
  const Json inner_request = doc(R"({"shots":10,"qasm":"h q;","programs":["x q;"]})");
  Json inner_item = Json{{"index", 0}, {"request", doc(R"({"shots":10,"qasm":"x q;"})")}};
  inner_item["result"] = testing::sealed_result(key, inner_item["request"]);
  // The entry "x q;" replaces the shared qasm "h q;", so the item's request has to be the 10 shots
  // with "x q;".
  const Json inner = testing::seal_items(key, inner_request, Json::array({inner_item}));
  // The inner set must verify alone, otherwise the last assertion could fail the item for another
  // reason than its being a set.
  ASSERT_EQ(set_problems(inner), Codes{});
  // The entry that gives that request (the verifier does not refuse it as
  // the derivation would), with the set as its item's result.
  const Json outer_request = doc(R"({"shots":10,"programs":[{"qasm":"h q;","programs":["x q;"]}]})");
  // The entry over the shared 10 shots gives exactly inner_request, so the item follows its
  // request, and the signer is the same too. What remains is the format of its result, which
  // every_item_verifies refuses.
  const Json item = Json{{"index", 0}, {"request", inner_request}, {"result", inner["result"]}};
  EXPECT_EQ(set_problems(testing::seal_items(key, outer_request, Json::array({item}))), Codes{"set_item"});
}

TEST(CheckSet, ARootInCapitals) {
  const auto key = key_of(13);
  Json set = testing::sealed_set(key, kPrograms);
  std::string& root = set["result"]["root"].get_ref<std::string&>();
  // The cast to unsigned char is needed because toupper is undefined for negative values other
  // than EOF.
  for (char& ch : root) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
  // The root is part of the sealed head; without a new seal a digest mismatch would join the code
  // under test.
  testing::reseal(key, set);
  EXPECT_EQ(set_problems(set), Codes{"set_root"});
}

TEST(CheckSet, ASweepNeedsEveryPointOfItsGrid) {
  const auto key = key_of(14);
  Json request = doc(R"({"sweep":{"theta":[0.5,1,1.5],"n":[1,2,3,4]}})");
  request["qasm"] = "input int n;\ninput float theta;\nqubit[n] q;\nrx(theta) q[0];\n";
  Json items = testing::run_items(request, [&](std::size_t) { return key; });
  // Three values of theta times four of n make 12 grid points, which sweep_follows compares with
  // the number of items.
  ASSERT_EQ(items.size(), 12u);
  EXPECT_EQ(set_problems(testing::seal_items(key, request, items)), Codes{});
  // Eleven items against 12 points. The shorter set is sealed anew with its own count and root, so
  // the missing point is the one fault left.
  items.erase(items.size() - 1);
  EXPECT_EQ(set_problems(testing::seal_items(key, request, items)), Codes{"set_items"});
}

TEST(CheckSet, ItemsThatDoNotFollowTheirRequest) {
  const auto key = key_of(15);
  // An entry that is a number derives nothing; an object entry's members
  // replace the shared ones.
  const Json request = doc(R"({"shots":10,"programs":[5,{"qasm":"y q;","shots":3}]})");
  Json items = Json::array();
  // The first request names qasm before shots, while the expected one is built with shots first.
  // The repaired set below accepts it, so members are compared without regard to their order.
  for (const char* text : {R"({"qasm":"h q;","shots":10})", R"({"shots":3,"qasm":"y q;"})"}) {
    Json item = Json::object();
    // Taken before the item is pushed, so the size so far, 0 and then 1, is the item's own place
    // in the list.
    item["index"] = items.size();
    item["request"] = doc(text);
    item["result"] = testing::sealed_result(key, item["request"]);
    items.push_back(std::move(item));
  }
  EXPECT_EQ(set_problems(testing::seal_items(key, request, items)), Codes{"set_items"});
  Json fixed = request;
  // The items stay the same and only the entry 5 is replaced, which shows that the entry was the
  // whole reason for the refusal.
  fixed["programs"][0] = "h q;";
  EXPECT_EQ(set_problems(testing::seal_items(key, fixed, items)), Codes{});
  // A count held as another number than the number of items.
  Json miscounted = testing::seal_items(key, fixed, items);
  // Three is declared for two items. The count lies under the receipt, hence the new seal before
  // checking.
  miscounted["result"]["count"] = 3;
  testing::reseal(key, miscounted);
  EXPECT_EQ(set_problems(miscounted), Codes{"set_items"});
}

TEST(CheckSet, AnItemThatFailedIsCheckedForExactNumbers) {
  const auto key = key_of(16);
  Json items = testing::run_items(kPrograms, [&](std::size_t) { return key; });
  // An item must have exactly one of "result" and "error", so the result goes before the error is
  // added; with both, the set would stop at "set_items".
  items[2].erase("result");
  items[2]["error"] = "it broke";
  EXPECT_EQ(set_problems(testing::seal_items(key, kPrograms, items)), Codes{});
  items[2]["request"]["seed"] = std::uint64_t{9007199254740993};
  const Codes problems = set_problems(testing::seal_items(key, kPrograms, items));
  // Presence is tested because the added seed also makes the request differ from its entry in
  // "programs", which brings "set_items" along.
  EXPECT_NE(std::find(problems.begin(), problems.end(), "set_item"), problems.end());
}

TEST(CheckSet, PathsMustProveTheirLeaves) {
  const auto key = key_of(17);
  Json set = testing::sealed_set(key, kPrograms);
  // The set is not sealed again, and still no digest code appears: the paths lie outside the
  // sealed head, so root_holds is what catches the swap.
  std::swap(set["result"]["items"][0]["path"], set["result"]["items"][1]["path"]);
  EXPECT_EQ(set_problems(set), Codes{"set_root"});
  // "AA" is no digest, so the items count as malformed and check_set returns before it reaches the
  // root, which the swapped paths would still fail.
  set["result"]["items"][0]["path"][0] = "AA";
  EXPECT_EQ(set_problems(set), Codes{"set_items"});
}

}  // namespace
}  // namespace kiv_zuverur::engine::job

namespace kiv_zuverur::engine::landscape {
namespace {

using testing::kSampling;

Json saved_doc(std::string_view text) { return json::parse(text).value(); }

// Jobs as the desktop answers and seals them, checked as anyone holding
// them would check them.
TEST(LandscapeSavedJobs, EveryOperationTheDesktopSealsKeepsItsRules) {
  // Written with engine:: because inside this namespace plain `testing` finds landscape's own
  // testing namespace first.
  const auto key = engine::testing::key_of(9);
  const Json request = Json{{"program", kSampling}, {"seeds", 3}, {"temperatures", Json::array({0, "0.5"})}};
  // `op` is a std::string and not a bare pointer, so the comparisons with "run" and "replay" below
  // compare text.
  for (const std::string op : {"run", "replay", "sweep", "compare"}) {
    const auto sealed = landscape_command::answer(op, json::dump(request), key);
    ASSERT_TRUE(sealed.ok()) << op << ": " << sealed.error().message;
    const job::Check c = job::check(*sealed);
    EXPECT_EQ(c.problems, std::vector<std::string>{}) << op;
    ASSERT_TRUE(c.landscape.has_value()) << op;
    EXPECT_EQ((*c.landscape)["problems"], Json::array()) << op;
    // For a sweep or a comparison the statement has null under "recomputed", which valid() lets
    // pass; run and replay must show both the energy and the plan confirmed.
    const bool recomputes = op == "run" || op == "replay";
    EXPECT_EQ((*c.landscape)["recomputed"], recomputes ? saved_doc(R"({"energy":true,"plan":true})") : Json(nullptr)) << op;
    EXPECT_TRUE(c.valid()) << op;
  }
}

// Raises one energy by one and seals the result again, so the receipt holds and the landscape
// rules alone must find the change.
TEST(LandscapeSavedJobs, OneChangedEnergyInAReplayBreaksItsRules) {
  const auto key = engine::testing::key_of(10);
  const Json request = Json{{"program", kSampling}, {"seeds", 3}};
  Json sealed = landscape_command::answer("replay", json::dump(request), key).value();
  Json result = sealed["result"];
  result.erase("receipt");
  std::string lines = result["lines"];
  // The second line's energy, its fourth field, one higher.
  std::size_t start = lines.find('\n') + 1;
  // Each turn moves past one blank, so three turns lead from the start of the second line to its
  // fourth field. In a line "a b c -7 d" `start` ends at "-7", and the replacement below writes
  // -6.
  for (int blank = 0; blank < 3; ++blank) start = lines.find(' ', start) + 1;
  const std::size_t end = lines.find(' ', start);
  lines.replace(start, end - start, std::to_string(std::stoll(lines.substr(start, end - start)) + 1));
  result["lines"] = lines;
  receipt::seal_into(key, request, result);
  const job::Check c = job::check(Json{{"request", request}, {"result", result}});
  EXPECT_EQ(c.problems, std::vector<std::string>{"landscape_form"});
  // The line's replay digest was left as it was, and since it is derived from the energy among
  // other things, it no longer fits the new value.
  EXPECT_EQ((*c.landscape)["problems"],
            saved_doc(R"(["rule 11: a line's replay digest is not the one the program, the plan, its state and its energy give"])"));
}

}  // namespace
}  // namespace kiv_zuverur::engine::landscape
