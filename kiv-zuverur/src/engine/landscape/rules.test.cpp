/*
 * Changes saved landscape requests and answers and compares the full list of problems that
 * answer_problems returns with the list expected. The table cases start from a request and an
 * answer that keep every rule, built by the shared helpers; a case then edits one or both. Because
 * the answer is made before the edit, a changed request can also break the rules that compare it
 * with the answer. Lists are compared in order, so each expectation fixes the sequence of the
 * rules as well as their wording.
 */
#include "engine/landscape/rules.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/landscape/landscape.test.hpp"
#include "json.hpp"

namespace kiv_zuverur::engine::landscape {
namespace {

using testing::Case;
using testing::Messages;

// For literals in these tests only: the text must be good JSON, since the result is unwrapped
// unchecked.
Json read_doc(std::string_view text) { return json::parse(text).value(); }

// Names no seed, yet an answer for seed 1 keeps every rule with it, which is why the answers below
// are made for seed 1.
Json base_request() { return Json{{"program", testing::kSettling}}; }

// A run answered by a member of the graphics class that states no
// certification: no audit is due, no reference parity is asked for.
Json gpu_answer(const Json& request) {
  Json answer = testing::run_answer(request, 1, "+++");
  // The kernel stays the settling one because the program's plan settles; another kernel would
  // break the tie between kernel and mode in rule 10. The whole member is replaced, so nothing of
  // the reference member remains.
  answer["member"] = read_doc(R"({"id":"gpu:one","class":"gpu","kernel":"kiv.zuverur.landscape/settle",
                                  "parity":"uncertified"})");
  return answer;
}

void expect_cases(const std::vector<Case>& cases, const std::function<Json(const Json&)>& answer_for) {
  // Inside this namespace `testing` is the landscape helpers' namespace, which hides GoogleTest's
  // own of that name.
  testing::expect_cases(cases, base_request, answer_for);
}

// The base for the tables: if an untouched answer broke a rule, its message would turn up in every
// case built on that answer.
TEST(LandscapeRules, AnUntouchedAnswerKeepsEveryRule) {
  const Json request = base_request();
  EXPECT_EQ(answer_problems(request, testing::run_answer(request, 1, "+++")), Messages{});
  EXPECT_EQ(answer_problems(request, gpu_answer(request)), Messages{});
  EXPECT_EQ(answer_problems(testing::sweep_request(), testing::sweep_answer()), Messages{});
  EXPECT_EQ(answer_problems(testing::compare_request(), testing::compare_answer()), Messages{});
}

TEST(LandscapeRules, TheResultAndTheRequestAsAWhole) {
  // The number 3 stands for a result that is no object. Each lookup in it reads as absent, and
  // after the rule 4 message nothing more is checked, so no rule from 6 to 12 appears.
  EXPECT_EQ(answer_problems(base_request(), Json(3)),
            (Messages{"rule 2: the result's protocol and schema are not each kiv.zuverur.landscape/1",
                      "rule 2: the result's engine is not kiv-quantum with a version",
                      "rule 5: the label is not a string, not empty",
                      "rule 4: the answer is of no operation: it has none of lines, rows and state"}));
  Json provider_request = base_request();
  // Naming a provider brings in rule 13, whose messages fall between rule 5 and rule 4 because
  // that is the order of the calls.
  provider_request["provider"] = "lab";
  EXPECT_EQ(answer_problems(provider_request, Json(3)),
            (Messages{"rule 2: the result's protocol and schema are not each kiv.zuverur.landscape/1",
                      "rule 2: the result's engine is not kiv-quantum with a version",
                      "rule 5: the label is not a string, not empty",
                      "rule 13: a provider's job lacks its provider, job or cost",
                      "rule 13: the provider is not of its form", "rule 13: the job is not an id and its polls",
                      "rule 13: the cost is not of its form, or a run that is not free is not confirmed",
                      "rule 4: the answer is of no operation: it has none of lines, rows and state"}));
  // A request that is no object reads as an empty one for the run's rules.
  const Json answer = testing::run_answer(base_request(), 1, "+++");
  // The empty request that stands in has no program, so neither the program's digest nor the
  // replay digest can match the answer.
  EXPECT_EQ(answer_problems(Json::array(), answer),
            (Messages{"rule 3: the request is not an object",
                      "rule 10: the program's digest is not the request's program's",
                      "rule 10: the replay digest is not the one the program, the plan, the state and the energy give"}));
}

TEST(LandscapeRules, TheRequestsMembers) {
  // Edits the request alone; the answer keeps what the unchanged request gave it. The value is
  // captured by copy, and the member name by pointer, which is enough for string literals.
  const auto set = [](const char* member, Json value) {
    return [member, value](Json& request, Json&) { request[member] = value; };
  };
  // The limit itself, 4,194,304 bytes, passes rule 3 and one byte more fails.
  const std::string program = "rule 3: the request's program is not a string of at most 4,194,304 bytes";
  const std::string seed = "rule 3: the request's seed is of no form";
  const std::string seeds = "rule 3: the request's seeds are not from 1 to 100,000";
  const std::string temperatures = "rule 3: the request's temperatures are not 1 to 64 temperatures";
  // This and the replay message follow every change of program, even one of good form, because the
  // answer was worked out from the old text.
  const std::string digest = "rule 10: the program's digest is not the request's program's";
  const std::string replay =
      "rule 10: the replay digest is not the one the program, the plan, the state and the energy give";
  // The largest 64-bit seed has a good form but is not the answer's 1, so it gives this message
  // alone. One more than that has no form and gives both, while "001" reads as 1 and gives none.
  const std::string seed_run = "rule 10: the seed is not the request's";
  // 64 equal entries sit exactly on the limit, which shows that repeated temperatures are not
  // refused by rule 3; the copy below takes one more to reach 65.
  const Json good_temperatures = Json(std::vector<double>(64, 0.5));
  Json too_many = good_temperatures;
  too_many.push_back(1);
  // The program is checked against the answer's digest as well.
  std::vector<Case> cases = {
      {"program at the limit", set("program", std::string(4194304, '#')), {digest, replay}},
      {"program past it", set("program", std::string(4194305, '#')), {program, digest, replay}},
      {"no program", [](Json& r, Json&) { r.erase("program"); }, {program, digest, replay}},
      {"largest seed", set("seed", "18446744073709551615"), {seed_run}},
      {"seed past it", set("seed", "18446744073709551616"), {seed, seed_run}},
      {"empty seed", set("seed", ""), {seed, seed_run}},
      {"signed seed", set("seed", "+1"), {seed, seed_run}},
      {"seed as a number 2^64-1", set("seed", 18446744073709551615ULL), {seed, seed_run}},
      {"null seed", set("seed", nullptr), {}},
      {"seed 1 with zeros", set("seed", "001"), {}},
      {"one seed", set("seeds", 1), {}},
      {"most seeds", set("seeds", 100000), {}},
      {"no seeds", set("seeds", 0), {seeds}},
      {"too many seeds", set("seeds", 100001), {seeds}},
      {"half a seed", set("seeds", 2.5), {seeds}},
      {"seeds as text", set("seeds", "1"), {seeds}},
      {"no temperatures", set("temperatures", Json::array()), {temperatures}},
      {"64 temperatures", set("temperatures", good_temperatures), {}},
      {"65 temperatures", set("temperatures", too_many), {temperatures}},
      {"a temperature of no form", set("temperature", "1e-3"),
       {"rule 3: the request's temperature is of no form", "rule 10: the temperature is not the request's"}},
      {"parity", set("parity", "exact"), {"rule 3: the request's parity is not bit-exact or statistical"}},
      {"statistical", set("parity", "statistical"), {}},
      {"protocol", set("protocol", "other"), {"rule 3: the request's protocol is not kiv.zuverur.landscape/1"}},
      {"empty provider", set("provider", ""),
       {"rule 3: the request's provider is not a string, not empty",
        "rule 13: a provider's job lacks its provider, job or cost", "rule 13: the provider is not of its form",
        "rule 13: the job is not an id and its polls",
        "rule 13: the cost is not of its form, or a run that is not free is not confirmed"}},
  };
  // All cases share a seed 1 answer in state "+++", so a message about the seed or temperature can
  // only come from the request's change.
  expect_cases(cases, [](const Json& request) { return testing::run_answer(request, 1, "+++"); });
}

// A provider's job whose members keep their rules; each case breaks one.
TEST(LandscapeRules, AProvidersJob) {
  const auto provider_job = [](const Json& request) {
    Json answer = testing::run_answer(request, 1, "+++");
    // The raw literal is broken off so that 64 hex digits can be joined in; the case with "ff"
    // shows that a short value fails.
    answer["provider"] = read_doc(R"({"name":"lab","kind":"http","protocol":"kiv.zuverur.provider/1","device":"d1",
        "provenance":"simulator","describe":")" + std::string(64, 'f') + R"("})");
    answer["job"] = read_doc(R"({"id":"j-1","polls":3})");
    // `free` and `confirmed` start as opposites, which the cost's form demands. The cases that
    // flip one of them make the two equal.
    answer["cost"] = read_doc(R"({"free":false,"estimate":{},"charged":{"amount":"12.00","currency":"EUR"},
                                  "confirmed":true})");
    return answer;
  };
  const auto with = [](const char* path, Json value) {
    return [path, value](Json& request, Json& result) {
      // The base request names no provider, and the answer maker gets it as const, so each change
      // has to add the name. Without it the answer would break rule 13 just by carrying these
      // members.
      request["provider"] = "lab";
      // Indexing with a JSON pointer creates a missing last key, which is how "/provider/extra"
      // adds a seventh member. The case called untouched writes back the 3 polls already there.
      result[Json::json_pointer(path)] = value;
    };
  };
  const std::string provider = "rule 13: the provider is not of its form";
  // Used for the flags as well as the amounts: "12" and "12.00" pass, while "12.", "-12" and the
  // empty text fail.
  const std::string cost = "rule 13: the cost is not of its form, or a run that is not free is not confirmed";
  const std::vector<Case> cases = {
      {"untouched", with("/job/polls", 3), {}},
      {"provenance with a colon", with("/provider/provenance", "simulator:fast"), {}},
      {"emulator", with("/provider/provenance", "emulator"), {}},
      {"silicon", with("/provider/provenance", "silicon"), {}},
      {"capital", with("/provider/provenance", "Simulator"), {provider}},
      {"silicon and more", with("/provider/provenance", "silicon:x"), {provider}},
      {"another name", with("/provider/name", "other"), {provider}},
      {"short describe", with("/provider/describe", "ff"), {provider}},
      {"a seventh member", with("/provider/extra", 1), {provider}},
      {"free and confirmed", with("/cost/free", true), {cost}},
      {"neither", with("/cost/confirmed", false), {cost}},
      {"charged null", with("/cost/charged", nullptr), {}},
      {"twelve", with("/cost/charged/amount", "12"), {}},
      {"a point alone", with("/cost/charged/amount", "12."), {cost}},
      {"a sign", with("/cost/charged/amount", "-12"), {cost}},
      {"an empty amount", with("/cost/charged/amount", ""), {cost}},
      {"polls", with("/job/polls", -1), {"rule 13: the job is not an id and its polls"}},
      {"no cost",
       [](Json& request, Json& result) {
         // Written out by hand because `with` can set a member but not remove one.
         request["provider"] = "lab";
         result.erase("cost");
       },
       {"rule 13: a provider's job lacks its provider, job or cost", cost}},
      {"a null provider names none",
       [](Json& request, Json& result) {
         // A null provider counts as none. The job alone is left in the answer, and that one
         // member is enough for the message.
         request["provider"] = nullptr;
         result.erase("provider");
         result.erase("cost");
       },
       {"rule 13: a job that names no provider carries a provider's members"}},
  };
  expect_cases(cases, provider_job);
}

