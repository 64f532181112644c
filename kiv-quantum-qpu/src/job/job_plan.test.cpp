/*
 * Runs `plan_with` and `Plan::quote` against a scripted provider, with no real device or network
 * behind it. `Fixture` wires a provider, a target and a sampler together, and `bell` builds the
 * request that most tests vary by a few members. The tests then compare exact messages, key order
 * and JSON text, so a change of wording in the planning code shows up here. The quote test plans
 * once and then edits the resulting `Plan` in place, which makes its steps depend on the ones
 * before them.
 */
#include "job_plan.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "base/scripted_provider.test.hpp"
#include "engine/targets/importer.hpp"
#include "hash.hpp"
#include "json.hpp"
#include "engine/planner/plan.hpp"

namespace kiv_zuverur_qpu::job {
namespace {

using kiv_zuverur::zuverur_fabric::Silicon;
using kiv_zuverur::zuverur_fabric::Simulator;

// Two qubits and one entangling gate, which is why the tests expect a "two_qubit_gates" count of
// 1.
constexpr const char* kBell = "OPENQASM 3.0; qubit[2] q; bit[2] c; h q[0]; cx q[0], q[1]; c = measure q;";
// Registered as the target's secret by `Fixture`, so a test can put it in a provider's error and
// see it come out as "…".
constexpr const char* kCredential = "sk-live-0123456789abcdef";

// A provider whose estimate a test scripts, beside what the scripted
// provider answers.
class PricedProvider : public testing::ScriptedProvider {
 public:
  // Starts as a successful answer holding no estimate, which leaves the price to the billing. A
  // test can assign an estimate or an error instead.
  QpuResult<std::optional<Estimate>> estimate_answer = std::optional<Estimate>{};
  // Gives the same answer for any program and shot count, and leaves `calls` untouched.
  QpuResult<std::optional<Estimate>> estimate(const NativeProgram&, std::uint64_t) override { return estimate_answer; }
};

// Joins each qubit to the next: 3 gives (0,1) and (1,2), while 0 or 1 gives no pairs. Writing the
// bound as `q + 1 < n` avoids `n - 1`, which would be negative for 0.
Coupling line(std::uint16_t n) {
  std::vector<std::pair<std::uint16_t, std::uint16_t>> pairs;
  for (std::uint16_t q = 0; q + 1 < n; ++q) pairs.emplace_back(q, q + 1);
  return Coupling::create(n, pairs).value();
}

// A line of qubits in the rz, sx, x, cz family, described without errors
// unless `calibrated`.
Json describe(std::uint16_t n, bool calibrated) {
  Json pairs = Json::array();
  for (std::uint16_t q = 0; q + 1 < n; ++q) pairs.push_back({q, q + 1});
  Json document = {{"protocol", "kiv.zuverur.provider/1"},
                   {"qubits", n},
                   {"native_gates", {"rz", "sx", "x", "cz", "measure"}},
                   {"connectivity", pairs}};
  // The calibration names qubits 0 to 2 and both edges of a three-qubit line, so it fits n = 3.
  // Its errors are above 0, which is what sends planning down the placement path.
  if (calibrated) {
    document["calibration"] = Json::parse(R"({"id": "cal-1",
      "qubits": [{"qubit": 0, "t1_us": 100, "readout_error": 0.02}, {"qubit": 1, "t1_us": 90, "readout_error": 0.01},
                 {"qubit": 2, "t1_us": 80, "readout_error": 0.03}],
      "edges": [{"qubits": [0, 1], "error": 0.02}, {"qubits": [1, 2], "error": 0.005}]})");
  }
  return document;
}

// `target` owns the provider, while `scripted` and `sampler` refer to it. Members are destroyed in
// reverse order, so the sampler goes before the provider it uses.
struct Fixture {
  Fixture(std::uint16_t qubits, Json description, Billing billing = Billing{Billing::Free{}}) {
    auto provider = std::make_unique<PricedProvider>();
    // The raw pointer is taken before ownership moves into `target`; afterwards `provider` is
    // empty.
    scripted = provider.get();
    scripted->devices.push(Device{Simulator{"lab"}, "Lab Chip", line(qubits), 0});
    Details details;
    details.protocol = "kiv.zuverur.provider/1";
    details.billing = std::move(billing);
    details.device = std::move(description);
    scripted->details_answers.push(details);
    target.name = "b";
    target.kind = registry::Kind{registry::Kind::Value::Http};
    target.provider = std::move(provider);
    target.secrets = {Secret{kCredential}};
    target.description = R"({"kind":"http"})";
    // The device has to be scripted before this call, which reads it. The log is cleared next, so
    // `calls` shows what planning itself asked for.
    sampler = QpuSampler::create(*target.provider).value();
    scripted->calls.clear();
  }
  kiv_zuverur::Result<Plan, JobError> plan(const Json& request) const { return plan_with(target, sampler, request); }

