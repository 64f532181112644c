/*
 * Checks the request readers against tables of JSON text, and the examples against the data files
 * really carried. `outcome` turns each reader's result into text, so that values, "none" and error
 * messages can stand side by side in one table. The example tests fix the count, the first and
 * last entries and the set of files, so adding or reordering examples can mean changing them too.
 */
#include "zuverur_landscape/job.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "data_files.hpp"

namespace kiv_zuverur::zuverur_landscape::job {
namespace {

using Json = nlohmann::ordered_json;

// The `requires` test picks the branch at compile time: a result holding an optional is unwrapped
// twice, any other once. Doubles print with the stream's default six significant digits, so
// differences beyond those do not show.
std::string outcome(const auto& result) {
  if (!result.ok()) return result.error().message;
  std::ostringstream out;
  if constexpr (requires { result->has_value(); }) {
    if (!result->has_value()) return "none";
    out << **result;
  } else {
    out << *result;
  }
  return out.str();
}

TEST(LandscapeJobRequest, SeedTemperatureAndSeeds) {
  const std::string bad_seed = "A seed must be a whole number, 0 or above, of at most 20 digits.";
  const std::string bad_temperature = "A temperature is a number, or a decimal like \"0.5\" in a string.";
  // Each row feeds all three readers, and its expected texts are independent: a refused seed does
  // not stop the temperature or the count from being read. The pairs around a limit matter most:
  // the largest 64-bit seed and the one above it, and 100000 seeds and 100001. The last row is a
  // list, not an object, and reads as a request with nothing set.
  const struct {
    const char* request;
    std::string seed, temperature, seeds;
  } cases[] = {
      {R"({})", "1", "none", "20"},
      {R"({"seed": null, "temperature": null, "seeds": null})", "1", "none", "20"},
      {R"({"seed": 0, "temperature": "0.5", "seeds": 100000})", "0", "0.5", "100000"},
      {R"({"seed": "18446744073709551615", "temperature": -1, "seeds": 1})", "18446744073709551615", "-1", "1"},
      {R"({"seed": "18446744073709551616", "temperature": "1e-3", "seeds": 100001})", bad_seed, bad_temperature,
       "The number of seeds must be between 1 and 100,000."},
      {R"({"seed": "+5", "temperature": true, "seeds": 0})", bad_seed, bad_temperature,
       "The number of seeds must be between 1 and 100,000."},
      {R"({"seed": 5.0, "temperature": ".5", "seeds": "5"})", bad_seed, bad_temperature,
       "The number of seeds must be a whole number."},
      {R"({"seed": -1, "seeds": -3})", bad_seed, "none", "The number of seeds must be a whole number."},
      {R"({"seed": "000000000000000000001", "seeds": 2.0})", bad_seed, "none",
       "The number of seeds must be a whole number."},
      {R"([1, 2])", "1", "none", "20"},
  };
  for (const auto& c : cases) {
    const Json request = Json::parse(c.request);
    EXPECT_EQ(outcome(seed_of(request)), c.seed) << c.request;
    EXPECT_EQ(outcome(temperature_of(request)), c.temperature) << c.request;
    EXPECT_EQ(outcome(seeds_of(request)), c.seeds) << c.request;
  }
}

TEST(LandscapeJobRequest, SignedWholeNumbersReadAsGiven) {
  // -0 reads as a signed zero, and a request built in code holds signed
  // numbers: both are whole numbers 0 or above.
  const Json negative_zero = Json::parse(R"({"seed": -0, "seeds": 1})");
  // This value is not held as unsigned, so it tests the signed branch of `whole_at_least_zero`.
  EXPECT_EQ(outcome(seed_of(negative_zero)), "0");
  const Json built = Json{{"seed", 7}, {"seeds", 3}};
  EXPECT_EQ(outcome(seed_of(built)), "7");
  EXPECT_EQ(outcome(seeds_of(built)), "3");
  const Json negative = Json{{"seed", -1}, {"seeds", -3}};
  EXPECT_EQ(outcome(seed_of(negative)), "A seed must be a whole number, 0 or above, of at most 20 digits.");
  // -3 is refused before the range check is reached, hence this message and not the one about 1 to
  // 100,000.
  EXPECT_EQ(outcome(seeds_of(negative)), "The number of seeds must be a whole number.");
}

TEST(LandscapeJobRequest, SweepTemperatures) {
  const auto ring = program::read("vars 4\nagree 0 1\nagree 1 2\nagree 2 3\nagree 3 0\nsolve\n");
  ASSERT_TRUE(ring.ok());
  // In the ring each variable has 2 couplings. That 2 is already in the ladder, so only the square
  // root joins and the list has eight entries. The doubles are compared exactly.
  EXPECT_EQ(temperatures_of(Json::object(), *ring).value(),
            (std::vector<double>{0, 0.25, 0.5, 1, std::sqrt(2.0), 2, 4, 8}));
  const auto star = program::read("vars 4\nagree 0 1\nagree 0 2\nagree 0 3\nsolve\n");
  // r = sqrt(6 / 4) and the busiest variable's 3 couplings both join the ladder.
  EXPECT_EQ(temperatures_of(Json::object(), *star).value(),
            (std::vector<double>{0, 0.25, 0.5, 1, std::sqrt(1.5), 2, 3, 4, 8}));
  // With no couplings, neither extra value adds an entry, and the plain ladder of seven comes
  // back.
  const auto lone = program::read("vars 2\nsolve\n");
  EXPECT_EQ(temperatures_of(Json::object(), *lone).value(), (std::vector<double>{0, 0.25, 0.5, 1, 2, 4, 8}));
  // A given list is neither sorted nor stripped of duplicates, and numbers and decimal strings may
  // be mixed.
  EXPECT_EQ(temperatures_of(Json::parse(R"({"temperatures": [2, "0.5", 2]})"), *lone).value(),
            (std::vector<double>{2, 0.5, 2}));
  const struct {
    const char* request;
    const char* refused;
  } refusals[] = {
      {R"({"temperatures": []})", "A sweep takes between 1 and 64 temperatures."},
      {R"({"temperatures": 0.5})", "`temperatures` is a list of numbers."},
      {R"({"temperatures": [1, "x"]})", "`temperatures` is a list of numbers."},
  };
  for (const auto& c : refusals) {
    EXPECT_EQ(temperatures_of(Json::parse(c.request), *lone).error().message, c.refused) << c.request;
  }
  // 65 entries is one above the limit; each entry is valid, so only the length can cause the
  // refusal.
  EXPECT_EQ(temperatures_of(Json{{"temperatures", std::vector<double>(65, 1.0)}}, *lone).error().message,
            "A sweep takes between 1 and 64 temperatures.");
}

TEST(LandscapeJobExamples, NotesOfTheExamplesList) {
  // Covers three rules at once: the extra space in front, the space and carriage return behind are
  // trimmed, and the first matching line wins over the later one.
  EXPECT_EQ(note("x\n#! title  Two rooms \r\n#! title later\n", "title"), "Two rooms");
  // Without the space after "#!" the line does not begin with the full prefix, so it is no note at
  // all.
  EXPECT_EQ(note("#!title Two rooms\n", "title"), std::nullopt);
  EXPECT_EQ(note("#! about x", "title"), std::nullopt);
  const Json list = examples_list();
  // An assertion that ends the test, because index 13 below must exist: reading past the end of a
  // constant JSON array is undefined.
  ASSERT_EQ(list.size(), 14u);
  EXPECT_EQ(list[0]["name"], "talks");
  EXPECT_EQ(list[0]["title"], "Twelve talks, two rooms");
  EXPECT_EQ(list[0]["expect"], "works");
  EXPECT_EQ(list[13]["title"], "A typing mistake: this fails");
  EXPECT_EQ(list[13]["program"], std::string(examples()[13].text));
}

// Equality works in both directions: a carried file that is not listed makes `carried` longer, and
// a name listed twice makes `expected` longer. Only `expected` is sorted here, so the test also
// needs `data_files::under` to give its files in name order.
TEST(LandscapeJobExamples, CarriesEachListedProgramOnceAndNoOthers) {
  std::vector<std::string> expected = {"landscape/examples.json"};
  for (const Example& example : examples()) expected.push_back("landscape/" + std::string(example.name) + ".ruxml");
  std::sort(expected.begin(), expected.end());
  std::vector<std::string> carried;
  for (const data_files::File& file : data_files::under("landscape")) carried.emplace_back(file.name);
  EXPECT_EQ(carried, expected);
}

}  // namespace
}  // namespace kiv_zuverur::zuverur_landscape::job
