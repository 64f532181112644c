/*
 * Changes one member of a well-formed statement at a time and checks whether planner_form still
 * accepts it, so that each rule of the shape is tried on its own. The base statement holds one
 * local and one provider route, because the two kinds follow different rules for money, memory,
 * work and rank. A second test calls price_form directly, to show that the length of an amount is
 * counted in characters and not in bytes.
 */
#include "engine/planner/form.hpp"

#include <gtest/gtest.h>

#include "engine/planner/planner.test.hpp"

#include <string>

namespace kiv_zuverur::engine::planner {
namespace {

// A statement of the planner's shape: a chosen local route and a rejected
// provider route whose cost is not known.
const char* kStatement = R"({
  "format": "kiv.zuverur.planner/1", "wanted": "exact", "wanted_from": "contract", "named": null,
  "question": "counts", "auto": "method:exact", "host": {"job_bytes": 1024, "providers": ["braket"]},
  "routes": [
    {"route": "method:exact", "kind": "local", "method": "exact", "class": "bit-exact", "host_dependent": false,
     "auto_rank": 20, "outcome": "chosen",
     "price": {"money": {"free": true}, "time": {"seconds": 0.5}, "memory_bytes": 10, "work": 5,
               "energy": {"unwatched": "no meter"}, "leaves_out": []}},
    {"route": "provider:braket", "kind": "provider", "class": "simulated", "host_dependent": true,
     "outcome": "rejected", "rejected": {"code": "providers", "why": "not allowed"},
     "price": {"money": {"free": false, "unknown": "the provider states no cost"}, "time": {"seconds": null},
               "memory_bytes": null, "work": null, "energy": {}, "leaves_out": ["decoder"]}}],
  "choice": "method:exact", "why": "the cheapest", "stable": {}, "kept": {}})";

// The base text is parsed afresh for each call, so changes never add up from one case to the next.
// The pointer is a JSON pointer and the value is JSON text, which is why a string value carries
// its own quotes.
Json statement_changed(const std::string& pointer, const std::string& value) {
  return testing::with_changed(Json::parse(kStatement), pointer, value);
}

TEST(PlannerForm, TheStatementsOwnMembers) {
  // The unchanged statement has to pass first; otherwise a refusal below could come from the base
  // and not from the change.
  EXPECT_TRUE(planner_form(Json::parse(kStatement)));
  struct Case {
    std::string pointer, value;
    bool holds;
  };
  const std::string local_price = "/routes/0/price";
  const std::string provider_price = "/routes/1/price";
  // Limits are tried from both sides: 1000000000000 seconds hold and one more does not, and an
  // amount of 64 characters holds where 65 fail. The amounts are added beside the provider's
  // "unknown" text, which already states the cost, so only their length decides.
  const Case cases[] = {
      {"/wanted_from", "", false},
      {"/wanted_from", "null", false},  // while "wanted" is a text
      {"/format", R"("kiv.zuverur.planner/2")", false},
      {"/question", R"("Counts")", false},
      {"/named", R"("method:nothing")", false},
      {"/auto", "", true},
      {"/host/job_bytes", "-1", false},
      {"/host/job_bytes", "1024.0", true},
      {"/host/providers", "[1]", false},
      {"/routes", "[]", false},
      {"/routes/1/route", R"("method:exact")", false},  // two routes with one text
      {"/routes/1/route", "7", false},
      {"/choice", R"("method:other")", false},
      {"/stable", "null", false},
      {"/kept", "", false},
      // The routes.
      {"/routes/0/route", R"("method:")", false},
      {"/routes/0/kind", R"("provider")", false},
      {"/routes/0/rejected", "null", false},  // a route that was not rejected carries no rejection
      {"/routes/1/rejected/why", "", false},
      {"/routes/1/outcome", R"("skipped")", false},
      {"/routes/0/price", "null", true},
      {"/routes/0/price", "", false},
      {"/routes/0/auto_rank", "", false},
      {"/routes/0/auto_rank", "null", true},
      {"/routes/1/auto_rank", R"("any")", true},  // a provider's rank is not looked at
      {"/routes/0/host_dependent", "0", false},
      {"/routes/0/class", "null", false},
      // The prices.
      {local_price + "/money/free", "false", false},
      {local_price + "/work", "2.5", false},
      {local_price + "/time/seconds", "1000000000000", true},
      {local_price + "/time/seconds", "1000000000001", false},
      {local_price + "/time/seconds", "-1", false},
      {local_price + "/energy/watch", R"("meter")", false},  // beside "unwatched"
      {local_price + "/energy/joules", R"("2")", false},
      {local_price + "/leaves_out", R"(["deadline"])", false},
      {local_price + "/money/at_least", "false", false},
      {provider_price + "/memory_bytes", "0", false},
      {provider_price + "/work", "", false},
      {provider_price + "/money/unknown", "", false},
      {provider_price + "/money", R"({"free": false, "amount": "0.5", "currency": "USD", "at_least": true})", true},
      {provider_price + "/money/amount", "\"" + std::string(64, '1') + "\"", true},
      {provider_price + "/money/amount", "\"" + std::string(65, '1') + "\"", false},
  };
  for (const Case& c : cases) {
    // The message names the pointer and the value, since all cases share this one line.
    EXPECT_EQ(planner_form(statement_changed(c.pointer, c.value)), c.holds) << c.pointer << " = " << c.value;
  }
}

TEST(PlannerForm, AnAmountIsCountedInCharacters) {
  std::string two_byte_characters;
  // Each round adds one character of two bytes, so the amount is 64 characters long but takes 128
  // bytes; a limit counted in bytes would refuse it.
  for (int i = 0; i < 64; ++i) two_byte_characters += "\xc3\xa9";
  Json money = Json{{"free", false}, {"amount", two_byte_characters}, {"currency", "EUR"}};
  Json price = Json::parse(R"({"time": {}, "energy": {}, "leaves_out": [], "memory_bytes": null, "work": null})");
  price["money"] = money;
  EXPECT_TRUE(price_form(price, false));
  // One character more makes 65, past the limit.
  price["money"]["amount"] = two_byte_characters + "\xc3\xa9";
  EXPECT_FALSE(price_form(price, false));
  // A local price is free and counts its memory and work.
  EXPECT_FALSE(price_form(price, true));
}

}  // namespace
}  // namespace kiv_zuverur::engine::planner
