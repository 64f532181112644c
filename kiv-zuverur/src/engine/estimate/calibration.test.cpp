/*
 * Pins the calibration's fitted constants bit for bit and checks that the calibrated model differs
 * from the built-in one in name, prefactor and threshold alone. The other tests hold the three
 * request names to their exact spelling and fix which physical error rates count as extrapolated.
 */
#include "engine/estimate/calibration.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>

namespace kiv_zuverur::engine::estimate::calibration {
namespace {

using Choice = Calibration::Choice;

// Empty optionals are how `assumed` says that the built-in constants stay, so a caller has to test
// them before reading a fit or a model.
TEST(Calibration, AssumedKeepsTheBuiltInConstants) {
  const Calibration assumed(Choice::assumed);
  EXPECT_FALSE(assumed.fit().has_value());
  EXPECT_FALSE(assumed.model().has_value());
  EXPECT_EQ(assumed.label(), "assumed");
}

TEST(Calibration, EachDecoderFitsItsOwnPointsToPinnedBits) {
  // The fit runs on the reproducible logarithm and exponential: these are
  // the bits on every machine and in every build.
  const struct {
    Choice choice;
    std::uint64_t prefactor_bits, threshold_bits;
  } cases[] = {
      {Choice::exact_matching, 0x3f97e4f4ef24b584, 0x3f848fb1f1fcd98c},
      {Choice::union_find, 0x3f95e732264ab5fb, 0x3f837e114d9afaba},
  };
  for (const auto& c : cases) {
    const auto fit = Calibration(c.choice).fit();
    ASSERT_TRUE(fit.has_value());
    // Compared as bit patterns, so a drift in the last binary place fails here, where a tolerance
    // would hide it.
    EXPECT_EQ(std::bit_cast<std::uint64_t>(fit->a), c.prefactor_bits) << Calibration(c.choice).name();
    EXPECT_EQ(std::bit_cast<std::uint64_t>(fit->threshold), c.threshold_bits) << Calibration(c.choice).name();
  }
  // A fit that ignored the choice would give both decoders the same constants, so both must
  // differ.
  const auto exact = Calibration(Choice::exact_matching).fit();
  const auto union_find = Calibration(Choice::union_find).fit();
  ASSERT_TRUE(exact && union_find);
  EXPECT_NE(exact->a, union_find->a);
  EXPECT_NE(exact->threshold, union_find->threshold);
}

TEST(Calibration, TheCalibratedModelIsTheGateSurfaceCodeWithTheFit) {
  const struct {
    Choice choice;
    const char* name;
  } cases[] = {
      {Choice::exact_matching, "surface code (fit: exact matching)"},
      {Choice::union_find, "surface code (fit: union-find)"},
  };
  // The expected model is the first built-in one with three fields overwritten. Comparing whole
  // objects then also fails when the calibration changes some other field.
  const zuverur_resource::QecModel built_in = zuverur_resource::QecModel::for_qubit(false).front();
  for (const auto& c : cases) {
    const Calibration calibration(c.choice);
    const auto model = calibration.model();
    ASSERT_TRUE(model.has_value());
    const auto fit = calibration.fit();
    zuverur_resource::QecModel expected = built_in;
    expected.name = c.name;
    expected.crossing_prefactor = fit->a;
    expected.threshold = fit->threshold;
    EXPECT_EQ(*model, expected);
  }
}

TEST(Calibration, NamesReadOnlyAsWritten) {
  const struct {
    const char* name;
    std::optional<Choice> choice;
  } cases[] = {
      {"exact_matching", Choice::exact_matching},
      {"union_find", Choice::union_find},
      {"assumed", Choice::assumed},
      {"exact matching", std::nullopt},
      {"Assumed", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : cases) {
    const auto read = Calibration::named(c.name);
    EXPECT_EQ(read.has_value(), c.choice.has_value()) << c.name;
    // The choice is read when both sides hold one; a mismatch has already been reported by the
    // line above.
    if (read && c.choice) {
      EXPECT_EQ(read->choice(), *c.choice);
    }
  }
}

TEST(Calibration, RatesOutsideTheMeasuredRangeAreExtrapolated) {
  const struct {
    double p;
    bool extrapolated;
  } cases[] = {{0.002, false}, {0.005, false}, {0.0035, false}, {0.001, true}, {0.006, true}};
  for (const auto& c : cases) EXPECT_EQ(Calibration::extrapolated(c.p), c.extrapolated) << c.p;
}

}  // namespace
}  // namespace kiv_zuverur::engine::estimate::calibration
