/*
 * Runs the planner's decision on small Bell-pair jobs and checks both halves of its answer: the
 * refusal text with its codes, or the statement with the chosen plan or provider. Jobs go through
 * one helper that fixes the registry and the memory, so the outcome depends only on the request
 * and on the provider quotes handed in. The decision tests go from refusals made before pricing,
 * through exact, named and automatic choices, to provider routes and the fabric. The last three
 * tests feed hand-written JSON to the small operations the decision is built on, where ties and
 * malformed values are easier to set up.
 */
#include "engine/planner/decide.hpp"

#include <gtest/gtest.h>

#include "engine/planner/planner.test.hpp"
#include "engine/catalog/registry.hpp"
#include "json.hpp"
#include "engine/planner/plan.hpp"
#include "engine/refusal.hpp"

namespace kiv_zuverur::engine::planner {
namespace {

// 16 · 2^30 = 17179869184 bytes, the number the statement must repeat as "job_bytes" under "host".
constexpr std::uint64_t k16GiB = std::uint64_t{16} << 30;
using testing::bell_counts_with;
using testing::kBellPairCounts;

// Returns the whole result instead of unwrapping it, so the same helper serves tests of refusals
// and of choices. With no quotes given the host has no providers, and only local routes can be
// listed.
Result<Choice> decided(const Json& request, std::vector<Quote> quotes = {}) {
  return decide(registry::builtins(), request, PlanningHost{std::move(quotes), k16GiB});
}

std::size_t count_outcome(const Json& routes, std::string_view outcome) {
  return static_cast<std::size_t>(std::count_if(routes.begin(), routes.end(), [&](const Json& quote) {
    return json::string_member(quote, "outcome") == outcome;
  }));
}

using testing::simulator_quote;

// Each row pins which check speaks first. The contract of 7 comes without a program, yet its shape
// is what gets refused; the unknown method is refused although its contract is sound.
TEST(Decide, RefusalsBeforeAnyRouteIsPriced) {
  const std::vector<std::pair<Json, std::string>> cases = {
      {Json::parse(R"({"contract":7})"),
       "\"contract\" is an object: exactness, max_cost, deadline_seconds, max_joules and providers, each optional "
       "[J070]"},
      {Json::object(), "internal: a job with no contract was brought to the planner"},
      {bell_counts_with(R"({"method":"nosuch","contract":{"exactness":"exact"}})"),
       "unknown method nosuch; the methods here are exact, statevector, statevector_single, stabilizer, pauli, mps, "
       "stabilizer_rank, tensor_network, cutrank, cutrank_single, density_matrix, trajectories, pulse, each listed "
       "with the qubits it holds by the methods command [J010]"},
      {bell_counts_with(R"({"provider":"ionq","contract":{"providers":"allowed"}})"),
       "this job names a provider this host has not brought [J002]"},
      // The request's own refusal comes before the missing provider.
      {Json::parse(R"({"provider":"ionq","contract":{"providers":"allowed"}})"),
       "a job needs \"qasm\": an OpenQASM 3 program [J001]"},
  };
  // The host brings a provider other than the one the rows name, so the refusal is about that name
  // and not about an empty host. Messages are compared whole: a method added to the registry
  // changes the list in the unknown-method row.
  for (const auto& [request, message] : cases) {
    const auto choice = decided(request, {simulator_quote("braket")});
    ASSERT_FALSE(choice.ok()) << request.dump();
    EXPECT_EQ(choice.error().message, message) << request.dump();
  }
}

TEST(Decide, ExactnessFromTheContractTakesTheCheapestThatMeetsIt) {
  const Choice choice = decided(bell_counts_with(R"({"contract":{"exactness":"exact"}})")).value();
  const Json& s = choice.statement;
  EXPECT_EQ(s["format"], "kiv.zuverur.planner/1");
  EXPECT_EQ(s["wanted"], "exact");
  EXPECT_EQ(s["wanted_from"], "contract");
  EXPECT_EQ(s["named"], nullptr);
  EXPECT_EQ(s["question"], "counts");
  EXPECT_EQ(json::dump(s["host"]), R"({"job_bytes":17179869184,"providers":[]})");
  const Json& routes = s["routes"];
  // Routes that meet the contract are the chosen one and those passed over, so they are counted as
  // all minus the rejected. With 10 routes of which 4 are rejected, the reason must say "the
  // cheapest of the 6 of 10 routes".
  const std::size_t met = routes.size() - count_outcome(routes, "rejected");
  EXPECT_EQ(s["why"], "the cheapest of the " + std::to_string(met) + " of " + std::to_string(routes.size()) +
                          " routes that meet the contract");
  EXPECT_EQ(count_outcome(routes, "chosen"), 1U);
  for (const Json& quote : routes) {
    // The single-precision route falls on its class, not on its price: a route below the wanted
    // exactness must not win by being cheaper.
    if (quote["route"] == "method:statevector_single") {
      EXPECT_EQ(quote["rejected"]["code"], "class");
    }
    if (quote["route"] == s["choice"]) {
      EXPECT_EQ(quote["outcome"], "chosen");
    }
  }
  // A local choice carries a plan, and the two must agree: the statement's route is the plan's
  // method behind "method:", and the plan's own reason ends with the statement's.
  ASSERT_TRUE(choice.plan.has_value());
  EXPECT_EQ("method:" + choice.plan->method, s["choice"].get<std::string>());
  EXPECT_TRUE(choice.plan->why.ends_with("; " + s["why"].get<std::string>())) << choice.plan->why;
  EXPECT_FALSE(s.contains("shadow"));
  // The keys are joined in iteration order, so this pins their order as well as their presence.
  // The order is not alphabetical, which means the JSON type has to keep insertion order.
  std::string keys;
  for (auto it = s.begin(); it != s.end(); ++it) keys += it.key() + " ";
  EXPECT_EQ(keys, "format wanted wanted_from named question auto host routes choice why stable ");
}

TEST(Decide, TheNamedRouteIsHeldToTheContractAlone) {
  const Choice choice = decided(bell_counts_with(R"({"method":"stabilizer","contract":{"providers":"never"}})")).value();
  const Json& s = choice.statement;
  EXPECT_EQ(s["named"], "method:stabilizer");
  EXPECT_EQ(s["wanted"], "exact");
  // The contract states no exactness, so the wanted class is taken from the named route itself.
  EXPECT_EQ(s["wanted_from"], "named");
  EXPECT_EQ(s["auto"], nullptr);
  EXPECT_EQ(s["choice"], "method:stabilizer");
  const std::size_t total = s["routes"].size();
  EXPECT_EQ(s["why"], "the route the job names, which meets its contract (1 of " + std::to_string(total) + " routes)");
  // Naming a route does not shorten the list: the others stay in the statement, each rejected as
  // "not_named", and still count in the total of the reason.
  for (const Json& quote : s["routes"]) {
    if (quote["route"] != "method:stabilizer") {
      EXPECT_EQ(quote["rejected"]["code"], "not_named") << quote.dump();
    }
  }
}

TEST(Decide, WithoutExactnessOrANamedMethodAutoIsKept) {
  const Choice choice = decided(bell_counts_with(R"({"contract":{"providers":"never"}})")).value();
  const Json& s = choice.statement;
  EXPECT_EQ(s["wanted_from"], "auto");
  EXPECT_EQ(s["choice"], s["auto"]);
  // The wanted class is read back from the quote of auto's own route, so auto's pick sets the
  // standard that the contract did not.
  EXPECT_EQ(s["wanted"], named_class(s["routes"], s["auto"].get<std::string>()).value());
  EXPECT_TRUE(s["why"].get<std::string>().starts_with("what auto picks, which meets the contract")) << s["why"];
}

// The host brings no provider here, and no local route has the class "measured", so every route
// ends up rejected.
TEST(Decide, NoRouteMeetingTheContractListsTheRejectionsButNotTheUnnamed) {
  const auto all = decided(bell_counts_with(R"({"contract":{"exactness":"measured"}})"));
  ASSERT_FALSE(all.ok());
  const std::string message = all.error().message;
  EXPECT_TRUE(message.starts_with("no route meets this contract — method:")) << message;
  EXPECT_TRUE(message.ends_with(" [J071]")) << message;
  // The leading "; " shows that rejections are joined into one line and that statevector is not
  // the first of them.
  EXPECT_NE(message.find("; method:statevector: "), std::string::npos) << message;

  const auto named = decided(bell_counts_with(R"({"method":"statevector","contract":{"exactness":"measured"}})"));
  ASSERT_FALSE(named.ok());
  EXPECT_TRUE(named.error().message.starts_with("no route meets this contract — method:statevector: "))
      << named.error().message;
  // Rejections are separated by semicolons, so a message without one lists a single route. The
  // routes rejected only as "not_named" are left out of it.
  EXPECT_EQ(named.error().message.find(';'), std::string::npos) << named.error().message;
}

TEST(Decide, TheRefusalOfNoRouteCarriesTheCodesOfTheRoutesThatCannot) {
  // Only the exact method is bit-exact, and it cannot take an angle that is
  // no dyadic multiple of 2π: it is listed with its own refusal, codes and
  // all, before the contract's J071.
  const auto all = decided(
      bell_counts_with(R"({"qasm":"OPENQASM 3.0; qubit[2] q; bit[2] c; rx(0.3) q[0]; cx q[0], q[1]; c = measure q;",)"
                       R"("contract":{"exactness":"bit-exact"}})"));
  ASSERT_FALSE(all.ok());
  const Error& refused = all.error();
  ASSERT_GT(refused.codes.size(), 1u) << refused.message;
  // The refusal answers with the contract's code although a route's own code stands beside it. The
  // next check ties the list to the text: reading the codes out of the message must give the same
  // ones in the same order.
  EXPECT_EQ(refused.code(), "J071");
  EXPECT_EQ(refused.codes, refusal::from_text(refused.message).codes) << refused.message;
}

TEST(Decide, ANamedProviderIsChosenWithItsShadowPlanned) {
  const Choice choice =
      decided(bell_counts_with(R"({"provider":"braket","contract":{"providers":"allowed"}})"), {simulator_quote("braket")}).value();
  EXPECT_EQ(choice.provider, "braket");
  // A provider choice names the provider and leaves the plan empty; the local run planned beside
  // it appears only as the statement's "shadow".
  EXPECT_FALSE(choice.plan.has_value());
  const Json& s = choice.statement;
  EXPECT_EQ(s["named"], "provider:braket");
  EXPECT_EQ(s["wanted"], "simulated");
  EXPECT_EQ(s["choice"], "provider:braket");
  EXPECT_EQ(json::dump(s["host"]["providers"]), R"(["braket"])");
  // Local routes are listed without a price here, since a job that names a provider cannot take
  // them.
  for (const Json& quote : s["routes"]) {
    if (quote["kind"] == "local") {
      EXPECT_EQ(quote["price"], nullptr);
      EXPECT_EQ(quote["rejected"]["code"], "not_named");
    }
  }
  ASSERT_TRUE(s.contains("shadow"));
  // The strongest class that plans the shadow request runs it.
  EXPECT_EQ(s["shadow"]["route"], "method:exact") << s["shadow"].dump();
  // Without a deadline the shadow has its whole default budget.
  EXPECT_EQ(s["shadow"]["budget_seconds"], 300.0);
}

TEST(Decide, AProviderThatCannotTakeTheJobIsRejectedWithItsReason) {
  Quote busy = simulator_quote("braket");
  // The text in `cannot` must reach the refusal word for word, with the route before it and the
  // contract's code after it.
  busy.cannot = "the device is in maintenance";
  const auto choice = decided(bell_counts_with(R"({"provider":"braket","contract":{"providers":"allowed"}})"), {busy});
  ASSERT_FALSE(choice.ok());
  EXPECT_EQ(choice.error().message,
            "no route meets this contract — provider:braket: the device is in maintenance [J071]");
}

TEST(Decide, AJobOnOneRoutePassesOnThePlainPlanningsRefusal) {
  // A method that reads its own program has the one route the plain
  // planning gives, and its refusal is the planner's.
  const Json pulse = Json::parse(R"({"method":"pulse","program":{}})");
  // The contract goes into a copy, so both plannings see the same faulty program and the same
  // memory, and their refusals can be compared directly.
  Json under_contract = pulse;
  under_contract["contract"] = Json{{"exactness", "bounded"}};
  const auto plain = catalog::plan_plain_bounded(registry::builtins(), pulse, k16GiB);
  ASSERT_FALSE(plain.ok());
  EXPECT_EQ(decided(under_contract).error().message, plain.error().message);
}

TEST(Decide, TheChosenLocalPlanIsAskedOfTheFabric) {
  // Auto takes the statevector route for a fabric member, and the fabric,
  // which has no such member in this build, refuses the chosen plan.
  const auto placed = decided(bell_counts_with(R"({"fabric":"gpu","contract":{}})"));
  // The refusal carries the fabric's code and not J071: a route had met the empty contract before
  // the fabric was asked.
  ASSERT_FALSE(placed.ok());
  EXPECT_TRUE(placed.error().message.starts_with("fabric: no member gpu here")) << placed.error().message;
  EXPECT_TRUE(placed.error().message.ends_with("[J013]")) << placed.error().message;
}

// The rows fix the precedence. Noise wins over observables, but a null noise counts as none;
// amplitudes win over observables; zero shots with nothing else asks for amplitudes. A fractional
// shot count such as 1.5 does not make it a counts job, and a request that is not an object falls
// back to counts.
TEST(QuestionOf, WhatAJobAsksFor) {
  const std::vector<std::pair<const char*, std::string_view>> cases = {
      {"[]", "counts"},
      {R"({"shots":10})", "counts"},
      {R"({"shots":0,"observables":["ZZ"]})", "expectations"},
      {R"({"shots":0,"observables":["ZZ"],"noise":{}})", "noise"},
      {R"({"observables":["ZZ"]})", "expectations"},
      {R"({"observables":["ZZ"],"amplitudes":["00"]})", "amplitudes"},
      {R"({"shots":0})", "amplitudes"},
      {R"({"shots":1.5,"amplitudes":["00"]})", "amplitudes"},
      {R"({})", "counts"},
      {R"({"shots":10,"noise":null})", "counts"},
  };
  for (const auto& [request, question] : cases) EXPECT_EQ(question_of(Json::parse(request)), question) << request;
}

TEST(AutoOf, LeastRankAmongPricedLocalRoutesTheEarlierOnTies) {
  const Json quotes = Json::parse(R"([
      {"route":"method:a","kind":"local","auto_rank":30,"price":{}},
      {"route":"method:b","kind":"local","auto_rank":20,"price":null},
      {"route":"method:c","kind":"local","auto_rank":20,"price":{}},
      {"route":"method:d","kind":"local","auto_rank":20,"price":{}},
      {"route":"provider:p","kind":"provider","auto_rank":1,"price":{}},
      {"route":"method:statevector","kind":"local","auto_rank":null,"price":{}}])");
  // Route b has rank 20 but no price, the provider's rank 1 is not local, and statevector has no
  // rank. That leaves a at 30 and c and d at 20, and c stands earlier.
  EXPECT_EQ(auto_of(quotes, Json::object(), std::nullopt), "method:c");
  EXPECT_EQ(auto_of(quotes, Json::object(), "method:a"), std::nullopt);
  EXPECT_EQ(auto_of(quotes, Json{{"fabric", "cpu"}}, std::nullopt), "method:c");
  // For a fabric member the statevector route is taken despite its null rank, while "cpu" above
  // still goes by rank. The route must be among the quotes, so an empty list gives none.
  EXPECT_EQ(auto_of(quotes, Json{{"fabric", "gpu"}}, std::nullopt), "method:statevector");
  EXPECT_EQ(auto_of(Json::array(), Json{{"fabric", "gpu"}}, std::nullopt), std::nullopt);
}

// Provider p is quoted twice with contradicting values, so an answer taken from the later quote
// would show up as "measured" and as no stated seconds.
TEST(NamedClassAndProviderSeconds, TheFirstQuoteOfTheRouteAnswers) {
  const Json quotes = Json::parse(R"([
      {"route":"provider:p","class":"simulated","price":{"time":{"seconds":3}}},
      {"route":"provider:p","class":"measured","price":{"time":{"seconds":null}}},
      {"route":"provider:q","class":7,"price":{"time":{"seconds":null,"why":"not stated"}}}])");
  EXPECT_EQ(named_class(quotes, "provider:p"), "simulated");
  EXPECT_EQ(named_class(quotes, "provider:q"), std::nullopt);
  EXPECT_EQ(named_class(quotes, "provider:r"), std::nullopt);
  EXPECT_TRUE(provider_seconds(quotes, "provider:p"));
  EXPECT_FALSE(provider_seconds(quotes, "provider:q"));
  EXPECT_FALSE(provider_seconds(Json::object(), "provider:p"));
}

}  // namespace
}  // namespace kiv_zuverur::engine::planner
