#include "engine/methods/mps.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>

#include "engine/catalog/catalog.test.hpp"
#include "engine/run/run.hpp"
#include "json.hpp"
#include "zuverur_tn/zuverur_mpsim.hpp"

namespace kiv_zuverur::engine::run::mps_tests {
namespace {

using catalog::testing::form_of;
using qasm::Kind;
using qasm::Op;

Result<Json> on_the_chain(const catalog::Request& form) {
  Json document = Json::object();
  KIV_CHECK(mps(form, document));
  return document;
}

catalog::Request bell_pair(const char* options = "{}") {
  catalog::Request form = form_of(2, {Op{Kind::H, {0}, {}}, Op{Kind::Cx, {0, 1}, {}}});
  form.options = Json::parse(options);
  return form;
}

TEST(Mps, BellPairIsExactWithCountsExpectationsAndAmplitudes) {
  catalog::Request form = bell_pair();
  form.shots = 400;
  form.seed = 5;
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

TEST(Mps, TheShotsReserveTheirShareOfTheJobsWork) {
  EXPECT_EQ(mps_run_budget(100, 1000000000), 200000000000u);
  EXPECT_EQ(mps_run_budget(7, 0), 400000000000u);
  EXPECT_EQ(mps_run_budget(4096, 100000000), 0u);
  EXPECT_EQ(mps_run_budget(4096, std::numeric_limits<std::uint64_t>::max()), 0u);

  // With nothing left for the gates, the first gate that costs work stops the run.
  catalog::Request wide = form_of(4096, {Op{Kind::H, {0}, {}}}, 100000000);
  Json document = Json::object();
  const Status stopped = mps(wide, document);
  ASSERT_FALSE(stopped);
  EXPECT_EQ(stopped.error().message,
            "stopped in gate 1 of 1: 4 units of work at the bond the circuit has reached (1), the most one job may "
            "take (400000000000); ask for a smaller max_bond [J011]");
  EXPECT_EQ(document, Json::object());

  // The run fits, but its shots at the bond reached do not: 2·2²·2 units each.
  catalog::Request many = bell_pair();
  many.shots = 30000000000;
  const auto refused = on_the_chain(many);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().message,
            "30000000000 shots at the bond the circuit reached (2) are more work than one job has left; ask for fewer "
            "shots [J011]");
}

TEST(Mps, TheChainsOwnErrorsPassUnchanged) {
  EXPECT_EQ(on_the_chain(form_of(5000, {})).error().message, "5000 qubits; a chain holds at most 4096");
}

}  // namespace
}  // namespace kiv_zuverur::engine::run::mps_tests
