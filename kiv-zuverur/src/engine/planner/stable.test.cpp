#include "engine/planner/stable.hpp"

#include <gtest/gtest.h>

#include "engine/receipt.hpp"
#include "hash.hpp"
#include "json.hpp"

namespace kiv_zuverur::engine::planner::stable_tests {
namespace {

Json local(std::string_view method, bool host_dependent, const char* rejected = nullptr) {
  Json quote = Json::object();
  quote["route"] = "method:" + std::string(method);
  quote["kind"] = "local";
  quote["method"] = method;
  quote["class"] = "exact";
  quote["host_dependent"] = host_dependent;
  quote["auto_rank"] = 30;
  quote["price"] = Json::parse(R"({"money":{"free":true},"time":{"seconds":2.5,"basis":"nominal"},
      "memory_bytes":1024,"work":2500000000,"energy":{"joules":null},"leaves_out":[]})");
  quote["outcome"] = rejected ? "rejected" : "met";
  if (rejected) quote["rejected"] = Json{{"code", rejected}, {"why", "..."}};
  return quote;
}

Json provider(const char* rejected) {
  Json quote = Json::parse(R"({"route":"provider:p","kind":"provider","provider":"p","class":"measured",
      "host_dependent":true,"price":null})");
  quote["outcome"] = rejected ? "rejected" : "met";
  if (rejected) quote["rejected"] = Json{{"code", rejected}, {"why", "..."}};
  return quote;
}

Json stable(const Json& routes, std::optional<std::string_view> chosen = "method:statevector",
            bool max_joules = false, std::optional<Contract::Providers> providers = std::nullopt) {
  return stable_of(routes, Json(4096), chosen, max_joules, providers);
}

TEST(Stable, RoutesAndDigest) {
  const Json routes = Json::array({local("statevector", false), local("statevector_single", true, "fabric"),
                                   provider("class"), local("mps", false, "class")});
  const Json record = stable(routes);
  EXPECT_EQ(json::dump(record["routes"]), R"(["method:statevector","method:mps"])");
  const Json document = Json::parse(R"({"job_bytes":4096,"routes":[
      {"route":"method:statevector","class":"exact","seconds":2.5,"memory_bytes":1024,"work":2500000000},
      {"route":"method:mps","class":"exact","seconds":2.5,"memory_bytes":1024,"work":2500000000}]})");
  EXPECT_EQ(record["digest"], hash::hex(hash::blake3(receipt::canonical(document))));
  EXPECT_EQ(record.begin().key(), "scope");
  EXPECT_EQ(record["choice"], true);

  // Another provider route or single-precision route leaves routes and digest alone.
  Json other = routes;
  other[1]["price"]["time"]["seconds"] = 0.25;
  other[2]["provider"] = "q";
  other[2]["route"] = "provider:q";
  EXPECT_EQ(stable(other)["routes"], record["routes"]);
  EXPECT_EQ(stable(other)["digest"], record["digest"]);

  // The digest follows the job bytes and each independent route's costs.
  EXPECT_NE(stable_of(routes, Json(8192), "method:statevector", false, std::nullopt)["digest"], record["digest"]);
  for (const auto& [member, value] : std::vector<std::pair<Json::json_pointer, Json>>{
           {Json::json_pointer("/0/class"), "bounded"},
           {Json::json_pointer("/0/price/time/seconds"), 2.0},
           {Json::json_pointer("/0/price/memory_bytes"), 2048},
           {Json::json_pointer("/0/price/work"), 7}}) {
    Json changed = routes;
    changed[member] = value;
    EXPECT_NE(stable(changed)["digest"], record["digest"]) << member.to_string();
  }

  const Json empty = stable(Json::array({provider("class")}));
  EXPECT_EQ(empty["routes"], Json::array());
  EXPECT_EQ(empty["digest"], hash::hex(hash::blake3(std::string_view(R"({"job_bytes":4096,"routes":[]})"))));
  EXPECT_EQ(empty["choice"], false);
}

TEST(Stable, WhenTheChoiceHoldsOnEveryHost) {
  const auto choice = [](const Json& routes, std::optional<std::string_view> chosen, bool max_joules = false,
                         std::optional<Contract::Providers> providers = std::nullopt) {
    return stable(routes, chosen, max_joules, providers)["choice"].get<bool>();
  };
  const Json sv = local("statevector", false);
  EXPECT_TRUE(choice(Json::array({sv, provider("class")}), "method:statevector"));
  EXPECT_TRUE(choice(Json::array({sv, provider("not_named"), local("cutrank_single", true, "fabric")}),
                     "method:statevector"));
  EXPECT_FALSE(choice(Json::array({sv, provider(nullptr)}), "method:statevector"));
  EXPECT_FALSE(choice(Json::array({sv, provider("memory")}), "method:statevector"));
  EXPECT_FALSE(choice(Json::array({sv, local("statevector_single", true, "cannot")}), "method:statevector"));
  EXPECT_FALSE(choice(Json::array({sv}), std::nullopt));
  EXPECT_FALSE(choice(Json::array({sv, local("statevector_single", true)}), "method:statevector_single"));
  EXPECT_FALSE(choice(Json::array({sv}), "method:statevector", true));
  EXPECT_FALSE(choice(Json::array({sv}), "method:statevector", false, Contract::Providers::Allowed));
  EXPECT_TRUE(choice(Json::array({sv}), "method:statevector", false, Contract::Providers::Never));
  EXPECT_FALSE(choice(Json::object(), "method:statevector"));
}

}  // namespace
}  // namespace kiv_zuverur::engine::planner::stable_tests