TEST(LandscapeRules, TheMemberItsKernelsAndParities) {
  const auto member = [](const char* key, Json value) {
    // Sets or adds one key of the member and leaves its other keys as they were, so an unknown key
    // such as "note" tests the list of allowed names.
    return [key, value](Json&, Json& result) { result["member"][key] = value; };
  };
  const std::string keys = "rule 6: the member is not an object of exactly its members";
  // The limit counts the whole id: "gpu:" is 4 bytes, so 60 letters make 64 and pass, and 61 make
  // 65 and fail.
  const std::string id = "rule 6: the member's id is not its class, a colon and a name";
  const std::string reference =
      "rule 6: a parity is reference where the member is not cpu:reference, or other where it is";
  const std::string no_audit = "rule 9: a kernel graded bit-exact gave an answer with no audit";
  // Graded bit-exact, with the audit that grade asks for.
  const auto certified = [](const char* capacity) {
    // The floors of rule 8 apply only to a certified grade, so the grade is raised together with
    // the capacity. The audit goes in as well, or each of these cases would also give the rule 9
    // message.
    return [capacity](Json&, Json& result) {
      result["member"]["parity"] = "bit-exact";
      result["member"]["capacity"] = read_doc(capacity);
      result["audit"] = read_doc(R"({"checked":[{}]})");
    };
  };
  const std::vector<Case> cases = {
      {"another class", member("class", "tpu"), {"rule 6: the member's class is not cpu, gpu or fpga", id}},
      {"an id of 65 bytes", member("id", "gpu:" + std::string(61, 'a')), {id}},
      {"an id of 64 bytes", member("id", "gpu:" + std::string(60, 'a')), {}},
      {"a class and colon alone", member("id", "gpu:"), {id}},
      {"an upper-case name", member("id", "gpu:One"), {id}},
      {"another member", member("note", 1), {keys}},
      {"demoted with a reason", member("demoted", "it disagreed"), {}},
      {"demoted without one", member("demoted", true),
       {"rule 7: a demoted member states a parity other than uncertified, or why it was demoted is not a string"}},
      {"a kernel of neither", member("kernel", "k"),
       {"rule 6: the member's kernel is not one of the two",
        "rule 10: the mode is not one of the three, or not the one the kernel runs"}},
      {"a parity of none", member("parity", "exact"), {"rule 6: the member's parity is not one of the four"}},
      {"reference parity", member("parity", "reference"), {reference}},
      {"statistical settle", member("parity", "statistical"),
       {"rule 6: a parity is statistical for another kernel than the sampling kernel"}},
      {"bit-exact without audit", member("parity", "bit-exact"), {no_audit}},
      {"bit-exact with an audit",
       [](Json&, Json& result) {
         result["member"]["parity"] = "bit-exact";
         // One empty entry is enough, since rule 9 asks only that `checked` is a list with
         // something in it.
         result["audit"] = read_doc(R"({"checked":[{}]})");
       },
       {}},
      {"an audit that checked nothing",
       [](Json&, Json& result) {
         result["member"]["parity"] = "bit-exact";
         result["audit"] = read_doc(R"({"checked":[]})");
       },
       {"rule 9: an audit stands where no kernel is graded bit-exact, or checked nothing"}},
      {"cells at the floor", member("capacity", read_doc(R"({"cells":32})")), {}},
      {"cells under it when certified", certified(R"({"cells":31,"at_zero":{"cost":8}})"),
       {"rule 8: a certified member's capacity is under the floor"}},
      {"a cost under it when certified", certified(R"({"cells":32,"above_zero":{"cost":7}})"),
       {"rule 8: a certified member's capacity is under the floor"}},
      {"figures at their floors", certified(R"({"cells":32,"couplings":992,"table_entries":31,"uncertain_span":61,
          "sweeps":5000,"chains_per_call":0,"at_zero":{"field":40,"field_bound":41,"cost":8}})"), {}},
      {"an uncertified member under it", member("capacity", read_doc(R"({"cells":1})")), {}},
      {"a capacity of another name", member("capacity", read_doc(R"({"cores":100})")),
       {"rule 8: the capacity is not of its form"}},
      {"an empty capacity", member("capacity", Json::object()), {"rule 8: the capacity is not of its form"}},
      {"refusals empty", [](Json&, Json& result) { result["refusals"] = Json::array(); },
       {"rule 9: the refusals are not a list of members, each with why"}},
      {"one refusal",
       [](Json&, Json& result) { result["refusals"] = read_doc(R"([{"member":"gpu:two","why":"no"}])"); }, {}},
      {"no operation",
       [](Json&, Json& result) {
         // Without a state, lines or rows there is no operation. The member is spoiled too, to
         // show that no rule 6 message follows once rule 4 has ended the check.
         result.erase("state");
         result["member"] = 5;
       },
       {"rule 4: the answer is of no operation: it has none of lines, rows and state"}},
  };
  // The base member is uncertified, which is why a capacity of 1 cell passes here unless the case
  // raises the grade.
  expect_cases(cases, gpu_answer);

  // The reference member: with a capacity, demoted, or graded otherwise.
  const std::vector<Case> reference_cases = {
      {"with a capacity", member("capacity", read_doc(R"({"cells":1})")), {"rule 8: the reference states a capacity"}},
      {"demoted", member("demoted", "x"),
       {"rule 7: a demoted member states a parity other than uncertified, or why it was demoted is not a string"}},
      {"bit-exact", member("parity", "bit-exact"), {reference, no_audit}},
  };
  // The same helper cases run on cpu:reference, where changing the parity breaks the tie between
  // id and parity. Graded bit-exact, it lacks an audit too and gives two messages.
  expect_cases(reference_cases, [](const Json& request) { return testing::run_answer(request, 1, "+++"); });
}

