#include "zuverur_ldpc/bp_osd.hpp"

#include <gtest/gtest.h>

#include <atomic>

#include "numeric/repro.hpp"
#include "zuverur_match/models.test.hpp"

namespace kiv_zuverur::zuverur_ldpc {
namespace {

using zuverur_frame::ErrorModel;
using zuverur_frame::Mechanism;

// A model whose mechanisms are (p, detectors, observables), one part each.
ErrorModel bp_model(std::uint32_t detectors, std::vector<std::tuple<double, std::vector<std::uint32_t>, std::uint64_t>> ms) {
  ErrorModel model;
  model.detectors = detectors;
  model.observables = 64;
  for (auto& [p, dets, obs] : ms) {
    Mechanism m;
    m.probability = p;
    m.detectors = dets;
    m.observables = obs;
    m.parts = {Mechanism::Part{dets, obs}};
    model.mechanisms.push_back(std::move(m));
  }
  return model;
}

TEST(BpOsd, Decisions) {
  const struct {
    const char* name;
    ErrorModel model;
    std::vector<std::uint32_t> fired;
    BpOsdDecision decision;
  } cases[] = {
      {"nothing fired", bp_model(2, {{0.1, {0, 1}, 1}, {0.1, {1}, 2}}), {}, {0, true, 1}},
      {"no mechanisms at all", bp_model(1, {}), {0}, {0, false, 200}},
      {"a three-detector mechanism", bp_model(3, {{0.1, {0, 1, 2}, 1}, {0.01, {0}, 2}, {0.01, {1}, 4}, {0.01, {2}, 8}}),
       {0, 1, 2}, {1, true, 1}},
      {"its parts instead", bp_model(3, {{0.1, {0, 1, 2}, 1}, {0.01, {0}, 2}, {0.01, {1}, 4}, {0.01, {2}, 8}}),
       {1}, {4, true, 2}},
      // Impossible and detector-less mechanisms are no columns: only the
      // last one explains D0.
      {"impossible or unseen mechanisms", bp_model(1, {{0.0, {0}, 1}, {0.2, {}, 2}, {0.1, {0}, 4}}), {0}, {4, true, 1}},
      // Two equal columns keep belief propagation undecided until its last
      // iteration; ordered statistics then takes the lower column index.
      {"tie, first column", bp_model(1, {{0.1, {0}, 1}, {0.1, {0}, 2}}), {0}, {1, false, 200}},
      {"tie, models swapped", bp_model(1, {{0.1, {0}, 2}, {0.1, {0}, 1}}), {0}, {2, false, 200}},
  };
  for (const auto& c : cases) {
    const BpOsd d = BpOsd::from_model(c.model);
    EXPECT_EQ(d.decode(c.fired), c.decision) << c.name;
    // Decoding does not change the decoder: the same shot decides alike.
    EXPECT_EQ(d.decode(c.fired), c.decision) << c.name;
  }
}

TEST(BpOsd, ColumnsAndRank) {
  const BpOsd d =
      BpOsd::from_model(bp_model(3, {{0.1, {0, 2}, 1}, {0.0, {1}, 0}, {0.25, {1, 2}, 0}, {0.5, {0, 1}, 2}}));
  EXPECT_EQ(d.columns, 3u);
  EXPECT_EQ(d.rows, 3u);
  EXPECT_EQ(d.rank, 2u);  // the three columns sum to zero
  EXPECT_EQ(d.row_offsets, (std::vector<std::size_t>{0, 2, 4, 6}));
  EXPECT_EQ(d.row_columns, (std::vector<std::uint32_t>{0, 2, 1, 2, 0, 1}));
  EXPECT_EQ(d.column_offsets, (std::vector<std::size_t>{0, 2, 4, 6}));
  EXPECT_EQ(d.column_edges, (std::vector<std::size_t>{0, 4, 2, 5, 1, 3}));
  EXPECT_EQ(d.column_observables, (std::vector<std::uint64_t>{1, 0, 2}));
  EXPECT_EQ(d.prior[2], 0.0);
  EXPECT_EQ(d.cost[1], repro::ln(4.0));
}

// Every single fault of a distance-3 memory is corrected, and a shot of two
// faults decides alike on every call.
TEST(BpOsd, SurfaceMemoryShots) {
  const auto memory = zuverur_match::testing_models::surface_memory_d3();
  ASSERT_TRUE(memory);
  const auto& ms = memory->model.mechanisms;
  const BpOsd d = BpOsd::from_model(memory->model);
  for (std::size_t i = 0; i < ms.size(); ++i) {
    EXPECT_EQ(d.decode(ms[i].detectors).observables, ms[i].observables) << testing::PrintToString(ms[i].detectors);
    zuverur_frame::Symptoms two = ms[i].detectors;
    zuverur_frame::xor_into(two, ms[(i * 7 + 3) % ms.size()].detectors);
    EXPECT_EQ(d.decode(two), d.decode(two)) << i;
  }
}

// The caller's stop flag ends the rank's search, belief propagation and the
// ordered statistics' reduction where they stand; unset, it changes nothing.
TEST(BpOsd, AStopEndsEachLongLoop) {
  const auto memory = zuverur_match::testing_models::surface_memory_d3();
  ASSERT_TRUE(memory);
  const std::atomic<bool> stop{true}, go{false};
  const BpOsd whole = BpOsd::from_model(memory->model);
  ASSERT_GT(whole.rank, 0u);
  EXPECT_EQ(BpOsd::from_model(memory->model, &go).rank, whole.rank);
  EXPECT_EQ(BpOsd::from_model(memory->model, &stop).rank, 0u);

  const std::vector<std::uint32_t> fired = memory->model.mechanisms[0].detectors;
  EXPECT_EQ(whole.decode(fired, &go), whole.decode(fired));
  EXPECT_EQ(whole.decode(fired, &stop), (BpOsdDecision{0, false, 0, true}));
  // With no iterations the shot goes to the ordered statistics at once.
  BpOsd statistics_only = whole;
  statistics_only.max_iterations = 0;
  EXPECT_EQ(statistics_only.decode(fired, &go).observables, memory->model.mechanisms[0].observables);
  EXPECT_EQ(statistics_only.decode(fired, &stop), (BpOsdDecision{0, false, 0, true}));
}

}  // namespace
}  // namespace kiv_zuverur::zuverur_ldpc
