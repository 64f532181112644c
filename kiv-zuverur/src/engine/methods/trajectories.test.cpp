/*
 * Checks the trajectories method from its state budget up to a whole planned request. Most tests
 * build a small job by hand, adjust its form, run it through the built-in dispatch and compare the
 * JSON that comes back. Expected texts are exact where the outcome is certain, with no noise or a
 * readout flip of probability 1, and are ranges where sampling decides. One test measures the
 * estimates against the density matrix method, and the last goes through catalog::plan and
 * run_noting instead of the hand-built job.
 */
#include "engine/methods/trajectories.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "engine/catalog/catalog.hpp"
#include "engine/catalog/registry.hpp"
#include "engine/methods/runner.hpp"
#include "json.hpp"
#include "engine/planner/plan.hpp"

namespace kiv_zuverur::engine::run {
namespace {

using qasm::Kind;
using qasm::Op;

constexpr std::uint64_t kMiB = std::uint64_t{1} << 20;

// A job on a program of n qubits, qubit q measured into bit q.
struct TrajectoryJob {
  catalog::Request form;
  registry::Job job;
  catalog::Plan plan;

  // The constructor leaves form.noise, shots and observables untouched, so a test sets them before
  // run(). The 1 GiB bound leaves 768 MiB after the kept-back share, enough for the full 16 states
  // at the small sizes used here.
  TrajectoryJob(std::uint32_t n, std::vector<Op> ops, const char* options = "{}") {
    form.program.qubit_count = n;
    form.program.bit_count = n;
    form.program.ops = std::move(ops);
    for (std::uint32_t q = 0; q < n; ++q) form.program.pairs.emplace_back(q, q);
    form.options = Json::parse(options);
    plan.memory_bytes = std::uint64_t{1} << 30;
  }
  Result<Json> run(const char* method = "trajectories") {
    // The pointer is set at each run, not in the constructor, so it refers to this object's own
    // form even if the job was copied or moved.
    job.form = &form;
    job.memory_bytes = plan.memory_bytes;
    plan.method = method;
    Json document = Json::object();
    // A failed status leaves run() here as the error of its Result, which is how the refusal tests
    // read the message.
    KIV_CHECK(run_builtin(method, job, plan, document));
    return document;
  }
};

// Adds up the shots over the listed outcomes; it equals the shots answered only when no outcome
// was left out of the list.
std::uint64_t counted(const Json& doc) {
  std::uint64_t sum = 0;
  for (const auto& [outcome, count] : doc["counts"].items()) sum += count.get<std::uint64_t>();
  return sum;
}

// Keeps the order in which the members were written, so a comparison with a list also checks that
// order.
std::vector<std::string> keys(const Json& object) {
  std::vector<std::string> out;
  for (auto it = object.begin(); it != object.end(); ++it) out.push_back(it.key());
  return out;
}

TEST(TrajectoriesMethod, WithoutNoiseItRefusesAndWritesNothing) {
  TrajectoryJob f(1, {Op{Kind::X, {0}, {}}});
  f.form.shots = 10;
  EXPECT_EQ(f.run().error().message, "no noise model");
  // At 16 bytes an amplitude, 33 qubits need 128 GiB against a bound of 1 GiB. Noise is set on
  // this job so that the missing-model refusal is not what answers.
  TrajectoryJob big(33, {});
  big.form.noise = catalog::BuiltinNoise{};
  EXPECT_EQ(big.run().error().message, "TooLarge");
}

TEST(TrajectoriesMethod, MembersInOrder) {
  TrajectoryJob f(2, {Op{Kind::X, {0}, {}}});
  // A noise model with no rates set still counts as present, so the run goes ahead and its outcome
  // is certain.
  f.form.noise = catalog::BuiltinNoise{};
  f.form.shots = 50;
  f.form.observables = {{"Z1", 2.0, {{1, 'Z'}}}, {"Z0", 1.0, {{0, 'Z'}}}};
  const Json doc = f.run().value();
  EXPECT_EQ(keys(doc), (std::vector<std::string>{"accuracy", "expectations", "counts", "distinct_outcomes",
                                                 "omitted_shots", "shots"}));
  // Fifty shots make 32 trees, each one leaf without noise; one X and nothing else.
  EXPECT_EQ(json::dump(doc["accuracy"]),
            R"({"class":"estimate","trajectories":50,"histories":32,"gate_applications":32,"note":"each shot is an )"
            R"(independent noisy trajectory in law; shots that took the same errors share one state (histories counts )"
            R"(the distinct ones); expectations are means over the trajectories with their standard errors"})");
  // X puts qubit 0 in state 1, so Z0 reads -1, while qubit 1 stays 0 and Z1 reads +1, times its
  // coefficient 2. Every trajectory agrees, so both standard errors are exactly 0.
  EXPECT_EQ(json::dump(doc["expectations"]),
            R"([{"observable":"Z1","coeff":2.0,"value":2.0,"stderr":0.0},)"
            R"({"observable":"Z0","coeff":1.0,"value":-1.0,"stderr":0.0}])");
  // Qubit 0 lands in bit 0, the rightmost character.
  EXPECT_EQ(json::dump(doc["counts"]), R"({"01":50})");
  EXPECT_EQ(doc["shots"], 50u);
  // No shots and no observables: the accuracy alone, of the default count.
  TrajectoryJob quiet(1, {});
  quiet.form.noise = catalog::BuiltinNoise{};
  const Json alone = quiet.run().value();
  EXPECT_EQ(keys(alone), std::vector<std::string>{"accuracy"});
  EXPECT_EQ(alone["accuracy"]["trajectories"], 1000u);
}