  Target target;
  PricedProvider* scripted = nullptr;
  QpuSampler sampler;
};

// Members given here are merged over the defaults: {"shots": 0} replaces the 100, and {"provider":
// "a"} adds a name. The text must be a JSON object.
Json bell(const char* members = "{}") {
  Json request = Json{{"qasm", kBell}, {"shots", 100}};
  request.update(Json::parse(members));
  return request;
}

TEST(PlanWith, AnotherProvidersJobIsRefusedBeforeAskingAnything) {
  Fixture fixture(3, describe(3, false));
  const auto refused = fixture.plan(bell(R"({"provider": "a"})"));
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error().message(), "the job names the provider \"a\", and this is \"b\"");
  // An empty log shows that the name was compared before the provider's details were requested.
  EXPECT_TRUE(fixture.scripted->calls.empty());
  // The same fixture serves for a request that fails to read, which also ends before the provider
  // is used.
  const auto unread = fixture.plan(bell(R"({"shots": 0})"));
  EXPECT_EQ(unread.error().message(), "a provider job asks for counts: give at least one shot");
}

TEST(PlanWith, AnUnnamedJobIsPlannedForTheTargetInTheCompilersOwnLayout) {
  Fixture fixture(3, describe(3, false));
  const auto plan = fixture.plan(bell());
  ASSERT_TRUE(plan.ok()) << plan.error().message();
  // The request names no provider, so this value was filled in from the target.
  EXPECT_EQ(plan->request.provider, "b");
  EXPECT_EQ(fixture.scripted->calls, std::vector<std::string>{"details"});
  std::string keys;
  // Collects the keys in iteration order, so the check covers their order as well as their
  // presence.
  for (auto it = plan->json.begin(); it != plan->json.end(); ++it) keys += it.key() + " ";
  EXPECT_EQ(keys, "dry_run provider calibration billing plan estimate free confirm ");
  const Json& block = plan->json.at("plan");
  EXPECT_EQ(kiv_zuverur::json::dump(block.at("placement")),
            R"({"chosen":"the compiler's own layout, the fewest swaps: the description states no errors"})");
  const Json& compiled = block.at("compile");
  // Hashes the text found in the block itself, which proves that the digest and the text belong
  // together without fixing either in the test.
  EXPECT_EQ(compiled.at("program"), hex(kiv_zuverur::hash::blake3(compiled.at("qasm3").get<std::string>())));
  EXPECT_EQ(compiled.at("basis"), "rzsxxcz");
  EXPECT_EQ(compiled.at("two_qubit_gates"), 1);
  EXPECT_FALSE(compiled.contains("qubit_names"));
  // The program's width, not the device's, which is 3 here.
  EXPECT_EQ(block.at("qubits"), 2);
  EXPECT_EQ(block.at("shots"), 100);
  EXPECT_TRUE(plan->free);
  EXPECT_EQ(plan->json.at("confirm"), "free: it runs without a confirmation");
  EXPECT_FALSE(plan->planner.has_value());
  EXPECT_EQ(plan->description, R"({"kind":"http"})");
}

TEST(PlanWith, TheDescriptionPlacesTheProgramWhenItCan) {
  Fixture placed(3, describe(3, true));
  const auto plan = placed.plan(bell());
  ASSERT_TRUE(plan.ok()) << plan.error().message();
  const Json& placement = plan->json.at("plan").at("placement");
  // Imports the same description separately, so the expected hash does not come from the plan
  // being tested.
  const auto target_hash = kiv_zuverur::engine::targets::importer::import(describe(3, true), "provider-describe")->hash();
  // Steps back from the end because the two target members are appended after whatever the
  // placement itself wrote. 64 characters are 32 bytes in hex.
  auto last = placement.end();
  EXPECT_EQ((--last).key(), "target_is");
  EXPECT_EQ((--last).key(), "target");
  EXPECT_EQ(placement.at("target"), target_hash);
  EXPECT_EQ(placement.at("target").get<std::string>().size(), 64u);

  // Zero qubits makes the import fail, while the fixture's device remains a working line of three.
  // The job can therefore still be planned, and the expected reason borrows the importer's own
  // message.
  const Json unreadable = Json{{"qubits", 0}};
  const auto why = kiv_zuverur::engine::targets::importer::import(unreadable, "provider-describe");
  ASSERT_FALSE(why.ok());
  Fixture unread(3, unreadable);
  const auto fallback = unread.plan(bell());
  ASSERT_TRUE(fallback.ok()) << fallback.error().message();
  EXPECT_EQ(fallback->json.at("plan").at("placement").at("chosen"),
            "the compiler's own layout, the fewest swaps: the description does not read as a device target (" +
                why.error().message + ")");
}

TEST(PlanWith, AProgramTooWideToCheckIsNotPlanned) {
  // One qubit beyond the 26 that the simulator accepts. Each qubit gets an x gate so that the
  // program touches all 27; the limit in the message is on touched qubits. The description states
  // no errors, so the refusal comes through `compile_for`.
  Fixture fixture(27, describe(27, false));
  std::string qasm = "OPENQASM 3.0; qubit[27] q; bit[27] c; ";
  for (int q = 0; q < 27; ++q) qasm += "x q[" + std::to_string(q) + "]; ";
  qasm += "c = measure q;";
  const auto refused = fixture.plan(Json{{"qasm", qasm}});
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error().message(), "compiling for the device: the program touches 27 qubits; at most 26 are simulated");
}

