#include "engine/planner/statement.hpp"

#include <gtest/gtest.h>

#include "json.hpp"

namespace kiv_zuverur::engine::planner {
namespace {

Quote quote_of(std::string name) {
  Quote quote;
  quote.time_stated = true;
  quote.seconds = 90.0;
  quote.name = std::move(name);
  quote.device = "sv1";
  quote.provenance = "simulator:sv1";
  quote.leaves_out = {"queue time"};
  quote.money = Json::parse(R"({"amount":"0.075","currency":"USD","unit":"task"})");
  quote.program = Json::parse(R"({"format":"openqasm3"})");
  return quote;
}

Contract read_contract(const char* text) {
  Json request = Json::object();
  request["contract"] = Json::parse(text);
  return Contract::read(request)->value();
}

TEST(ProviderRoute, MembersInTheirOrder) {
  const Json route = provider_route(quote_of("braket"), "estimate");
  EXPECT_EQ(json::dump(route),
            R"({"route":"provider:braket","kind":"provider","provider":"braket","class":"simulated",)"
            R"("host_dependent":true,"price":{"money":{"amount":"0.075","currency":"USD","unit":"task"},)"
            R"("time":{"seconds":90.0,"basis":"provider"},"memory_bytes":null,"work":null,)"
            R"("energy":{"joules":null,"why":"no provider states a job's energy before it runs"},)"
            R"("leaves_out":["queue time"],"program":{"format":"openqasm3"}},"device":"sv1",)"
            R"("provenance":"simulator:sv1"})");

  Quote approximate = quote_of("q");
  approximate.approximate = true;
  const Json approximate_route = provider_route(approximate, "measured");
  EXPECT_EQ(approximate_route["class"], "measured");
  EXPECT_EQ(approximate_route["approximate"], true);
  EXPECT_EQ(provider_route(quote_of("q"), std::nullopt)["class"], "unknown");
  EXPECT_FALSE(provider_route(quote_of("q"), "measured").contains("approximate"));
}

TEST(ProviderRoute, OneThatCannotTakeTheJob) {
  Quote cannot = quote_of("ionq");
  cannot.cannot = "the device is offline";
  const Json route = provider_route(cannot, "measured");
  EXPECT_EQ(json::dump(route),
            R"({"route":"provider:ionq","kind":"provider","provider":"ionq","class":"unknown",)"
            R"("host_dependent":true,"price":null})");

  // The gate rejects it as "cannot" with the recorded reason, before its class.
  GateContext context;
  context.wanted = "exact";
  Json gated = route;
  set_outcome(gated, reject(gated, context, *cannot.cannot));
  EXPECT_EQ(gated["outcome"], "rejected");
  EXPECT_EQ(json::dump(gated["rejected"]), R"({"code":"cannot","why":"the device is offline"})");
  // A verdict written again keeps its place and drops a stale rejection.
  set_outcome(gated, std::nullopt);
  EXPECT_EQ(json::dump(gated), R"({"route":"provider:ionq","kind":"provider","provider":"ionq","class":"unknown",)"
                               R"("host_dependent":true,"price":null,"outcome":"met"})");
}

TEST(ProviderPrice, AmountsPastSixtyFourCharacters) {
  const auto money_with = [](const std::string& amount) {
    Json money = Json::object();
    money["amount"] = amount;
    money["currency"] = "USD";
    return provider_money(money);
  };
  EXPECT_EQ(json::dump(money_with(std::string(65, '1'))),
            R"({"free":false,"unknown":"the provider's estimate states an amount of 65 characters, past the 64 an )"
            R"(amount may have"})");
  EXPECT_EQ(money_with(std::string(64, '1'))["amount"], std::string(64, '1'));
  // Characters, not bytes: 64 two-byte letters are 64 characters.
  std::string accented;
  for (int i = 0; i < 64; ++i) accented += "\xc3\xa9";
  EXPECT_EQ(money_with(accented)["amount"], accented);
  EXPECT_EQ(money_with(accented + "\xc3\xa9")["unknown"],
            "the provider's estimate states an amount of 65 characters, past the 64 an amount may have");
  // What is not an amount text is copied unchanged.
  EXPECT_EQ(provider_money(Json::parse(R"({"free":true})")), Json::parse(R"({"free":true})"));
  EXPECT_EQ(provider_money(Json::parse(R"({"amount":5})")), Json::parse(R"({"amount":5})"));
  EXPECT_TRUE(provider_money(Json()).is_null());
}

TEST(ProviderPrice, StatedTimes) {
  const auto time_of = [](bool stated, double seconds) {
    Quote quote = quote_of("p");
    quote.time_stated = stated;
    quote.seconds = seconds;
    return json::dump(provider_time(quote));
  };
  EXPECT_EQ(time_of(true, 2e12),
            R"({"seconds":null,"why":"the provider's estimate states 2000000000000 s, past the 1000000000000 s a )"
            R"(price may state"})");
  EXPECT_EQ(time_of(true, 1e12), R"({"seconds":1000000000000.0,"basis":"provider"})");
  EXPECT_EQ(time_of(true, 0.0), R"({"seconds":0.0,"basis":"provider"})");
  EXPECT_EQ(time_of(true, -0.5),
            R"({"seconds":null,"why":"the provider's estimate states -0.5 s, past the 1000000000000 s a price may )"
            R"(state"})");
  EXPECT_EQ(time_of(false, 5.0), R"({"seconds":null,"why":"the provider's estimate states no time"})");
  EXPECT_EQ(json::dump(provider_time([] {
              Quote q = quote_of("p");
              q.seconds = std::numeric_limits<double>::quiet_NaN();
              return q;
            }())["seconds"]),
            "null");
}