// The count the run took is said whenever it is not what was asked: an
// option held to its range, and shots answered other than those asked (each
// trajectory is one shot), which once cut 200 shots to 100 without a word.
TEST(TrajectoriesMethod, TheTrajectoryCount) {
  struct Case {
    const char* options;
    std::uint64_t shots;
    std::uint64_t trajectories;
    std::vector<std::string> notes;
  };
  // Options of 0 and 5000000 are pulled into the range 1 to 1000000 with a note. With 0 and 200
  // shots both notes appear, range first, and the second quotes the option as given, not the 1
  // used. The values 2.5 and -3 are passed over without a note: the count falls back to the 7
  // shots asked, or to 1000 when none are.
  const Case cases[] = {
      {R"({"trajectories":0})", 0, 1, {"options.trajectories 0 is below 1: 1 used"}},
      {R"({"trajectories":5000000})", 0, 1000000, {"options.trajectories 5000000 is above 1000000: 1000000 used"}},
      {R"({"trajectories":300})", 100, 300,
       {"options.trajectories 300: each trajectory is one shot, so the counts hold 300 shots, not the 100 asked"}},
      {R"({"trajectories":100})", 200, 100,
       {"options.trajectories 100: each trajectory is one shot, so the counts hold 100 shots, not the 200 asked"}},
      {R"({"trajectories":0})", 200, 1,
       {"options.trajectories 0 is below 1: 1 used",
        "options.trajectories 0: each trajectory is one shot, so the counts hold 1 shot, not the 200 asked"}},
      {R"({"trajectories":200})", 200, 200, {}},
      {R"({"trajectories":2.5})", 7, 7, {}},
      {R"({"trajectories":-3})", 0, 1000, {}},
  };
  for (const Case& c : cases) {
    TrajectoryJob f(1, {Op{Kind::H, {0}, {}}}, c.options);
    f.form.noise = catalog::BuiltinNoise{.dephasing = 0.1};
    f.form.shots = c.shots;
    const Json doc = f.run().value();
    EXPECT_EQ(doc["accuracy"]["trajectories"], c.trajectories) << c.options;
    if (c.shots > 0) {
      // The shots answered are the trajectories, as the note says.
      EXPECT_EQ(doc["shots"], c.trajectories) << c.options;
      EXPECT_EQ(counted(doc), c.trajectories) << c.options;
    } else {
      EXPECT_FALSE(doc.contains("counts")) << c.options;
    }
    // A document without "notes" is read as an empty list, so the cases that expect silence use
    // the same comparison.
    const Json notes = doc.contains("notes") ? doc["notes"] : Json::array();
    EXPECT_EQ(notes, Json(c.notes)) << c.options;
  }
}