TEST(LandscapeRules, TheKernelsOfASweepOrAComparison) {
  const std::string kernels = "rule 6: the member's kernels are not a list of kernels, each once, with their parities";
  const std::string compare = "rule 6: a comparison's member names other kernels than the sampling kernel";
  // With the settle kernel gone from the pairs, its row names what the member does not state.
  const std::string row = "rule 12: a row names a kernel, a parity or a mode the member does not state";
  const Json sweep_request = testing::sweep_request();
  Json twice = testing::sweep_answer();
  // Both entries now name the sampling kernel, so the list has a repeat and the sweep's settle row
  // has no kernel to match.
  twice["member"]["kernels"][0]["kernel"] = "kiv.zuverur.landscape/sample";
  EXPECT_EQ(answer_problems(sweep_request, twice), (Messages{kernels, row}));
  Json empty = testing::sweep_answer();
  // With no kernels stated neither of the two rows can match, yet rule 12 is expected once.
  empty["member"]["kernels"] = Json::array();
  EXPECT_EQ(answer_problems(sweep_request, empty), (Messages{kernels, row}));

  const Json compare_request = testing::compare_request();
  Json comparison = testing::compare_answer();
  // A list holding just the settling kernel is well formed, so the message about the list is
  // absent and only the comparison's own rule and the rows fail.
  comparison["member"]["kernels"][0]["kernel"] = "kiv.zuverur.landscape/settle";
  EXPECT_EQ(answer_problems(compare_request, comparison), (Messages{compare, row}));
  // A number is no list, so the form check and the comparison's check each report it, and no
  // stated pair is left for the rows.
  comparison["member"]["kernels"] = 7;
  EXPECT_EQ(answer_problems(compare_request, comparison), (Messages{kernels, compare, row}));
}

}  // namespace
}  // namespace kiv_zuverur::engine::landscape
