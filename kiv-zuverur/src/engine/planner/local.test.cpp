/*
 * Checks the local route quotes, their prices and the accuracy classes they claim, using the
 * built-in registry's methods and hand-made plans, so no job is planned or run. Whole quotes are
 * compared as dumped text, which pins the order of the keys as well as their values. Small helpers
 * look up a method by name and fill in a plan, and each test varies the one input that should
 * change the answer.
 */
#include "engine/planner/local.hpp"

#include <gtest/gtest.h>

#include "engine/catalog/catalog.test.hpp"
#include "engine/catalog/registry.hpp"
#include "json.hpp"

namespace kiv_zuverur::engine::planner::local_tests {
namespace {

// The result refers to the entry held by the built-in registry, so a test that needs a different
// identity has to copy it first.
const registry::Entry& entry(std::string_view name) {
  const registry::Entry* found = registry::builtins().identity(registry::ComponentKind::Method, name);
  EXPECT_NE(found, nullptr) << name;
  return *found;
}

const registry::Method& method(std::string_view name) { return *entry(name).method(); }

// The reason "planned" lacks the words "single precision", so a cutrank plan made here counts as
// exact until a test changes its reason.
catalog::Plan plan_of(std::string method, std::uint64_t work, std::uint64_t memory_bytes = 1024) {
  catalog::Plan plan;
  plan.method = std::move(method);
  plan.why = "planned";
  plan.work = work;
  plan.memory_bytes = memory_bytes;
  return plan;
}

using catalog::testing::Declaring;

// One quote with a plan and one without, compared in full. The first has no energy meter, so its
// energy holds only the two reasons for having none.
TEST(LocalRoute, TheQuoteAndItsPrice) {
  const catalog::Plan plan = plan_of("statevector", 2500000000);
  const Json quote =
      local_route(method("statevector"), &entry("statevector").identity, nullptr, &plan, nullptr, false, 30);
  EXPECT_EQ(json::dump(quote),
            R"({"route":"method:statevector","kind":"local","method":"statevector","class":"exact",)"
            R"("host_dependent":false,"auto_rank":30,"price":{"money":{"free":true},)"
            R"("time":{"seconds":2.5,"basis":"nominal"},"memory_bytes":1024,"work":2500000000,)"
            R"("energy":{"joules":null,"why":"this host estimates no job's energy before it runs",)"
            R"("unwatched":"this host reads no run while it runs"},"leaves_out":[]}})");

  // With neither identity nor plan, the quote still names the route and its class, and the price
  // is null as a whole.
  const Json unplanned = local_route(method("pauli"), nullptr, nullptr, nullptr, nullptr, false, std::nullopt);
  EXPECT_EQ(json::dump(unplanned), R"({"route":"method:pauli","kind":"local","method":"pauli","class":"bounded",)"
                                   R"("host_dependent":false,"auto_rank":null,"price":null})");
}

// The same work of 2500000000 gives 2.5 seconds at 1e9 a second and 0.25 at 1e10, while pauli has
// no rate and gets a reason instead.
TEST(LocalRoute, NominalTimes) {
  const auto time_of = [](const char* name, std::uint64_t work) {
    const catalog::Plan plan = plan_of(name, work);
    return json::dump(
        local_route(method(name), nullptr, nullptr, &plan, nullptr, false, std::nullopt)["price"]["time"]);
  };
  EXPECT_EQ(time_of("statevector", 2500000000), R"({"seconds":2.5,"basis":"nominal"})");
  EXPECT_EQ(time_of("statevector_single", 2500000000), R"({"seconds":0.25,"basis":"nominal"})");
  EXPECT_EQ(time_of("pauli", 2500000000),
            R"({"seconds":null,"why":"the work the planner counts for pauli does not predict its time"})");
  // The comparison is exact, with no tolerance: each literal must be the very double that the
  // quotient in the rate table rounds to, as 2e9 / 3 does here.
  EXPECT_EQ(nominal_rate("mps"), 666666666.6666666);
  EXPECT_EQ(nominal_rate("cutrank_single"), 6666666666.666667);
  EXPECT_EQ(nominal_rate("density_matrix"), 5555555555.555555);
  EXPECT_EQ(nominal_rate("stabilizer"), 8333333333.333333);
  EXPECT_EQ(nominal_rate("stabilizer_rank"), 33333333333.333332);
  EXPECT_FALSE(nominal_rate("tensor_network").has_value());
}

// Doubles hold every whole number only up to two to the fifty-third. The work, one below that
// limit, stays an unsigned integer, while the memory, exactly at it, is written as a float.
TEST(LocalRoute, CountsPastTwoToTheFiftyThree) {
  constexpr std::uint64_t two53 = std::uint64_t{1} << 53;
  const catalog::Plan big = plan_of("statevector", two53 - 1, two53);
  const Json price = local_route(method("statevector"), nullptr, nullptr, &big, nullptr, false, 1)["price"];
  EXPECT_TRUE(price["memory_bytes"].is_number_float());
  EXPECT_EQ(price["memory_bytes"].get<double>(), 9007199254740992.0);
  EXPECT_TRUE(price["work"].is_number_unsigned());
}

TEST(LocalRoute, HostDependence) {
  // Changes the origin on a copy of the identity while the method stays the built-in one, so a
  // differing result can come only from the origin.
  const auto dependent = [](const char* name, registry::Origin origin) {
    registry::Identity identity = entry(name).identity;
    identity.origin = origin;
    return local_route(method(name), &identity, nullptr, nullptr, nullptr, false, 1)["host_dependent"].get<bool>();
  };
  EXPECT_TRUE(dependent("statevector_single", registry::Origin::BuiltIn));
  EXPECT_TRUE(dependent("cutrank_single", registry::Origin::BuiltIn));
  EXPECT_FALSE(dependent("statevector", registry::Origin::BuiltIn));
  EXPECT_TRUE(dependent("statevector", registry::Origin::Registered));
  // With no identity the origin cannot count, and mps is not one of the single precision names.
  EXPECT_FALSE(
      local_route(method("mps"), nullptr, nullptr, nullptr, nullptr, false, 1)["host_dependent"].get<bool>());
}

// Goes through the sources of a class in turn: the job's form, the plan's reason, then the classes
// a method declares.
TEST(ClassOf, ByMethodFormAndPlan) {
  catalog::Request form;
  EXPECT_EQ(class_of(method("stabilizer"), &form, nullptr, false), "exact");
  EXPECT_EQ(class_of(method("stabilizer"), &form, nullptr, true), "estimate");
  // Without a form the answer comes from the declared classes, which are more cautious than the
  // "exact" given for a noiseless form.
  EXPECT_EQ(class_of(method("stabilizer"), nullptr, nullptr, false), "estimate");
  form.noise = catalog::BuiltinNoise{};
  EXPECT_EQ(class_of(method("stabilizer"), &form, nullptr, false), "estimate");

  catalog::Request rank;
  EXPECT_EQ(class_of(method("stabilizer_rank"), &rank, nullptr, false), "exact");
  // A null option counts as not asked, and options that are not an object, as in the last case,
  // ask for nothing either; a number of terms makes the class an estimate.
  rank.options = Json::parse(R"({"epsilon":null})");
  EXPECT_EQ(class_of(method("stabilizer_rank"), &rank, nullptr, false), "exact");
  rank.options = Json::parse(R"({"terms":4})");
  EXPECT_EQ(class_of(method("stabilizer_rank"), &rank, nullptr, false), "estimate");
  rank.options = Json::parse(R"([1])");
  EXPECT_EQ(class_of(method("stabilizer_rank"), &rank, nullptr, false), "exact");

  catalog::Plan cut = plan_of("cutrank", 1);
  EXPECT_EQ(class_of(method("cutrank"), nullptr, &cut, false), "exact");
  // Only the wording of the reason changes between these two plans, and that alone moves the class
  // to "single".
  cut.why = "the cut is evaluated in single precision";
  EXPECT_EQ(class_of(method("cutrank"), nullptr, &cut, false), "single");
  EXPECT_EQ(class_of(method("cutrank"), nullptr, nullptr, false), "exact");

  EXPECT_EQ(class_of(method("mps"), nullptr, nullptr, false), "heuristic");
  EXPECT_EQ(class_of(method("exact"), nullptr, nullptr, false), "bit-exact");
  // Pairs of declared classes and the class claimed for them. "single" with "bounded" falls to
  // "heuristic", since neither stands in for the other nor for an estimate, and an unlisted class
  // spoils a pair though it passes alone.
  const std::vector<std::pair<std::vector<std::string>, std::string>> declared = {
      {{}, "unknown"},
      {{"measured"}, "measured"},
      {{"exact", "bounded"}, "bounded"},
      {{"single", "bounded"}, "heuristic"},
      {{"bit-exact", "bit-exact"}, "bit-exact"},
      {{"exact", "measured"}, "unknown"},
  };
  for (const auto& [classes, claimed] : declared) {
    EXPECT_EQ(class_of(Declaring(classes), nullptr, nullptr, false), claimed) << ::testing::PrintToString(classes);
  }
}

}  // namespace
}  // namespace kiv_zuverur::engine::planner::local_tests