TEST(TrajectoriesMethod, ReadoutFlipsTheMeasuredBits) {
  // Readout 1 flips every bit of every outcome.
  TrajectoryJob f(3, {Op{Kind::X, {1}, {}}});
  f.form.noise = catalog::BuiltinNoise{.readout = 1.0};
  f.form.shots = 64;
  // X on qubit 1 alone reads "010", and flipping all three bits gives "101".
  EXPECT_EQ(json::dump(f.run().value()["counts"]), R"({"101":64})");
  // A share of them flips, so a job with readout noise never gets clean counts.
  TrajectoryJob some(1, {});
  some.form.noise = catalog::BuiltinNoise{.readout = 0.25};
  some.form.shots = 4000;
  const Json doc = some.run().value();
  const auto ones = doc["counts"]["1"].get<std::uint64_t>();
  // The mean is 4000 · 0.25 = 1000 ones. For independent flips the standard deviation is about 27,
  // so the window of 150 either way is more than five of them.
  EXPECT_GT(ones, 850u);
  EXPECT_LT(ones, 1150u);
}

TEST(TrajectoriesMethod, OutcomeStringsFollowTheMeasurements) {
  struct Case {
    const char* name;
    std::vector<qasm::Pair> pairs;  // (qubit, bit)
    std::uint32_t bits;
    const char* counts;
  };
  // X on qubit 0 of two qubits: basis index 2.
  const Case cases[] = {
      {"crossed", {{0, 1}, {1, 0}}, 2, R"({"10":20})"},
      {"a bit no qubit writes stays 0", {{0, 2}}, 3, R"({"100":20})"},
      {"a bit two qubits write reads 1 when either does", {{0, 0}, {1, 0}}, 1, R"({"1":20})"},
      {"and when the 1 comes first", {{1, 0}, {0, 0}}, 1, R"({"1":20})"},
  };
  for (const Case& c : cases) {
    TrajectoryJob f(2, {Op{Kind::X, {0}, {}}});
    f.form.program.pairs = c.pairs;
    // The bit count has to change along with the pairs: measured_bits faults on a pair whose bit
    // is not below it, as bit 2 would be under the constructor's count of 2.
    f.form.program.bit_count = c.bits;
    f.form.noise = catalog::BuiltinNoise{};
    f.form.shots = 20;
    EXPECT_EQ(json::dump(f.run().value()["counts"]), c.counts) << c.name;
  }
}

TEST(TrajectoriesMethod, AnEstimateThatIsNotFiniteIsNull) {
  TrajectoryJob f(1, {});
  f.form.noise = catalog::BuiltinNoise{};
  // The coefficient is part of the sampled sum, so an infinite one reaches both the value and its
  // error. JSON has no text for infinity or NaN, hence null for both.
  f.form.observables = {{"Z0", std::numeric_limits<double>::infinity(), {{0, 'Z'}}}};
  const Json entry = f.run().value()["expectations"][0];
  EXPECT_TRUE(entry["value"].is_null());
  EXPECT_TRUE(entry["stderr"].is_null());
}

TEST(TrajectoriesMethod, StatesAtOnceFromTheMemoryBound) {
  struct Case {
    std::uint64_t bound;
    std::uint32_t n;
    std::uint64_t states;
  };
  // One state of 10 qubits: 16·2^10 + 512 bytes, eight times over below 16.
  const std::uint64_t small = 8 * (16 * 1024 + 512);
  // One of 20 qubits: 16 MiB + 512 KiB.
  const std::uint64_t large = 16 * kMiB + 512 * 1024;
  // Bounds at or under 256 MiB leave nothing to share out and answer 1. With 3 · small above it
  // the division gives exactly 3, and one byte less gives 2. At 2^40 bytes the quotient for 10
  // qubits runs to millions and is cut to 16; the 50-qubit case goes through the clamp at 40
  // qubits.
  for (const Case& c : {Case{256 * kMiB, 0, 1}, Case{256 * kMiB, 20, 1}, Case{100 * kMiB, 4, 1}, Case{0, 40, 1},
                        Case{256 * kMiB + 3 * small, 10, 3}, Case{256 * kMiB + 3 * small - 1, 10, 2},
                        Case{256 * kMiB + 2 * large, 20, 2}, Case{256 * kMiB + large - 1, 20, 1},
                        Case{std::uint64_t{1} << 40, 10, 16}, Case{UINT64_MAX, 50, 16}}) {
    EXPECT_EQ(trajectory_states(c.bound, c.n), c.states) << c.bound << " for " << c.n;
  }
}

