/*
 * Checks that limits are enforced, written out and compared with their floors. Jobs are held
 * against one workload small enough to work out by hand, and refusals are compared as whole
 * strings, so a change in wording or in the order of the limits fails here. The uncertain span is
 * checked in two ways: against figures that can be counted by hand, and against a slow scan that
 * follows the definition value by value.
 */
#include "zuverur_landscape/capacity.hpp"

#include <gtest/gtest.h>

// The cases name only the limits they declare; the rest stay absent.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

#include "zuverur_landscape/kernels/reach.hpp"
#include "zuverur_landscape/sample.hpp"

namespace kiv_zuverur::zuverur_landscape::capacity {
namespace {

// Three cells with fields 5, -7 and 0, cell 1 coupled to both others (four
// entries), cost 2: the largest field is 7, the field bound 9, and the
// reach [-9, -5], [-1, 1], [4, 6] holds 11 entries.
settle::Workload small_workload() {
  // Couplings widen each field by their strengths: cell 0 reaches 5 ± 1, cell 1 reaches -7 ± 2 and
  // cell 2 reaches 0 ± 1. That gives 3 + 5 + 3 = 11 entries and a bound of 7 + 2 = 9, and the
  // refusal texts below depend on these numbers.
  energy::Landscape landscape(3);
  landscape.couple(0, 1, 1);
  landscape.couple(1, 2, -1);
  landscape.fields = {5, -7, 0};
  landscape.cost = 2;
  return settle::Workload(landscape);
}

TEST(LandscapeCapacity, NoLimitsAdmitEveryJobAndWriteNoJson) {
  const Capacity none;
  const settle::Workload w = small_workload();
  // The schedules cover a settle, zeros alone, cooling to zero and a very high temperature, so
  // both sides of temperature 0 are met.
  for (const std::vector<double>& schedule : {std::vector<double>{}, {0.0, 0.0}, {3.0, 1.5, 0.0}, {1e9}}) {
    EXPECT_EQ(none.admits(w, schedule), std::nullopt);
  }
  EXPECT_TRUE(none.json().is_null());
  EXPECT_TRUE(none.phrases().empty());
}

TEST(LandscapeCapacity, TheFirstLimitAJobExceedsRefusesIt) {
  struct Case {
    Capacity capacity;
    std::vector<double> schedule;
    std::optional<std::string> refusal;  // after "past its declared capacity: "
  };
  const std::vector<double> temps41(41, 0.5);
  // Limits are inclusive: 41 sweeps fit a limit of 41. The third case breaks two limits and shows
  // that sweeps are tested before cells. One 0 in the schedule brings in at_zero and one positive
  // temperature brings in above_zero, so {0.5, 0.0} answers to both. Cut-point entries do not
  // count when the schedule is all zeros. At 2.5 both ends of the reach are uncertain, hence 6 -
  // (-9) + 1 = 16.
  const std::vector<Case> cases = {
      {{.sweeps = 40}, temps41, "41 sweeps, and it holds 40"},
      {{.sweeps = 41}, temps41, std::nullopt},
      {{.cells = 1, .sweeps = 1}, {0.0, 0.0}, "2 sweeps, and it holds 1"},
      {{.cells = 2}, {0.0}, "3 cells, and it holds 2"},
      {{.couplings = 3}, {0.0}, "4 couplings, and it holds 3"},
      {{.at_zero = {.field = 6}}, {1.0, 0.0}, "a field of 7 at temperature 0, and it holds fields to ±6"},
      {{.at_zero = {.field = 6}}, {1.0, 0.5}, std::nullopt},
      {{.at_zero = {.cost = 1}}, {}, "a cost of 2 at temperature 0, and it holds 1"},
      {{.above_zero = {.cost = 1}}, {}, std::nullopt},
      {{.above_zero = {.field_bound = 8}}, {0.0, 0.0}, std::nullopt},
      {{.above_zero = {.field_bound = 8}}, {0.5, 0.0}, "its field bound is 9 above temperature 0, and it holds 8"},
      {{.at_zero = {.field_bound = 9}, .above_zero = {.field = 7, .cost = 1}}, {0.5, 0.0},
       "a cost of 2 above temperature 0, and it holds 1"},
      {{.table_entries = 10}, {0.0}, std::nullopt},
      {{.table_entries = 10}, {0.5}, "a sweep's cut points are 11 entries, and it holds 10"},
      {{.table_entries = 11}, {0.5}, std::nullopt},
      {{.uncertain_span = 0}, {0.25, 2.5, 0.0}, "its uncertain fields at temperature 2.5 span 16, and it holds a span of 0"},
      {{.uncertain_span = 16}, {0.25, 2.5, 0.0}, std::nullopt},
  };
  const settle::Workload w = small_workload();
  for (const Case& c : cases) {
    const auto expected = c.refusal ? std::optional<std::string>("past its declared capacity: " + *c.refusal) : std::nullopt;
    EXPECT_EQ(c.capacity.admits(w, c.schedule), expected) << c.capacity.json().dump();
  }
}

// An absent limit leaves no trace: at_zero declares no field bound here, so neither its JSON
// object nor its phrase mentions one.
TEST(LandscapeCapacity, JsonAndPhrasesFollowTheLimitsInOrder) {
  const Capacity all{.cells = 1000,
                     .couplings = 992,
                     .at_zero = {.field = 40, .cost = 8},
                     .above_zero = {.field_bound = 41},
                     .table_entries = 31,
                     .uncertain_span = 61,
                     .sweeps = 5000,
                     .chains_per_call = 8};
  EXPECT_EQ(all.json().dump(),
            R"({"cells":1000,"couplings":992,"at_zero":{"field":40,"cost":8},"above_zero":{"field_bound":41},)"
            R"("table_entries":31,"uncertain_span":61,"sweeps":5000,"chains_per_call":8})");
  EXPECT_EQ(all.phrases(), (std::vector<std::string>{
                               "at most 1,000 cells", "at most 992 couplings",
                               "at temperature 0, fields to ±40, a cost to 8",
                               "above temperature 0, a field bound to 41, 31 entries of cut points a sweep, uncertain "
                               "fields within a span of 61 at a temperature",
                               "at most 5,000 sweeps a run"}));
  EXPECT_EQ((Capacity{.chains_per_call = 8}).json().dump(), R"({"chains_per_call":8})");
  EXPECT_TRUE((Capacity{.chains_per_call = 8}).phrases().empty());
}

// A limit equal to its floor passes and one below it fails, fractions and negative numbers
// included. In the last case the cell count is a string and at_zero is not an object, so neither
// is compared.
TEST(LandscapeCapacity, UnderTheFloorWeighsOnlyNumbersPresent) {
  const std::vector<std::pair<const char*, bool>> cases = {
      {R"({"cells":32,"couplings":992,"table_entries":31,"uncertain_span":61,"sweeps":5000,)"
       R"("at_zero":{"field":40,"field_bound":41,"cost":8},"above_zero":{"cost":8}})", false},
      {R"({"cells":31})", true},
      {R"({"sweeps":4999.5})", true},
      {R"({"above_zero":{"field_bound":40}})", true},
      {R"({"at_zero":{"cost":-1}})", true},
      {R"({"cells":"1","chains_per_call":1,"at_zero":3})", false},
  };
  for (const auto& [text, under] : cases) EXPECT_EQ(under_floor(json::Json::parse(text)), under) << text;
}

// Every reachable value weighed, as the definition reads.
std::uint64_t span_by_scanning(const settle::Workload& w, double temperature) {
  // The ranges must come in ascending order, because the first hit is taken as the lowest value
  // and the latest hit as the highest.
  std::optional<std::int64_t> first, last;
  for (const auto& [lo, hi] : reach::reach(w).ranges) {
    for (std::int64_t v = lo; v <= hi; ++v) {
      // The deterministic rule written as two cut points out of 2^53. With cost 2, a value of -3
      // gives both full, 3 gives both zero, and -2 to 2 inclusive give zero and full.
      const sample::Cuts zero{v < -w.cost ? std::uint64_t{1} << 53 : 0, v <= w.cost ? std::uint64_t{1} << 53 : 0};
      if (sample::cuts(v, w.cost, 1.0 / temperature) == zero) continue;
      if (!first) first = v;
      last = v;
    }
  }
  // Both ends count, and so does everything between them, whether certain or out of reach.
  return first ? static_cast<std::uint64_t>(*last - *first + 1) : 0;
}

TEST(LandscapeCapacity, UncertainSpanCoversTheValuesNearTheCost) {
  energy::Landscape far(2);
  far.fields = {10, -10};
  far.cost = 2;
  const settle::Workload away(far);
  // Without couplings only -10 and 10 can occur, each 8 away from the nearer threshold at -2 or 2,
  // which is too far to matter at so low a temperature.
  EXPECT_EQ(uncertain_span(away, 0.000001), 0u);
  EXPECT_EQ(uncertain_span(away, 1000.0), 21u);  // the whole reach, -10 to 10

  energy::Landscape wide(4);
  wide.fields = {-300, -40, 35, 260};
  wide.cost = 30;
  for (int i = 0; i + 1 < 4; ++i) wide.couple(i, i + 1, 1);
  const settle::Workload w(wide);
  // The reachable values nearest the thresholds are 33, which is 3 above the cost, and -38, which
  // is 8 below its negative. The two sides can therefore become uncertain at different
  // temperatures.
  for (const double t : {0.000001, 0.05, 0.3, 1.0, 2.5, 6.0}) EXPECT_EQ(uncertain_span(w, t), span_by_scanning(w, t)) << t;
}

}  // namespace
}  // namespace kiv_zuverur::zuverur_landscape::capacity
