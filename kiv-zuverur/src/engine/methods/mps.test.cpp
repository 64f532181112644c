/*
 * Tests the matrix product state method on small circuits whose answers can be worked by hand, and
 * on random ones that check the price against the work. Most go through on_the_chain, which prices
 * the form as the catalog does and runs it with no stop flag. The budget tests call mps directly
 * with an altered plan and compare the exact refusal text. Bond limits, truncation and the cutoff
 * are read back from the accuracy member.
 */
#include "engine/methods/mps.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>
#include <numbers>
#include <string>

#include "engine/catalog/catalog.hpp"
#include "engine/catalog/catalog.test.hpp"
#include "engine/run/run.hpp"
#include "json.hpp"
#include "splitmix.hpp"
#include "zuverur_tn/mps_price.hpp"
#include "zuverur_tn/zuverur_mpsim.hpp"

namespace kiv_zuverur::engine::run::mps_tests {
namespace {

using catalog::testing::form_of;
using qasm::Kind;
using qasm::Op;

// The plan the catalog prices the form at, metered on one job's share when
// its price passes that.
catalog::Plan priced(const catalog::Request& form) {
  catalog::Plan plan;
  plan.method = "mps";
  plan.work = std::min(catalog::mps_work(form, catalog::mps_bond(form)), catalog::kMpsMost);
  return plan;
}

Result<Json> on_the_chain(const catalog::Request& form) {
  Json document = Json::object();
  KIV_CHECK(mps(form, priced(form), nullptr, document));
  return document;
}

// One- and two-qubit gates at random angles on random qubits, after an H on
// each, and a Toffoli now and then.
std::vector<Op> random_ops(std::uint32_t n, std::size_t count, std::uint64_t seed) {
  // The circuit follows from the seed alone, so a failing case can be run again.
  splitmix::SplitMix64 g(seed);
  std::vector<Op> ops;
  for (std::uint32_t q = 0; q < n; ++q) ops.push_back(Op{Kind::H, {q}, {}});
  for (std::size_t i = 0; i < count; ++i) {
    const auto a = static_cast<std::uint32_t>(g.next() % n);
    // The offset from a is 1 to n - 1, so b never equals a; n must be at least 2. For n = 10, a =
    // 7 and a draw of 5 modulo 9, b is 13 % 10 = 3.
    const auto b = static_cast<std::uint32_t>((a + 1 + g.next() % (n - 1)) % n);
    // Takes the qubit after b, or the one after a when that would be a itself: a = 4, b = 3 gives
    // c = 5.
    const auto c = static_cast<std::uint32_t>((b + 1) % n == a ? (a + 1) % n : (b + 1) % n);
    switch (g.next() % 4) {
      case 0: ops.push_back(Op{Kind::Rx, {a}, {g.next_double() * 6}}); break;
      case 1: ops.push_back(Op{Kind::Cx, {a, b}, {}}); break;
      case 2: ops.push_back(Op{Kind::Rzz, {a, b}, {g.next_double() * 6}}); break;
      // With three or more qubits c differs from both. With two it equals b, and a Cz stands in
      // for the Toffoli.
      default: ops.push_back(c == a || c == b ? Op{Kind::Cz, {a, b}, {}} : Op{Kind::Ccx, {a, b, c}, {}}); break;
    }
  }
  return ops;
}

catalog::Request bell_pair(const char* options = "{}") {
  // H then CX leaves equal weight on 00 and 11, the smallest state that needs a bond of 2.
  catalog::Request form = form_of(2, {Op{Kind::H, {0}, {}}, Op{Kind::Cx, {0, 1}, {}}});
  form.options = Json::parse(options);
  return form;
}

TEST(Mps, BellPairIsExactWithCountsExpectationsAndAmplitudes) {
  catalog::Request form = bell_pair();
  form.shots = 400;
  form.seed = 5;
  // The ZZ product reads +1 on both outcomes, so the coefficient alone gives -2.
  form.observables = {catalog::Observable{"ZZ", -2.0, {{0, 'Z'}, {1, 'Z'}}}};
  form.amplitudes = {"00", "01", "11"};
  const Json doc = on_the_chain(form).value();
  EXPECT_EQ(json::dump(doc["accuracy"]),
            R"({"class":"exact","max_bond":64,"max_bond_used":2,)"
            R"("note":"no truncation dropped weight beyond the cutoff's rounding"})");
  EXPECT_FALSE(doc.contains("warning"));
  const Json& counts = doc["counts"];
  ASSERT_EQ(counts.size(), 2u);
  EXPECT_EQ(counts["00"].get<std::uint64_t>() + counts["11"].get<std::uint64_t>(), 400u);
  // About 200 are expected with a standard deviation of 10, so 150 lies five of them below.
  EXPECT_GT(counts["00"].get<std::uint64_t>(), 150u);
  EXPECT_EQ(doc["omitted_shots"], 0u);
  EXPECT_NEAR(doc["expectations"][0]["value"].get<double>(), -2.0, 1e-12);
  const Json& a = doc["amplitudes"];
  EXPECT_NEAR(a[0]["re"].get<double>(), 1 / std::numbers::sqrt2, 1e-12);
  EXPECT_NEAR(a[1]["re"].get<double>(), 0.0, 1e-12);
  EXPECT_NEAR(a[2]["re"].get<double>(), 1 / std::numbers::sqrt2, 1e-12);
  // Same job, same bytes.
  EXPECT_EQ(json::dump(on_the_chain(form).value()), json::dump(doc));
}

TEST(Mps, BitPlacesOfShotsAndAmplitudes) {
  // X on qubit 0 only; qubit 0 is measured into bit 1, qubit 1 into bit 0.
  catalog::Request form = form_of(2, {Op{Kind::X, {0}, {}}}, 3);
  // Crossing the pairs separates the two conventions. Counts name bits, so qubit 0 shows up in the
  // left character, while amplitudes name qubits with qubit 0 rightmost: the same state is "10" in
  // one and "01" in the other.
  form.program.pairs = {{0, 1}, {1, 0}};
  form.amplitudes = {"01", "10"};
  const Json doc = on_the_chain(form).value();
  EXPECT_EQ(json::dump(doc["counts"]), R"({"10":3})");
  EXPECT_NEAR(doc["amplitudes"][0]["re"].get<double>(), 1.0, 1e-12);
  EXPECT_NEAR(doc["amplitudes"][1]["re"].get<double>(), 0.0, 1e-12);
}

TEST(Mps, BondLimitAndCutoffFromTheOptions) {
  struct Case {
    const char* options;
    std::uint64_t bond;
    double cutoff;
  };
  // In turn: the defaults; a bond of 0 raised to 1 and a cutoff capped at 0.01; a bond capped at
  // 256 and a negative cutoff raised to 0; values of the wrong type falling back to the defaults;
  // and values in range kept.
  for (const Case& c : {Case{"{}", 64, 1e-12}, Case{R"({"max_bond":0,"cutoff":0.5})", 1, 0.01},
                        Case{R"({"max_bond":1000,"cutoff":-1})", 256, 0.0},
                        Case{R"({"max_bond":2.5,"cutoff":"small"})", 64, 1e-12},
                        Case{R"({"max_bond":3,"cutoff":0.001})", 3, 0.001}}) {
    const catalog::Request form = bell_pair(c.options);
    EXPECT_EQ(mps_cutoff(form), c.cutoff) << c.options;
    EXPECT_EQ(on_the_chain(form).value()["accuracy"]["max_bond"], c.bond) << c.options;
  }
  // The chain drops what lies below the cutoff the arm settled: Ry(θ) then CX
  // splits into weights cos²(θ/2) and sin²(θ/2), 0.0025 at θ = 0.1 and 0.022
  // at θ = 0.3.
  struct Kept {
    double theta;
    const char* options;
    std::uint64_t bond;
  };
  // The 0.5 is clamped to 0.01. The weight 0.0025 falls below that and leaves a bond of 1, while
  // 0.022 stays above it and needs 2.
  for (const Kept& k : {Kept{0.1, "{}", 2}, Kept{0.1, R"({"cutoff":0.5})", 1}, Kept{0.3, R"({"cutoff":0.5})", 2}}) {
    catalog::Request form = form_of(2, {Op{Kind::Ry, {0}, {k.theta}}, Op{Kind::Cx, {0, 1}, {}}});
    form.options = Json::parse(k.options);
    EXPECT_EQ(on_the_chain(form).value()["accuracy"]["max_bond_used"], k.bond) << k.theta << k.options;
  }
}

TEST(Mps, ATruncatedRunIsHeuristicAndWarnsBelowNinetyPercent) {
  // A bond of 1 cannot hold the Bell pair: half the weight goes.
  const Json doc = on_the_chain(bell_pair(R"({"max_bond":0})")).value();
  const Json& a = doc["accuracy"];
  EXPECT_EQ(a["class"], "heuristic");
  std::vector<std::string> keys;
  for (auto it = a.begin(); it != a.end(); ++it) keys.push_back(it.key());
  // The order of members is part of the check, and the note of an exact run must be absent.
  EXPECT_EQ(keys, (std::vector<std::string>{"class", "max_bond", "max_bond_used", "discarded_weight",
                                            "fidelity_estimate", "truncations"}));
  EXPECT_EQ(a["max_bond_used"], 1u);
  EXPECT_GT(a["truncations"].get<std::uint64_t>(), 0u);
  EXPECT_TRUE(doc.contains("warning"));

  struct Case {
    double fidelity;
    std::uint64_t truncations;
    const char* warning;  // none when null
  };
  // An estimate of 0.95 is above the threshold, and 0.5 with no truncations counts as exact, so
  // neither warns. 0.89951 does warn although it prints as 0.900, since the comparison comes
  // before rounding.
  for (const Case& c : {Case{0.85, 2, "0.850"}, Case{0.95, 2, nullptr}, Case{0.5, 0, nullptr},
                        Case{0.89951, 1, "0.900"}}) {
    zuverur_mpsim::ChainReport report;
    report.max_bond_used = 4;
    report.fidelity_estimate = c.fidelity;
    report.truncations = c.truncations;
    Json written = Json::object();
    write_mps_accuracy(report, 4, written);
    EXPECT_EQ(written["accuracy"]["class"], c.truncations == 0 ? "exact" : "heuristic");
    if (c.warning == nullptr) {
      EXPECT_FALSE(written.contains("warning")) << c.fidelity;
    } else {
      EXPECT_EQ(written["warning"], std::string("the truncation dropped weight: the fidelity estimate is ") + c.warning +
                                        "; a larger max_bond may help, or the circuit may be too entangled for this "
                                        "method");
    }
  }
}

TEST(Mps, TheReadingsReserveTheirShareOfTheJobsWork) {
  // What the readings take at the least, every bond 1, is set aside.
  catalog::Request wide = form_of(100, {}, 1000);
  // One shot visits each of the 100 sites, here with a bond of 1 on either side.
  const std::uint64_t shot = 100 * zuverur_mpsim::shot_site_units(1, 1);
  EXPECT_EQ(mps_run_budget(wide, catalog::kMpsMost), catalog::kMpsMost - 1000 * shot);
  // Without shots or other readings nothing is set aside, and the gates get the whole figure.
  EXPECT_EQ(mps_run_budget(form_of(7, {}, 0), catalog::kMpsMost), catalog::kMpsMost);
  // The cost saturates at this shot count, so the budget comes to 0; a wrapped product could have
  // left the gates a share.
  wide.shots = std::numeric_limits<std::uint64_t>::max();
  EXPECT_EQ(mps_run_budget(wide, catalog::kMpsMost), 0u);

  // With nothing left for the gates, the first gate that costs work stops
  // the run.
  catalog::Request full = form_of(4096, {Op{Kind::H, {0}, {}}}, 100000000);
  catalog::Plan plan = priced(full);
  plan.work = catalog::kMpsMost;
  Json document = Json::object();
  const Status stopped = mps(full, plan, nullptr, document);
  ASSERT_FALSE(stopped);
  EXPECT_EQ(stopped.error().message, "stopped in gate 1 of 1: " + std::to_string(zuverur_mpsim::one_qubit_units(1, 1)) +
                                         " units of work at the bond the circuit has reached (1), the most one job "
                                         "may take (400000000000); ask for a smaller max_bond [J011]");
  // Work refusals come before the first write, so the document is still empty.
  EXPECT_EQ(document, Json::object());

  // The run fits beside what its shots take at bond 1, but at the bond 2 the
  // Bell pair reaches they take more than is left.
  catalog::Request many = bell_pair();
  // The limit leaves about 64.5 units a shot, 400000000000 / 6200000000. A shot at bond 1 costs
  // less than that and one at bond 2 more, so the gates run and the later check refuses.
  many.shots = 6200000000;
  plan = priced(many);
  plan.work = catalog::kMpsMost;
  document = Json::object();
  const Status refused = mps(many, plan, nullptr, document);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().message,
            "6200000000 shots at the bond the circuit reached (2) are more work than one job has left; ask for fewer "
            "shots [J011]");
  // Expectation values and amplitudes are readings too.
  catalog::Request asked = bell_pair();
  asked.shots = 10;
  asked.observables = {catalog::Observable{"ZZ", 1.0, {{0, 'Z'}, {1, 'Z'}}}};
  asked.amplitudes = {"00"};
  plan = priced(asked);
  // The price of this small job is exactly what it spends, so one unit less is enough to refuse
  // the readings.
  plan.work -= 1;
  const Status short_of = mps(asked, plan, nullptr, document);
  ASSERT_FALSE(short_of);
  EXPECT_EQ(short_of.error().message,
            "10 shots, 1 expectation values and 1 amplitudes at the bond the circuit reached (2) are more work than "
            "one job has left; ask for fewer readings [J011]");
}

TEST(Mps, APriceIsNeverBelowWhatTheRunCountsAndAStopFlagEndsIt) {
  // Random circuits near the sizes of real jobs: each runs within its
  // price, with every reading asked.
  for (const std::uint64_t seed : {1, 2, 3}) {
    // Each seed makes another circuit of 80 gates after the opening H layer. on_the_chain grants
    // only the catalog's price, so a price set too low would come back as a refusal.
    catalog::Request form = form_of(10, random_ops(10, 80, seed), 50);
    form.observables = {catalog::Observable{"Z0", 1.0, {{0, 'Z'}}}};
    form.amplitudes = {std::string(10, '0')};
    EXPECT_TRUE(on_the_chain(form).ok()) << seed;
  }
  // The flag is raised before the run starts, so the outcome does not depend on timing.
  std::atomic<bool> stop{true};
  Json document = Json::object();
  const catalog::Request form = bell_pair();
  EXPECT_EQ(mps(form, priced(form), &stop, document).error().message, "cancelled");
}

TEST(Mps, TheChainsOwnErrorsPassUnchanged) {
  // The size limit belongs to the chain; mps hands its error on without adding a tag or wording of
  // its own.
  EXPECT_EQ(on_the_chain(form_of(5000, {})).error().message, "5000 qubits; a chain holds at most 4096");
}

}  // namespace
}  // namespace kiv_zuverur::engine::run::mps_tests
