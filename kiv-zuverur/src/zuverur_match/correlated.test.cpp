#include "zuverur_match/correlated.hpp"

#include <gtest/gtest.h>

#include "zuverur_match/models.test.hpp"

namespace kiv_zuverur::zuverur_match {
namespace {

using testing_models::MechanismSpec;
using testing_models::model_of;
using Part = zuverur_frame::Mechanism::Part;

CorrelatedMatching correlated_of(const zuverur_frame::ErrorModel& model) {
  auto c = CorrelatedMatching::from_model(model);
  if (!c) ADD_FAILURE() << c.error().debug();
  return std::move(c).value();
}

// The chance that an odd number of the mechanisms occurs, merged as the
// construction merges them.
double odd_chance(std::initializer_list<double> ps) {
  double m = 0.0;
  for (double p : ps) m = (p + m) - (m + m) * p;
  return m;
}

TEST(CorrelatedMatching, WithoutDecomposedMechanismsItIsPlainMatching) {
  // A chain D0 - D1 - D2 with ways out at both ends; the last mechanism
  // lists the edge (1, 2) twice: it counts twice but makes no record.
  const auto model = model_of(3, {{0.1, {Part{{0}, 1}}},
                                  {0.05, {Part{{0, 1}, 0}}},
                                  {0.05, {Part{{1, 2}, 0}}},
                                  {0.02, {Part{{1, 2}, 0}, Part{{2, 1}, 0}}},
                                  {0.1, {Part{{2}, 2}}}});
  const CorrelatedMatching c = correlated_of(model);
  EXPECT_TRUE(c.hyperedges.empty());
  EXPECT_TRUE(c.conditionals.empty());
  EXPECT_TRUE(c.containing.empty());
  EXPECT_EQ(c.marginals.at({1, 2}), odd_chance({0.05, 0.02, 0.02}));
  const std::vector<std::vector<std::uint32_t>> shots = {{}, {0}, {1}, {0, 2}, {0, 1, 2}, {1, 2}};
  for (const auto& fired : shots) {
    const auto plain = decode_edges(c.graph, fired);
    const auto d = c.decode(fired);
    ASSERT_TRUE(plain.ok() && d.ok());
    EXPECT_EQ(*d, (CorrelatedDecode{plain->observables, plain->observables, 0, false, {}, {}}))
        << testing::PrintToString(fired);
  }
}

// Parts {D0 D1} ^ {D2} at 0.1, and the edge (0, 1) also on its own at q.
TEST(CorrelatedMatching, AChosenEdgeLowersTheOtherPartsOfItsMechanisms) {
  for (const double q : {0.3, 0.05}) {
    const auto model = model_of(3, {{0.1, {Part{{0, 1}, 0}, Part{{2}, 1}}}, {q, {Part{{0, 1}, 0}}}});
    const CorrelatedMatching c = correlated_of(model);
    const GraphEdge pair{0, 1}, out{2, 3};
    EXPECT_EQ(c.hyperedges, (std::vector<Hyperedge>{{weight_of(0.1), {pair, out}}}));
    EXPECT_EQ(c.conditionals.at(pair), (std::vector<Conditional>{{0.1, {out}}}));
    EXPECT_EQ(c.conditionals.at(out), (std::vector<Conditional>{{0.1, {pair}}}));
    EXPECT_EQ(c.containing.at(out), (std::vector<std::size_t>{0}));
    const double m = odd_chance({0.1, q});
    const std::int64_t lowered = weight_of(std::min(0.1 / m, 1.0));
    if (q == 0.05) {
      EXPECT_EQ(lowered, 0) << "a conditional of 0.5 or more";
    }
    const GraphEdge chosen[] = {pair};
    EXPECT_EQ(c.reweighting(chosen), (std::map<GraphEdge, std::int64_t>{{out, lowered}}));
  }
}

// Parts {D0 D1} ^ {D2} at 0.01, the pair (0, 1) also alone at 0.4 and D2's
// way out also alone at 0.3: given the pair, the way out is less likely than
// it already is, so nothing gets cheaper and no second pass runs.
TEST(CorrelatedMatching, OnlyStrictlyLowerWeightsMakeASecondPass) {
  const auto model =
      model_of(3, {{0.01, {Part{{0, 1}, 0}, Part{{2}, 1}}}, {0.4, {Part{{0, 1}, 0}}}, {0.3, {Part{{2}, 1}}}});
  const CorrelatedMatching c = correlated_of(model);
  const GraphEdge chosen[] = {{0, 1}};
  EXPECT_TRUE(c.reweighting(chosen).empty());
  const std::uint32_t fired[] = {0, 1};
  const auto d = c.decode(fired);
  ASSERT_TRUE(d.ok()) << d.error().debug();
  EXPECT_EQ(*d, (CorrelatedDecode{0, 0, 0, false, {}, {}}));
}

// D0 and D1 only pair with each other; D2 leaves either directly (the
// decomposed mechanism's part, observable 1) or over D3. Plainly, the way
// over D3 is cheaper; given the pair (0, 1), the direct way is likely.
TEST(CorrelatedMatching, TheSecondPassWinsWhenTheModelExplainsItMoreCheaply) {
  const auto model = model_of(4, {{0.02, {Part{{0, 1}, 0}, Part{{2}, 1}}},
                                  {0.01, {Part{{0, 1}, 0}}},
                                  {0.2, {Part{{2, 3}, 0}}},
                                  {0.2, {Part{{3}, 0}}}});
  const CorrelatedMatching c = correlated_of(model);
  const std::uint32_t fired[] = {0, 1, 2};
  const auto d = c.decode(fired);
  ASSERT_TRUE(d.ok()) << d.error().debug();
  const std::int64_t pair = weight_of(odd_chance({0.02, 0.01}));
  EXPECT_EQ(*d, (CorrelatedDecode{1, 0, 1, true, pair + 2 * weight_of(0.2), weight_of(0.02)}));
  // Not explained by whole mechanisms, the direct way costs its plain price.
  const GraphEdge direct[] = {{0, 1}, {2, 4}}, alone[] = {{2, 4}};
  EXPECT_EQ(c.cover_cost(direct), weight_of(0.02));
  EXPECT_EQ(c.cover_cost(alone), weight_of(0.02));
  EXPECT_EQ(c.cover_cost({}), 0);
}

// As above, but the way over D3 is itself one mechanism with the pair (0, 1)
// as likely as the direct one: both passes cost the same, and the first
// pass's answer stays.
TEST(CorrelatedMatching, EqualCostsKeepTheFirstPass) {
  const auto model = model_of(4, {{0.02, {Part{{0, 1}, 0}, Part{{2}, 1}}},
                                  {0.02, {Part{{0, 1}, 0}, Part{{2, 3}, 0}, Part{{3}, 0}}},
                                  {0.01, {Part{{0, 1}, 0}}},
                                  {0.2, {Part{{2, 3}, 0}}},
                                  {0.2, {Part{{3}, 0}}}});
  const CorrelatedMatching c = correlated_of(model);
  const std::uint32_t fired[] = {0, 1, 2};
  const auto d = c.decode(fired);
  ASSERT_TRUE(d.ok()) << d.error().debug();
  // Lowered: (2, 4), (2, 3), (3, 4), and (0, 1) given (2, 3) or (3, 4).
  EXPECT_EQ(*d, (CorrelatedDecode{0, 0, 4, true, weight_of(0.02), weight_of(0.02)}));
  // The second pass did go the direct way.
  const GraphEdge direct[] = {{0, 1}, {2, 4}};
  EXPECT_EQ(c.cover_cost(direct), *d->second_cost);
}

// Three overlapping mechanisms: X over the pairs (0,1), (2,3), (4,5) saves
// most alone, but Y over (0,1), (6,7) and Z over (2,3), (8,9) save more
// together. Disjoint mechanisms of two parts pad the candidates to 24 (the
// exact search finds Y and Z) or 25 (the greedy rule takes X).
TEST(CorrelatedMatching, CoverCostSearchesExactlyUpTo24Candidates) {
  for (const std::uint32_t padding : {21U, 22U}) {
    std::vector<MechanismSpec> specs = {{0.01, {Part{{0, 1}, 0}, Part{{2, 3}, 0}, Part{{4, 5}, 0}}},
                                        {0.01, {Part{{0, 1}, 0}, Part{{6, 7}, 0}}},
                                        {0.01, {Part{{2, 3}, 0}, Part{{8, 9}, 0}}},
                                        {0.05, {Part{{4, 5}, 0}}}};
    for (std::uint32_t i = 0; i < padding; ++i) {
      const std::uint32_t d = 10 + 4 * i;
      specs.push_back({0.01, {Part{{d, d + 1}, 0}, Part{{d + 2, d + 3}, 0}}});
    }
    zuverur_frame::ErrorModel model;
    model.detectors = 10 + 4 * padding;
    for (const MechanismSpec& s : specs) model.mechanisms.push_back({s.p, {}, 0, s.parts, {}});
    const CorrelatedMatching c = correlated_of(model);
    std::vector<GraphEdge> every;
    std::int64_t base = 0;
    for (const auto& [edge, m] : c.marginals) {
      every.push_back(edge);
      base += weight_of(m);
    }
    const auto w = [&](GraphEdge e) { return weight_of(c.marginals.at(e)); };
    const std::int64_t x = w({0, 1}) + w({2, 3}) + w({4, 5}) - weight_of(0.01);
    const std::int64_t y = w({0, 1}) + w({6, 7}) - weight_of(0.01);
    const std::int64_t z = w({2, 3}) + w({8, 9}) - weight_of(0.01);
    ASSERT_TRUE(x > y && x > z && y + z > x) << "the fixture lost its point";
    const std::int64_t pads = padding * weight_of(0.01);
    const std::int64_t expected = padding + 3 > 24 ? base - (pads + x) : base - (pads + y + z);
    EXPECT_EQ(c.cover_cost(every), expected) << padding + 3 << " candidates";
  }
}

}  // namespace
}  // namespace kiv_zuverur::zuverur_match