TEST(PlanWith, ThePriceAndWhatTheProviderSaidWithoutItsSecrets) {
  Fixture fixture(3, describe(3, false));
  Estimate estimate;
  estimate.amount = "1.20";
  estimate.currency = "USD";
  estimate.unit = "shot";
  estimate.at_least = true;
  // The fixture's billing is free, yet the plan is not: a stated estimate takes precedence.
  fixture.scripted->estimate_answer = std::optional<Estimate>{estimate};
  const auto priced = fixture.plan(bell());
  ASSERT_TRUE(priced.ok());
  EXPECT_FALSE(priced->free);
  EXPECT_EQ(priced->json.at("confirm"),
            "not free: the provider estimates at least 1.20 USD, billed by the shot; it runs only when you confirm it "
            "(--yes on the command line, confirm_cost: true for an agent, the dialog in the desktop app)");
  EXPECT_EQ(kiv_zuverur::json::dump(priced->quote("b").money),
            R"({"free":false,"amount":"1.20","currency":"USD","unit":"shot","at_least":true})");

  // A failing estimate leaves the plan usable but with an unknown price, and the credential in the
  // error text must not reach either the JSON or the quote.
  fixture.scripted->estimate_answer = QpuError{QpuError::HttpStatus{401, std::string("bad key ") + kCredential}};
  const auto failed = fixture.plan(bell());
  ASSERT_TRUE(failed.ok());
  EXPECT_FALSE(failed->free);
  EXPECT_EQ(failed->cost, "not free: its cost is unknown");
  EXPECT_EQ(failed->json.at("estimate").at("unknown"), "the provider's estimate failed: HTTP 401: bad key …");
  const auto quote = failed->quote("b");
  EXPECT_EQ(quote.money.at("unknown"), "the provider's estimate failed: HTTP 401: bad key …");
  // The full list: with no time, no amount, no execution block and no cancelling, nothing is taken
  // off it.
  EXPECT_EQ(quote.leaves_out,
            (std::vector<std::string>{"time", "amount", "energy", "mitigation", "decoder", "cancel", "charged"}));
}