TEST(Host, ByteCountsAndProviders) {
  constexpr std::uint64_t two53 = std::uint64_t{1} << 53;
  EXPECT_TRUE(count_json(two53 - 1).is_number_unsigned());
  EXPECT_TRUE(count_json(two53).is_number_float());
  EXPECT_EQ(count_json(two53).get<double>(), 9007199254740992.0);
  EXPECT_EQ(json::dump(host_of(1024, {quote_of("a"), quote_of("b")})), R"({"job_bytes":1024,"providers":["a","b"]})");
  EXPECT_EQ(json::dump(host_of(0, {})), R"({"job_bytes":0,"providers":[]})");
}

RunUse elapsed(std::uint64_t ms) {
  RunUse use;
  use.elapsed_ms = ms;
  return use;
}

RunUse used(std::optional<double> stopped_joules, std::optional<double> joules) {
  RunUse use;
  use.stopped_joules = stopped_joules;
  use.joules = joules;
  return use;
}

RunUse charged(const char* amount, const char* currency) {
  RunUse use;
  use.charged = Json{{"amount", amount}, {"currency", currency}};
  return use;
}

TEST(Kept, EachLimitTheContractGives) {
  const auto kept = [](const char* contract, const RunUse& use) { return json::dump(kept_of(read_contract(contract), use)); };
  EXPECT_EQ(kept(R"({"exactness":"exact","providers":"never"})", RunUse{}), "{}");
  EXPECT_EQ(kept("{}", RunUse{}), "{}");

  const char* deadline = R"({"deadline_seconds":0.5})";
  EXPECT_EQ(kept(deadline, elapsed(500)),
            R"({"deadline":{"seconds":0.5,"elapsed_ms":500,"kept":true}})");
  EXPECT_EQ(kept(deadline, elapsed(501)),
            R"({"deadline":{"seconds":0.5,"elapsed_ms":501,"kept":false}})");
  EXPECT_EQ(kept(deadline, RunUse{}), R"({"deadline":{"seconds":0.5,"elapsed_ms":null,"kept":null}})");

  const char* joules = R"({"max_joules":2.5})";
  EXPECT_EQ(kept(joules, used(std::nullopt, 2.5)), R"({"energy":{"max_joules":2.5,"joules":2.5,"kept":true}})");
  EXPECT_EQ(kept(joules, used(std::nullopt, 2.75)), R"({"energy":{"max_joules":2.5,"joules":2.75,"kept":false}})");
  // A run stopped at the ceiling did not keep it, even below it.
  EXPECT_EQ(kept(joules, used(1.0, 1.0)),
            R"({"energy":{"max_joules":2.5,"joules":1.0,"kept":false}})");
  EXPECT_EQ(kept(joules, RunUse{}), R"({"energy":{"max_joules":2.5,"joules":null,"kept":null}})");

  const char* cost = R"({"max_cost":{"amount":"0.5","currency":"USD"}})";
  EXPECT_EQ(kept(cost, charged("0.50", "USD")),
            R"({"cost":{"max_cost":{"amount":"0.5","currency":"USD"},"charged":{"amount":"0.50","currency":"USD"},)"
            R"("kept":true}})");
  EXPECT_EQ(kept_of(read_contract(cost), charged("0.51", "USD"))["cost"]["kept"], false);
  EXPECT_TRUE(kept_of(read_contract(cost), charged("0.50", "EUR"))["cost"]["kept"].is_null());
  EXPECT_TRUE(kept_of(read_contract(cost), charged("half", "USD"))["cost"]["kept"].is_null());
  RunUse free_run;
  free_run.free = true;
  EXPECT_EQ(kept(cost, free_run),
            R"({"cost":{"max_cost":{"amount":"0.5","currency":"USD"},"charged":null,"kept":true}})");
  EXPECT_TRUE(kept_of(read_contract(cost), RunUse{})["cost"]["kept"].is_null());

  EXPECT_EQ(kept(R"({"max_cost":{"amount":"1","currency":"USD"},"max_joules":1,"deadline_seconds":1})", RunUse{}),
            R"({"deadline":{"seconds":1.0,"elapsed_ms":null,"kept":null},)"
            R"("energy":{"max_joules":1.0,"joules":null,"kept":null},)"
            R"("cost":{"max_cost":{"amount":"1","currency":"USD"},"charged":null,"kept":null}})");
}

}  // namespace
}  // namespace kiv_zuverur::engine::planner
