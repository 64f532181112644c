/*
 * Pins the exact wording and numbers of the energy price, first in the small text helpers and then
 * in the JSON document that `priced` builds from them. The document is checked for a deterministic
 * run, a sampling run and an empty one. Texts are compared whole or by their fixed ends, so a
 * changed word or rounding rule fails here.
 */
#include "zuverur_landscape/price.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

namespace kiv_zuverur::zuverur_landscape::price {
namespace {

// Two figures are kept and the unit is chosen before rounding: 999950 pJ is 999.95 nJ, which
// rounds to "1000 nJ" and does not move up to µJ. A half rounds up, as 12.5 gives 13, and infinity
// takes the largest unit.
TEST(LandscapePrice, NumberTexts) {
  const struct {
    double pj;
    const char* text;
  } energies[] = {{0.004, "0.0040 pJ"},   {1, "1.0 pJ"},         {5061.45, "5.1 nJ"},   {123456789, "120 \u00b5J"},
                  {0, "0 pJ"},            {999950, "1000 nJ"},   {999.95, "1000 pJ"},   {0.05, "0.050 pJ"},
                  {12.5, "13 pJ"},        {1234, "1.2 nJ"},      {3.1e15, "3.1 kJ"},    {2e12, "2.0 J"}};
  for (const auto& c : energies) EXPECT_EQ(joules(c.pj), c.text) << c.pj;
  EXPECT_EQ(two_figures(1234), "1200");
  EXPECT_EQ(two_figures(-0.0), "0");
  EXPECT_EQ(joules(std::numeric_limits<double>::infinity()), "inf kJ");
  EXPECT_EQ(plural(1, "sweep"), "1 sweep");
  EXPECT_EQ(plural(0, "sweep"), "0 sweeps");
  EXPECT_EQ(plural(1000, "accumulate"), "1,000 accumulates");
}

TEST(LandscapePrice, ThePriceDocument) {
  const auto deterministic = priced(1000, false, 10);
  EXPECT_EQ(deterministic["pj"], 160.0);
  EXPECT_EQ(deterministic["line"], "Priced, not read from a meter: 1,000 accumulates \u00d7 about 0.16 pJ = about 160 pJ.");
  EXPECT_EQ(deterministic["published_add"]["pj"], 30.0);
  EXPECT_TRUE(deterministic["published_add"]["line"].get<std::string>().ends_with(
      "puts this count at about 30 pJ. It is a reference point, not a model of any processor."));
  // One clock costs 3.1 W / 100 MHz = 3.1e-08 J, so 10 clocks cost 310000 pJ. The doubles are
  // compared exactly.
  EXPECT_EQ(deterministic["left_out"]["pj"], 10 * 3.1e-08 * 1e12);
  EXPECT_EQ(deterministic["left_out"]["line"],
            "Small jobs price low. These rates count only the work: that board also draws about 3.1 W at every clock. "
            "This run's 10 sweeps need at least 10 clocks, which is about 310 nJ of board power that the line above "
            "leaves out.");
  // The expected order is not alphabetical, so the document must keep its members in insertion
  // order.
  std::vector<std::string> members;
  for (const auto& [key, value] : deterministic.items()) members.push_back(key);
  EXPECT_EQ(members, (std::vector<std::string>{"kind", "class", "describes", "line", "rate_pj_per_accumulate",
                                               "rate_source", "pj", "published_add", "left_out"}));
  EXPECT_EQ(deterministic["left_out"].dump(),
            R"({"board_watts":3.1,"board_hz":100000000.0,"clocks_at_least":10,"pj":310000.0,"line":)" +
                deterministic["left_out"]["line"].dump() + "}");

  const auto sampling = priced(1, true, 1);
  EXPECT_EQ(sampling["rate_pj_per_accumulate"], 0.41);
  EXPECT_EQ(sampling["line"], "Priced, not read from a meter: 1 accumulate \u00d7 about 0.41 pJ = about 0.41 pJ.");
  EXPECT_TRUE(sampling["rate_source"].get<std::string>().starts_with("Sampling rate:"));
  EXPECT_TRUE(sampling["published_add"]["line"].get<std::string>().ends_with("and it has no term for sampling."));
  EXPECT_NE(sampling["left_out"]["line"].get<std::string>().find("This run's 1 sweep need at least 1 clocks"),
            std::string::npos);
  // Zero has no leading figure to round to, so it must print as a bare 0.
  const auto nothing = priced(0, false, 0);
  EXPECT_EQ(nothing["line"], "Priced, not read from a meter: 0 accumulates \u00d7 about 0.16 pJ = about 0 pJ.");
}

}  // namespace
}  // namespace kiv_zuverur::zuverur_landscape::price
