/*
 * Calls readout() directly and pins its numbers, ordering and refusal texts, without the frame
 * that run() puts around it. The corrected() helper turns success or failure into one Json, so
 * results and refusals are compared alike. The cases go from one bit worked by hand, through ties
 * and rejected keys, to ten bits where the list of entries is cut.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <cmath>

#include "engine/mitigate/fixture.test.hpp"
#include "engine/mitigate/run.hpp"

namespace kiv_zuverur::engine::mitigate {
namespace {

using Json = nlohmann::ordered_json;

Json corrected(std::uint32_t bits, double flip, const char* counts) {
  const Json parsed = Json::parse(counts);
  auto members = readout(bits, flip, &parsed);
  return members.ok() ? *members : Json{{"error", members.error().message}};
}

TEST(MitigateReadout, OneBitInvertsExactly) {
  const Json out = corrected(1, 0.1, R"({"0": 900, "1": 100})");
  ASSERT_EQ(out.at("distribution").size(), 1u) << out.dump();
  const Json& entry = out.at("distribution").at(0);
  EXPECT_EQ(entry.at("bits"), "0");
  EXPECT_EQ(entry.at("raw"), 0.9);
  EXPECT_EQ(entry.at("mitigated"), 1.0);
  EXPECT_NEAR(entry.at("stderr").get<double>(), std::sqrt(0.1 * 0.9 / 1000) * 1.25, 1e-15);
  EXPECT_NEAR(entry.at("stderr").get<double>(), 0.011859, 1e-6);
  const Json& details = out.at("details");
  // Comparing the dump pins the member order and the negative zero, which a numeric comparison
  // would take for plain 0.
  EXPECT_EQ(details.dump(), R"({"flip":0.1,"bits":1,"negative_mass":-0.0,"amplification":1.25,"shots":1000})");
  EXPECT_EQ(out.at("cost").dump(), R"({"circuits":0,"shots":0,"note":"the job's own counts; no circuit more"})");
}

TEST(MitigateReadout, NoFlipKeepsTheCountsAndOrdersTies) {
  // Equal values appear by their strings' values, smallest first.
  const Json out = corrected(3, 0.0, R"({"110": 25, "001": 25, "+11": 50, "bad": 5})");
  ASSERT_TRUE(out.contains("error"));
  EXPECT_EQ(out.at("error"), "mitigate: a count's key bad is not a bit string");
  // The shots come to 25 + 25 + 50 = 100: the fractional 1.5 is left out and, like the zero count,
  // yields no entry.
  const Json kept = corrected(3, 0.0, R"({"110": 25, "001": 25, "+11": 50, "000": 0, "111": 1.5})");
  std::vector<std::string> order;
  for (const Json& entry : kept.at("distribution")) {
    order.push_back(entry.at("bits"));
    // "+11" reads as 011 but no count is stored under exactly "011".
    if (entry.at("bits") != "011") {
      EXPECT_EQ(entry.at("raw"), entry.at("mitigated"));
    }
  }
  // 011 leads with 0.5; the two at 0.25 follow as values 1 and 6, although the input names 110
  // first.
  EXPECT_EQ(order, (std::vector<std::string>{"011", "001", "110"}));
  EXPECT_EQ(kept.at("details").at("amplification"), 1.0);
  EXPECT_EQ(kept.at("details").at("shots"), 100u);
  EXPECT_TRUE(std::signbit(kept.at("details").at("negative_mass").get<double>()));
}

TEST(MitigateReadout, RefusalsAndNegativeMass) {
  // The refused keys cover a stray letter, a missing digit, a value of 4 where two bits reach 3,
  // and a 65-digit string that needs more than 64 bits.
  const std::vector<std::pair<Json, std::string>> refusals = {
      {corrected(1, 0.5, R"({"0": 1})"), "mitigate: a readout flip of one half or more cannot be inverted"},
      {corrected(17, 0.1, R"({"0": 1})"), "mitigate: 17 classical bits; readout inversion takes up to 16"},
      {corrected(3, 0.1, R"({"0a1": 1})"), "mitigate: a count's key 0a1 is not a bit string"},
      {corrected(3, 0.1, R"({"": 1})"), "mitigate: a count's key  is not a bit string"},
      {corrected(3, 0.1, R"({"+": 1})"), "mitigate: a count's key + is not a bit string"},
      {corrected(2, 0.1, R"({"100": 1})"), "mitigate: a count's key 100 is not a bit string"},
      {corrected(2, 0.1, std::string("{\"1" + std::string(64, '0') + "\": 1}").c_str()),
       "mitigate: a count's key 1" + std::string(64, '0') + " is not a bit string"},
  };
  for (const auto& [out, message] : refusals) EXPECT_EQ(out.value("error", ""), message) << out.dump();
  const Json missing;
  EXPECT_EQ(readout(1, 0.1, nullptr).error().message, "mitigate: readout mitigation needs the job's counts");
  EXPECT_EQ(readout(1, 0.1, &missing).error().message, "mitigate: readout mitigation needs the job's counts");
  // All counts on 1 under a flip of 0.2: the inversion overshoots below 0.
  const Json out = corrected(1, 0.2, R"({"1": 10})");
  // The inverse gives (1 − 0.2) / 0.6 = 1.333 for "1" and (0 − 0.2) / 0.6 = −0.333 for "0". The
  // larger comes first, so index 1 holds the only negative entry.
  ASSERT_EQ(out.at("distribution").size(), 2u);
  EXPECT_LT(out.at("details").at("negative_mass").get<double>(), 0.0);
  EXPECT_EQ(out.at("details").at("negative_mass"), out.at("distribution").at(1).at("mitigated"));
  EXPECT_NEAR(corrected(2, 0.499, R"({"00": 1})").at("details").at("amplification").get<double>(), 250000, 1);
}

TEST(MitigateReadout, AtMost256EntriesButEveryNegativeCounts) {
  // Ten bits, every outcome once, one outcome much more: under a flip the
  // inversion leaves many small entries, some negative.
  Json counts = Json::object();
  for (int i = 0; i < 1024; ++i) {
    std::string key(10, '0');
    // Bit k of i goes to position 9 − k, highest bit first, so i = 6 gives 0000000110.
    for (int k = 0; k < 10; ++k) key[9 - k] = ((i >> k) & 1) != 0 ? '1' : '0';
    counts[key] = i == 0 ? 5000 : (i % 3 == 0 ? 1 : 3);
  }
  auto out = readout(10, 0.05, &counts);
  ASSERT_TRUE(out.ok());
  EXPECT_EQ(out->at("distribution").size(), 256u);
  double shown = -0.0;
  for (const Json& entry : out->at("distribution")) {
    if (entry.at("mitigated").get<double>() < 0) shown += entry.at("mitigated").get<double>();
  }
  // The strict comparison holds only if negative entries beyond the 256 listed are summed as well.
  EXPECT_LT(out->at("details").at("negative_mass").get<double>(), shown);
}

}  // namespace
}  // namespace kiv_zuverur::engine::mitigate