TEST(PlanQuote, MoneyTimeAndWhatTheRouteCannotWatch) {
  Fixture fixture(3, describe(3, false));
  Plan plan = fixture.plan(bell()).value();
  // Changes the shared `plan` and leaves it changed, so the sections after the money checks set
  // the estimate and billing again before they rely on them.
  const auto money = [&](Estimated estimated, Billing billing) {
    plan.estimate = std::move(estimated);
    plan.details.billing = std::move(billing);
    return kiv_zuverur::json::dump(plan.quote("b").money);
  };
  // Deliberately both free and priced, to show that the free flag hides the amount.
  Estimate stated_free;
  stated_free.free = true;
  stated_free.amount = "3.00";
  stated_free.currency = "USD";
  const Billing free{Billing::Free{}};
  EXPECT_EQ(money(Estimated{Estimated::None{}}, free), R"({"free":true})");
  EXPECT_EQ(money(Estimated{stated_free}, Billing{Billing::NoPrice{}}), R"({"free":true})");
  // A default estimate is neither free nor priced. It still counts as an estimate, so the free
  // billing beside it is not consulted.
  EXPECT_EQ(money(Estimated{Estimate{}}, free), R"({"free":false,"unknown":"the provider's estimate states no amount"})");
  EXPECT_EQ(money(Estimated{Estimated::None{}}, Billing{Billing::NoPrice{}}),
            R"({"free":false,"unknown":"the provider states that it sets no price, and gives no estimate"})");
  EXPECT_EQ(money(Estimated{Estimated::None{}}, Billing{Billing::PerUnit{"shot", "0.01", "USD"}}),
            R"({"free":false,"unknown":"the provider gives no estimate; it bills 0.01 USD a shot"})");

  plan.estimate = Estimated{Estimated::None{}};
  plan.details.billing = free;
  plan.execution = Json{{"mitigation", "off"}};
  plan.can_cancel = true;
  const auto quote = plan.quote("b");
  // Free money removes amount and charged, the "off" setting removes mitigation, and `can_cancel`
  // removes cancel. Time stays because no seconds were given.
  EXPECT_EQ(quote.leaves_out, (std::vector<std::string>{"time", "energy", "decoder"}));
  EXPECT_EQ(quote.provenance, "simulator:lab");
  EXPECT_EQ(quote.device, "Lab Chip");
  EXPECT_EQ(quote.program.at("shots"), 100);
  EXPECT_EQ(quote.program.at("two_qubit_gates"), 1);
  EXPECT_FALSE(quote.time_stated);

  Estimate endless = stated_free;
  // Infinity is a present value, so it must be reported as a stated time and passed on unchanged.
  endless.seconds = std::numeric_limits<double>::infinity();
  plan.estimate = Estimated{endless};
  EXPECT_TRUE(plan.quote("b").time_stated);
  EXPECT_TRUE(std::isinf(plan.quote("b").seconds));

  // Removes the block the counts are read from. The shots survive because they come from the
  // request.
  plan.json["plan"].erase("compile");
  EXPECT_EQ(kiv_zuverur::json::dump(plan.quote("b").program),
            R"({"shots":100,"native_gates":null,"two_qubit_gates":null,"swaps":null})");

  // Three steps: the boolean on a simulator counts, silicon overrides it, and back on a simulator
  // the string "true" is not accepted in place of the boolean.
  plan.details.device["approximate"] = true;
  EXPECT_TRUE(plan.quote("b").approximate);
  plan.device.provenance = Silicon{};
  EXPECT_FALSE(plan.quote("b").approximate);
  plan.device.provenance = Simulator{"lab"};
  plan.details.device["approximate"] = "true";
  EXPECT_FALSE(plan.quote("b").approximate);
}

TEST(PlanWith, AContractMetMoreCheaplyHereSendsNothing) {
  Fixture fixture(3, describe(3, false));
  const auto refused = fixture.plan(bell(R"({"contract": {"exactness": "exact"}})"));
  ASSERT_FALSE(refused.ok());
  const std::string message = refused.error().message();
  // Compares just the start and the end of the message, leaving the planner free to pick which
  // local method wins.
  EXPECT_TRUE(message.starts_with("this job's contract is met here by method:")) << message;
  EXPECT_TRUE(message.ends_with(", not by b: the planner chose the cheaper route, and nothing was sent")) << message;
  // The counterpart: with a null contract the same job is planned for the provider, and no local
  // route is considered.
  const auto plain = fixture.plan(bell(R"({"contract": null})"));
  ASSERT_TRUE(plain.ok());
  EXPECT_FALSE(plain->json.contains("planner"));
}

}  // namespace
}  // namespace kiv_zuverur_qpu::job