TEST(TrajectoriesMethod, EstimatesAgreeWithTheDensityMatrix) {
  std::vector<Op> ops;
  for (int layer = 0; layer < 3; ++layer) {
    for (std::uint32_t q = 0; q < 4; ++q) ops.push_back(Op{q % 2 ? Kind::Rx : Kind::Ry, {q}, {0.4 + 0.3 * q + layer}});
    // Even layers join qubits (0, 1) and (2, 3), odd layers join (1, 2), so the three layers
    // entangle the whole row and the two-qubit noise reaches each qubit.
    for (std::uint32_t q = layer % 2; q + 1 < 4; q += 2) ops.push_back(Op{Kind::Cx, {q, q + 1}, {}});
  }
  const catalog::BuiltinNoise noise{.depolarizing_1q = 0.01, .depolarizing_2q = 0.03, .amplitude_damping = 0.02,
                                    .dephasing = 0.015, .readout = 0.02};
  // Both jobs get the same gates, noise and observables; only the sampled one carries a trajectory
  // count.
  TrajectoryJob sampled(4, ops, R"({"trajectories":100000})"), exact(4, ops);
  for (TrajectoryJob* f : {&sampled, &exact}) {
    f->form.noise = noise;
    f->form.observables = {{"Z0", 1.0, {{0, 'Z'}}}, {"XX", 0.5, {{1, 'X'}, {2, 'X'}}}};
  }
  const Json a = sampled.run().value();
  const Json b = exact.run("density_matrix").value();
  EXPECT_EQ(a["accuracy"]["trajectories"], 100000u);
  for (std::size_t i = 0; i < 2; ++i) {
    const double value = a["expectations"][i]["value"].get<double>();
    const double stderr_ = a["expectations"][i]["stderr"].get<double>();
    const double want = b["expectations"][i]["value"].get<double>();
    EXPECT_GT(stderr_, 0.0) << i;
    // The allowance scales with the reported error, so this checks the error as well as the mean:
    // one reported far too small would fail here.
    EXPECT_LT(std::abs(value - want), 4 * stderr_) << i << ": " << value << " against " << want;
  }
  // The noise branched the trajectories without giving each its own state.
  const auto histories = a["accuracy"]["histories"].get<std::uint64_t>();
  EXPECT_GT(histories, 32u);
  EXPECT_LT(histories, 100000u);
}

// The whole road, from a request through planning and the runner.
TEST(TrajectoriesMethod, RequestsThroughTheRunner) {
  Json request = Json::object();
  request["qasm"] = "OPENQASM 3.0; include \"stdgates.inc\"; qubit[2] q; bit[2] c; x q[0]; c = measure q;";
  request["method"] = "trajectories";
  request["noise"] = Json::parse(R"({"readout":1})");
  request["shots"] = 30;
  auto plan = catalog::plan(request, std::uint64_t{1} << 30);
  // Stops the test on a failed plan, since *plan is dereferenced below.
  ASSERT_TRUE(plan.ok()) << plan.error().message;
  std::optional<Json> noted;
  auto ran = run_noting(request, *plan, noted);
  ASSERT_TRUE(ran.ok()) << ran.error().message;
  EXPECT_EQ((*ran)["method"], "trajectories");
  // The measurement alone would read "01", with qubit 0 in the rightmost place; readout 1 flips
  // both bits to "10".
  EXPECT_EQ(json::dump((*ran)["counts"]), R"({"10":30})");
  EXPECT_EQ((*ran)["shots"], 30u);
}

}  // namespace
}  // namespace kiv_zuverur::engine::run
