/*
 * Checks the cutrank arm against states and laws worked out by other means: a full state vector
 * for ten qubits, values known by hand for small circuits, and a chi-square test for forty. Most
 * tests build a form, call the arm directly through a hand-made plan and compare the members of
 * the document. The last two go through the dispatch and the planner instead. Seeds are fixed, so
 * a result repeats from run to run.
 */
#include "engine/methods/cutrank.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <string>
#include <vector>

#include "engine/catalog/catalog.hpp"
#include "engine/catalog/catalog.test.hpp"
#include "engine/catalog/cutrank.test.hpp"
#include "engine/catalog/registry.hpp"
#include "engine/methods/runner.hpp"
#include "engine/methods/stabilizer_rank.hpp"
#include "json.hpp"
#include "numeric/linalg.hpp"
#include "zuverur_cutrank/zuverur_cutrank.hpp"
#include "engine/planner/plan.hpp"

namespace kiv_zuverur::engine::run::cutrank_tests {
namespace {

using catalog::testing::form_of;
using cutrank_testing::Amplitude;
using qasm::Kind;
using qasm::Op;

// Only the method and the memory are set here. The arm reads just the memory, which lets a test
// choose the precision through it.
catalog::Plan plan_with(std::uint64_t memory_bytes) {
  catalog::Plan plan;
  plan.method = "cutrank";
  plan.memory_bytes = memory_bytes;
  return plan;
}

// A refusal is recorded as a test failure but does not stop the caller, which then gets the
// document as far as it was written. The default memory is 2^30 bytes.
Json run_arm_ok(const catalog::Request& form, std::uint64_t memory_bytes = std::uint64_t{1} << 30) {
  Json document = Json::object();
  const Status ran = cutrank(form, plan_with(memory_bytes), document);
  if (!ran) ADD_FAILURE() << ran.error().message;
  return document;
}

// Keeps the order in which the members were written, so comparisons with a list check that order
// as well as the names.
std::vector<std::string> member_names(const Json& object) {
  std::vector<std::string> keys;
  for (auto it = object.begin(); it != object.end(); ++it) keys.push_back(it.key());
  return keys;
}

// Qubit n−1 first.
std::string bits_text(std::uint64_t index, std::uint32_t n) {
  std::string s(n, '0');
  for (std::uint32_t q = 0; q < n; ++q) {
    // Index 2 with n = 3 has only q = 1 set, which writes position 3 - 1 - 1 = 1 and gives "010".
    if ((index >> q) & 1) s[n - 1 - q] = '1';
  }
  return s;
}

// Compares real and imaginary parts rather than magnitudes, so a wrong global phase fails even
// when the probabilities are right.
TEST(CutRankArm, AmplitudesAreTheStatesWithItsGlobalPhaseInBothPrecisions) {
  struct Case {
    bool single;
    double tolerance;
  };
  splitmix::SplitMix64 g(404);
  for (int trial = 0; trial < 3; ++trial) {
    catalog::Request form = form_of(10, cutrank_testing::clifford_then_layer(g, 10));
    const std::vector<Amplitude> psi = cutrank_testing::state_of_program(form.program);
    std::vector<std::uint64_t> asked;
    // Draws may repeat an index. Each request still gets its own entry, which is why the list's
    // size is compared with the number asked.
    for (int k = 0; k < 64; ++k) asked.push_back(g.next() % psi.size());
    // The largest amplitude too, where a wrong phase shows most.
    std::uint64_t peak = 0;
    for (std::uint64_t y = 0; y < psi.size(); ++y) {
      if (std::abs(psi[y]) > std::abs(psi[peak])) peak = y;
    }
    // Replaces the last draw, so the number asked stays at 64.
    asked.back() = peak;
    for (std::uint64_t y : asked) form.amplitudes.push_back(bits_text(y, 10));

    const auto record = catalog::product_measured(form, true);
    ASSERT_TRUE(record.ok()) << record.error().message;
    const std::uint64_t double_bytes = catalog::cutrank_bytes(*record, false);
    // The same form runs twice, and only the memory bound changes: one byte under the double
    // table's size is enough to switch to single precision, which is held to the looser tolerance.
    for (const Case c : {Case{false, 1e-12}, Case{true, 1e-5}}) {
      // A bound equal to the double table's bytes still fits it.
      const Json doc = run_arm_ok(form, c.single ? double_bytes - 1 : double_bytes);
      EXPECT_EQ(member_names(doc), (std::vector<std::string>{"accuracy", "amplitudes"}));
      EXPECT_EQ(doc["accuracy"]["class"], c.single ? "single" : "exact");
      const Json& list = doc["amplitudes"];
      ASSERT_EQ(list.size(), asked.size());
      for (std::size_t k = 0; k < asked.size(); ++k) {
        const Amplitude expected = psi[asked[k]];
        EXPECT_EQ(list[k]["bits"], form.amplitudes[k]);
        EXPECT_NEAR(list[k]["re"].get<double>(), expected.real(), c.tolerance) << trial << " " << asked[k];
        EXPECT_NEAR(list[k]["im"].get<double>(), expected.imag(), c.tolerance) << trial << " " << asked[k];
      }
    }
  }
}

TEST(CutRankArm, AccuracyFromTheRanksAlongTheOrder) {
  // The record is filled by hand with ranks alone, which is all the accuracy reads from it.
  zuverur_cutrank::ProductMeasured record;
  record.ranks = {1, 2, 1, 0};
  const Json a = cutrank_accuracy(record, false);
  EXPECT_EQ(member_names(a), (std::vector<std::string>{"class", "max_cut", "order_work", "note"}));
  EXPECT_EQ(json::dump(a["max_cut"]), "2");
  // The sum of 2^rank along the order: 2 + 4 + 2 + 1 = 9.
  EXPECT_EQ(json::dump(a["order_work"]), "9.0");
  EXPECT_EQ(cutrank_accuracy(record, true)["class"], "single");
  // No qubits: no ranks, and the sum from −0.0 stays −0.0.
  const Json none = cutrank_accuracy(zuverur_cutrank::ProductMeasured{}, false);
  EXPECT_EQ(json::dump(none["max_cut"]), "0");
  EXPECT_EQ(json::dump(none["order_work"]), "-0.0");
  // Only "accuracy" without shots and bit strings.
  EXPECT_EQ(member_names(run_arm_ok(form_of(2, {Op{Kind::H, {0}, {}}}))), (std::vector<std::string>{"accuracy"}));
}

// X on qubit 1 alone tells the two reading orders apart: "10" must hold the whole amplitude and
// "01" none of it.
TEST(CutRankArm, ABitStringNamesTheHighestQubitFirst) {
  catalog::Request form = form_of(2, {Op{Kind::X, {1}, {}}});
  form.amplitudes = {"10", "01"};
  const Json doc = run_arm_ok(form);
  const Json& list = doc["amplitudes"];
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(member_names(list[0]), (std::vector<std::string>{"bits", "re", "im"}));
  EXPECT_EQ(list[0]["bits"], "10");
  EXPECT_NEAR(list[0]["re"].get<double>(), 1.0, 1e-15);
  // X maps the zero state to the one state with no extra phase, so the amplitude must be 1 + 0i
  // and not just of modulus one.
  EXPECT_NEAR(list[0]["im"].get<double>(), 0.0, 1e-15);
  EXPECT_EQ(list[1]["bits"], "01");
  EXPECT_NEAR(std::hypot(list[1]["re"].get<double>(), list[1]["im"].get<double>()), 0.0, 1e-15);
}

// The first circuit has a single possible string, which fixes the mapping to classical bits
// exactly. The second spreads over several strings and checks the total, the correlation and the
// repeat under one seed.
TEST(CutRankArm, CountsAddUpRepeatAndReadTheClassicalBits) {
  // Qubits 0 and 1 both write bit 1; bits 0 and 2 are written by none.
  catalog::Request form = form_of(3, {Op{Kind::X, {0}, {}}, Op{Kind::Ry, {2}, {0.7}}});
  // Bit 1 is the OR of qubit 0, which reads 1, and qubit 1, which reads 0, so it is 1 in each
  // shot. Qubit 2 is rotated but not measured, and its random outcome must not split the counts.
  form.program.pairs = {{0, 1}, {1, 1}};
  form.shots = 1000;
  form.seed = 9;
  const Json doc = run_arm_ok(form);
  EXPECT_EQ(member_names(doc),
            (std::vector<std::string>{"accuracy", "counts", "distinct_outcomes", "omitted_shots"}));
  EXPECT_EQ(json::dump(doc["counts"]), R"({"010":1000})");

  catalog::Request spread = form_of(3, {Op{Kind::H, {0}, {}}, Op{Kind::Cx, {0, 1}, {}}, Op{Kind::Rx, {2}, {1.1}}});
  spread.shots = 1000;
  spread.seed = 5;
  const Json first = run_arm_ok(spread);
  std::uint64_t total = 0;
  for (auto it = first["counts"].begin(); it != first["counts"].end(); ++it) {
    total += it.value().get<std::uint64_t>();
    // Qubits 0 and 1 always agree.
    EXPECT_EQ(it.key()[1], it.key()[2]) << it.key();
  }
  EXPECT_EQ(total, 1000u);
  // Two values of the correlated pair times two of qubit 2. The rarer value of qubit 2 has
  // probability sin²(0.55), about 0.27, so its two strings expect some 137 shots each and all four
  // turn up.
  EXPECT_EQ(first["distinct_outcomes"], 4u);
  // Runs the arm again with the same form and compares the whole text, so the order of the strings
  // must repeat too.
  EXPECT_EQ(json::dump(run_arm_ok(spread)), json::dump(first));
}

TEST(CutRankArm, APhaseTooCostlyToTrackIsSaidAndTheMagnitudesStayExact) {
  std::vector<Op> ops;
  // Sixty Hadamards give the all-zero string the amplitude 2^-30, and the other 4,036 qubits stay
  // at zero.
  for (std::uint32_t q = 0; q < 60; ++q) ops.push_back(Op{Kind::H, {q}, {}});
  catalog::Request form = form_of(4096, ops);
  form.amplitudes = {std::string(4096, '0')};
  const Json doc = run_arm_ok(form);
  EXPECT_EQ(member_names(doc), (std::vector<std::string>{"accuracy", "amplitudes", "global_phase"}));
  EXPECT_EQ(doc["global_phase"],
            "not fixed: tracking it exactly would take more than one job may; the amplitudes share one unknown phase, "
            "and their magnitudes and relative phases are exact");
  // Only the modulus can be checked, as the phase is left open. The tolerance is scaled by 2^-30
  // too, which makes it a relative error of 1e-11.
  const Json& a = doc["amplitudes"][0];
  // Exact but for the rounding of 4,096 steps.
  EXPECT_NEAR(std::hypot(a["re"].get<double>(), a["im"].get<double>()), std::ldexp(1.0, -30), std::ldexp(1e-11, -30));
}

TEST(CutRankPhase, NoFactorPastTheEstimateAFactorOfModulusOneBelowIt) {
  std::vector<Op> many(1000000, Op{Kind::H, {4095}, {}});
  // The record is empty and does not match the 4,096 qubits, yet no error is expected: the job is
  // judged too long to track before the record matters. The answer is success without a value,
  // which callers must tell apart from a refusal.
  const auto none = catalog::cutrank_phase(form_of(4096, std::move(many)), zuverur_cutrank::ProductMeasured{}, 0, false);
  ASSERT_TRUE(none.ok()) << none.error().message;
  EXPECT_FALSE(none->has_value());

  const catalog::Request small = form_of(3, {Op{Kind::H, {0}, {}}, Op{Kind::S, {0}, {}}, Op{Kind::Cx, {0, 2}, {}},
                                             Op{Kind::Sx, {1}, {}}, Op{Kind::Rz, {1}, {0.4}}});
  const auto record = catalog::product_measured(small, false);
  ASSERT_TRUE(record.ok()) << record.error().message;
  const auto phase = catalog::cutrank_phase(small, *record, record->widest_cut(), false);
  ASSERT_TRUE(phase.ok()) << phase.error().message;
  ASSERT_TRUE(phase->has_value());
  EXPECT_NEAR(std::hypot((*phase)->re, (*phase)->im), 1.0, 1e-9);

  // The record still has three qubits while this form has two, and the mismatch is refused instead
  // of giving a phase for another circuit.
  const auto other = catalog::cutrank_phase(form_of(2, {Op{Kind::H, {0}, {}}}), *record, 3, false);
  ASSERT_FALSE(other.ok());
  EXPECT_EQ(other.error().message, "2 final gates for 3 qubits");
}

TEST(CutRankArm, TheGpuFormIsRefusedWhateverTheJob) {
  catalog::Request form = form_of(1, {Op{Kind::H, {0}, {}}});
  form.shots = 10;
  Json request = Json::object();
  registry::Job job;
  job.form = &form;
  // The job holds plain pointers, so the form and the request must outlive the call.
  job.request = &request;
  const catalog::Plan plan = plan_with(std::uint64_t{1} << 30);
  Json document = Json::object();
  const Status ran = run_builtin("cutrank_single", job, plan, document);
  ASSERT_FALSE(ran.ok());
  EXPECT_EQ(ran.error().message, "this build has no GPU cut-rank table");
  // The refusal comes before anything is written, so the document is still the empty object.
  EXPECT_EQ(document, Json::object());
}

// The 99% point of the chi-square law with k degrees of freedom (Wilson and
// Hilferty's cube-root form).
double chi_square_99(double k) {
  // The approximation is close already for small k: k = 10 gives about 23.24, where the exact
  // point is 23.21. It divides by k, so k must be positive.
  const double v = 2.0 / (9.0 * k);
  return k * std::pow(1.0 - v + 2.3263478740408408 * std::sqrt(v), 3);
}

// The circuit is written twice, as text for the planner and runner and as operations for the
// reference record. The two must stay the same gate for gate, or the counts are tested against
// another law.
TEST(CutRankArm, AFortyQubitGhzWithRotationsRunsOnAutoWithItsExactLaw) {
  std::string qasm = "OPENQASM 3.0; include \"stdgates.inc\"; qubit[40] q; bit[40] c; h q[0];";
  std::vector<Op> ops{Op{Kind::H, {0}, {}}};
  for (std::uint32_t k = 1; k < 40; ++k) {
    qasm += " cx q[" + std::to_string(k - 1) + "], q[" + std::to_string(k) + "];";
    ops.push_back(Op{Kind::Cx, {k - 1, k}, {}});
  }
  for (std::uint32_t k = 0; k < 40; ++k) {
    qasm += " rx(0.3) q[" + std::to_string(k) + "];";
    ops.push_back(Op{Kind::Rx, {k}, {0.3}});
  }
  qasm += " c = measure q;";
  constexpr std::uint64_t kShots = 4000;
  Json request = Json::object();
  request["qasm"] = qasm;
  request["shots"] = kShots;
  request["seed"] = 12;
  request["method"] = "auto";
  const auto plan = catalog::plan(request, catalog::testing::k16GiB);
  ASSERT_TRUE(plan.ok()) << plan.error().message;
  EXPECT_EQ(plan->method, "cutrank");
  std::optional<Json> noted;
  const auto result = run_noting(request, *plan, noted);
  ASSERT_TRUE(result.ok()) << result.error().message;
  EXPECT_EQ((*result)["method"], "cutrank");
  EXPECT_EQ((*result)["accuracy"]["class"], "exact");
  // Needed by the statistic below: it takes every shot to be listed in the counts.
  EXPECT_EQ((*result)["omitted_shots"], 0u);

  const auto record = catalog::product_measured(form_of(40, ops), false);
  ASSERT_TRUE(record.ok()) << record.error().message;
  // Outcomes expected at least five times each get a bin; the rest share one.
  double statistic = 0.0;
  double binned_mass = 0.0;
  std::uint64_t binned_shots = 0;
  std::uint64_t bins = 0;
  for (auto it = (*result)["counts"].begin(); it != (*result)["counts"].end(); ++it) {
    // A width of 1 is enough for this chain, and the unknown global phase does not matter because
    // only the squared modulus is used.
    const auto a = record->amplitude_in(target_of(it.key()), 1, false);
    ASSERT_TRUE(a.ok());
    const double p = a->re * a->re + a->im * a->im;
    EXPECT_GT(p, 1e-30) << it.key() << " is not an outcome of the program";
    const double expected = p * kShots;
    // The two strings without a flip expect about 810 shots each and the 80 strings one flip away
    // about 18.5, while two flips leave about 0.4. So at most 82 strings get a bin, well over the
    // 40 asked for below.
    if (expected < 5.0) continue;
    const double observed = static_cast<double>(it.value().get<std::uint64_t>());
    statistic += (observed - expected) * (observed - expected) / expected;
    binned_mass += p;
    binned_shots += it.value().get<std::uint64_t>();
    ++bins;
  }
  ASSERT_GT(bins, 40u);
  // Everything without its own bin falls here, including an outcome that was never drawn. About
  // 0.22 of the mass is left, so the division below is far from zero.
  const double rest_expected = (1.0 - binned_mass) * kShots;
  const double rest_observed = static_cast<double>(kShots - binned_shots);
  statistic += (rest_observed - rest_expected) * (rest_observed - rest_expected) / rest_expected;
  // The bins and the rest make bins + 1 cells, and the fixed total of shots takes one degree of
  // freedom away, which leaves bins.
  EXPECT_LT(statistic, chi_square_99(static_cast<double>(bins)));
}

}  // namespace
}  // namespace kiv_zuverur::engine::run::cutrank_tests
