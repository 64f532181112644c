/*
 * Tests the path a job takes from a request to its result document. Fixtures build programs by
 * hand and pass them to run_builtin, so the lower tests see just the members a method writes.
 * Later tests go through planning and run_noting, run_request or run_form, which put the engine's
 * own members around the method's and check what the method gave. Documents are compared as dumped
 * text or as ordered key lists, so member order and number format are part of what is pinned. The
 * last test hashes whole documents for a table of seeds and expects the same digest on several
 * thread counts.
 */
#include "engine/methods/runner.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <functional>
#include <memory>
#include <numbers>

#include "engine/request/job_request.hpp"
#include "engine/catalog/registry.hpp"
#include "hash.hpp"
#include "json.hpp"
#include "qasm/elab/read.hpp"
#include "splitmix.hpp"
#include "numeric/quantum.hpp"
#include "qasm/dyadic.hpp"
#include "zuverur_sv/zuverur_sv.hpp"
#include "engine/planner/plan.hpp"

namespace kiv_zuverur::engine::run {
namespace {

using qasm::Kind;
using qasm::Op;

// ---- helpers ----

TEST(SampleDistribution, FirstUniformComesFromTheFirstOutput) {
  // The first draw of seed 0 is the mix of the state after one increment.
  const std::uint64_t z = splitmix::mix(splitmix::kIncrement);
  // The top 53 bits plus one half, scaled by 2^-53, give a uniform that is never 0: the smallest
  // is 2^-54. The test has to repeat this formula bit for bit, since it then places a boundary
  // exactly on u.
  const double u = (static_cast<double>(z >> 11) + 0.5) * 0x1.0p-53;
  const auto split_at = [](double p0) { return std::vector<double>{p0, 1.0 - p0}; };
  // The two weights must add to exactly 1.0 in doubles. Otherwise scaling by the sum could move
  // the boundary off u, and the next check would test rounding instead of the comparison.
  ASSERT_EQ(u + (1.0 - u), 1.0);
  // A uniform exactly on the running sum goes to the later index.
  EXPECT_EQ(sample_distribution(split_at(u), 1, 0), std::vector<std::uint64_t>{1});
  // One representable step above u is the smallest first weight that still takes the shot. With
  // the check before it, this pins a strict comparison: the running sum must exceed the uniform.
  const double above = std::nextafter(u, 1.0);
  ASSERT_EQ(above + (1.0 - above), 1.0);
  EXPECT_EQ(sample_distribution(split_at(above), 1, 0), std::vector<std::uint64_t>{0});
}

TEST(SampleDistribution, EdgeCases) {
  // No shots and no outcomes both give an empty list, not an error.
  EXPECT_TRUE(sample_distribution(std::vector<double>{0.5, 0.5}, 0, 3).empty());
  EXPECT_TRUE(sample_distribution(std::vector<double>{}, 10, 3).empty());
  // Unnormalised weights; an outcome of probability 0 before the last gets no shot.
  const auto drawn = sample_distribution(std::vector<double>{2.0, 0.0, 6.0}, 1000, 9);
  ASSERT_EQ(drawn.size(), 1000u);
  // Drawn indices come back in ascending order, not in the order of the draws, so equal outcomes
  // stand together.
  EXPECT_TRUE(std::is_sorted(drawn.begin(), drawn.end()));
  const auto zeros = std::count(drawn.begin(), drawn.end(), 0u);
  EXPECT_EQ(std::count(drawn.begin(), drawn.end(), 1u), 0);
  // Weights 2 and 6 give the first outcome probability 2/8, so about 250 of 1000 shots with a
  // standard deviation near 14. The limits 180 and 320 lie about five deviations out.
  EXPECT_GT(zeros, 180);
  EXPECT_LT(zeros, 320);
  // A sum of zero sends every shot to the last outcome.
  EXPECT_EQ(sample_distribution(std::vector<double>{0.0, 0.0}, 3, 1), (std::vector<std::uint64_t>{1, 1, 1}));
  EXPECT_EQ(sample_distribution(std::vector<double>{1.0, 2.0}, 50, 4), sample_distribution(std::vector<double>{1.0, 2.0}, 50, 4));
}

TEST(Counts, OrderAndBounds) {
  // The two outcomes tied at 5 are given with "10" first and must come out with "01" first, so the
  // output does not depend on how the tally was filled.
  const Json c = counts(Tally{{"10", 5}, {"01", 5}, {"00", 7}});
  EXPECT_EQ(json::dump(c), R"({"counts":{"00":7,"01":5,"10":5},"distinct_outcomes":3,"omitted_shots":0})");
  EXPECT_EQ(json::dump(counts(Tally{})), R"({"counts":{},"distinct_outcomes":0,"omitted_shots":0})");
  const Json one = counts(Tally{{"1", 1}});
  EXPECT_EQ(one["distinct_outcomes"], 1u);
  EXPECT_EQ(one["omitted_shots"], 0u);
  struct Case {
    std::size_t bits;
    std::size_t kept;
  };
  // Each kept figure is 2^24 divided by the key length, rounded down: 16777216 / 300 gives 55924,
  // 16777216 / 1000 gives 16777, and 16777216 / 256 is exactly 65536. Longer keys therefore leave
  // room for fewer outcomes.
  for (const Case& c : {Case{300, 55924}, Case{1000, 16777}, Case{256, 65536}}) {
    Tally t;
    // Three outcomes more than fit, so that the limit is crossed by a known amount.
    const std::size_t outcomes = c.kept + 3;
    for (std::size_t i = 0; i < outcomes; ++i) {
      std::string s(c.bits, '0');
      // The low 17 bits of i go into the first 17 characters, which keeps the keys distinct: the
      // largest case has 65539 outcomes and 17 bits tell 131072 apart.
      for (std::size_t b = 0; b < 17; ++b) s[b] = ((i >> b) & 1) ? '1' : '0';
      // Two shots per outcome keep shots and outcomes apart in the checks: three dropped outcomes
      // must be reported as 6 omitted shots.
      t[s] = 2;
    }
    const Json out = counts(std::move(t));
    EXPECT_EQ(out["counts"].size(), c.kept) << c.bits;
    // The number of distinct outcomes still includes those left out of the counts.
    EXPECT_EQ(out["distinct_outcomes"], outcomes);
    EXPECT_EQ(out["omitted_shots"], 2 * (outcomes - c.kept));
  }
}

// A member that exists is replaced whole but keeps its place, so "counts" stays second and loses
// its old "0" entry. New members go to the end.
TEST(Merge, KeepsPlacesAndAppends) {
  Json doc = Json::parse(R"({"method":"m","counts":{"0":1},"x":1})");
  merge(doc, Json::parse(R"({"counts":{"1":2},"y":2})"));
  EXPECT_EQ(json::dump(doc), R"({"method":"m","counts":{"1":2},"x":1,"y":2})");
  // Merging into something that is not an object leaves it as it was.
  Json text = "s";
  merge(text, Json::parse(R"({"a":1})"));
  EXPECT_EQ(text, "s");
  EXPECT_EQ(hex(hash::Digest{}), std::string(64, '0'));
}

TEST(ExactAccuracy, PhasesAndRoundings) {
  EXPECT_EQ(json::dump(exact_accuracy(qasm::DyadicReport{})), R"({"class":"bit-exact"})");
  qasm::DyadicReport r;
  // Phases are counted in steps of 2^-33 turn. 6442450944 / 2^33 is 0.75 of a turn, which is
  // reported in radians as a quarter turn back, -π/2, while the integer member keeps the raw
  // count.
  r.phase = 6442450944;
  Json a = exact_accuracy(r);
  EXPECT_EQ(a["global_phase"]["turns_over_2_33"], 6442450944u);
  EXPECT_EQ(a["global_phase"]["radians"].get<double>(), -1.5707963267948966);
  // 2^32 steps are exactly half a turn, which stays at +π. One step more wraps to just above -π,
  // so the reported radians lie in the half-open range from -π, left out, to π, included.
  r.phase = 4294967296;
  EXPECT_EQ(exact_accuracy(r)["global_phase"]["radians"].get<double>(), 3.141592653589793);
  r.phase = 4294967297;
  EXPECT_LT(exact_accuracy(r)["global_phase"]["radians"].get<double>(), -3.14159);
  // Clearing the report also clears the phase, so the key list below shows that a phase of 0
  // writes no global_phase member.
  r = {};
  r.below = 2;
  r.below_max = 1e-15;
  r.rounded = 1;
  r.rounded_max = 2e-15;
  a = exact_accuracy(r);
  std::vector<std::string> keys;
  for (auto it = a.begin(); it != a.end(); ++it) keys.push_back(it.key());
  EXPECT_EQ(keys, (std::vector<std::string>{"class", "below_table", "moved_angles"}));
  EXPECT_EQ(a["below_table"]["angles"], 2u);
  EXPECT_EQ(a["moved_angles"]["largest_radians"].get<double>(), 2e-15);
}

// ---- the built-in methods, on programs built by hand ----

struct Fixture {
  // The request as raw JSON. It stays empty unless a test sets a member such as "fabric", which
  // the state vector reads from here and not from the form.
  Json request = Json::object();
  catalog::Request form;
  registry::Job job;
  catalog::Plan plan;

  explicit Fixture(std::uint32_t qubits, std::vector<Op> ops, std::vector<qasm::Pair> pairs, std::uint32_t bits) {
    form.program.qubit_count = qubits;
    form.program.ops = std::move(ops);
    form.program.pairs = std::move(pairs);
    form.program.bit_count = bits;
    // 1 GiB, far more than these small programs need. Tests of the memory limit lower it on the
    // plan.
    plan.memory_bytes = std::uint64_t{1} << 30;
  }
  Result<Json> run(std::string_view method) {
    // The job holds pointers into this fixture. They are set on each run and not in the
    // constructor, because fixtures are returned by value and copied, and a pointer stored earlier
    // could refer to the old object.
    job.form = &form;
    job.request = &request;
    // The job's memory follows the plan's, so a test that changes plan.memory_bytes changes both.
    job.memory_bytes = plan.memory_bytes;
    plan.method = std::string(method);
    // Starting from an empty object, the document ends up with just what the method wrote: no
    // method name, gate count or elapsed time. That is why whole dumps can be compared between
    // runs.
    Json document = Json::object();
    // A refusal from the method leaves here as the Result's error, which tests read through
    // error().
    KIV_CHECK(run_builtin(method, job, plan, document));
    return document;
  }
};

catalog::Observable obs(std::string label, double coeff, std::vector<std::pair<std::uint32_t, char>> factors) {
  return catalog::Observable{std::move(label), coeff, std::move(factors)};
}

// Pairs are {qubit, bit}. The state is (|00> + |11>)/√2, and the form asks for no shots,
// observables or amplitudes until a test adds them.
Fixture bell() {
  return Fixture(2, {Op{Kind::H, {0}, {}}, Op{Kind::Cx, {0, 1}, {}}}, {{0, 0}, {1, 1}}, 2);
}

TEST(Statevector, RotationCountsAndAmplitude) {
  // Rx(0.3) on |0> gives cos(0.15) for "0" and -i sin(0.15) for "1". Outcome "1" has probability
  // sin²(0.15), about 0.022, so roughly 22 of the 1000 shots.
  Fixture f(1, {Op{Kind::Rx, {0}, {0.3}}}, {{0, 0}}, 1);
  f.form.shots = 1000;
  f.form.seed = 7;
  f.form.amplitudes = {"0", "1"};
  const Json doc = f.run("statevector").value();
  // With no options given the fusion width is 3.
  EXPECT_EQ(json::dump(doc["accuracy"]), R"({"class":"exact","fusion":3})");
  // The fabric member appears when the request names a fabric, and this one does not.
  EXPECT_FALSE(doc.contains("fabric"));
  std::uint64_t total = 0;
  for (auto it = doc["counts"].begin(); it != doc["counts"].end(); ++it) total += it.value().get<std::uint64_t>();
  EXPECT_EQ(total, 1000u);
  EXPECT_GT(doc["counts"]["0"].get<std::uint64_t>(), doc["counts"]["1"].get<std::uint64_t>());
  const Json& one = doc["amplitudes"][1];
  EXPECT_EQ(one["bits"], "1");
  EXPECT_NEAR(one["re"].get<double>(), 0.0, 1e-12);
  EXPECT_NEAR(one["im"].get<double>(), -std::sin(0.15), 1e-12);
  EXPECT_NEAR(doc["amplitudes"][0]["re"].get<double>(), std::cos(0.15), 1e-12);
  // Same job, same bytes.
  EXPECT_EQ(json::dump(doc), json::dump(f.run("statevector").value()));
}

TEST(Statevector, OutcomeAndAmplitudeOrder) {
  for (const char* method : {"statevector", "exact"}) {
    // Flipping qubit 0 gives "01": bit 0 is the rightmost character, in the keys of the counts and
    // in the amplitude strings alike.
    Fixture f(2, {Op{Kind::X, {0}, {}}}, {{0, 0}, {1, 1}}, 2);
    f.form.shots = 20;
    f.form.amplitudes = {"01", "10"};
    const Json doc = f.run(method).value();
    EXPECT_EQ(json::dump(doc["counts"]), R"({"01":20})") << method;
    // Compared exactly, without a tolerance: an X moves amplitudes and must not round them on
    // either method.
    EXPECT_EQ(doc["amplitudes"][0]["re"].get<double>(), 1.0) << method;
    EXPECT_EQ(doc["amplitudes"][0]["im"].get<double>(), 0.0) << method;
    EXPECT_EQ(doc["amplitudes"][1]["re"].get<double>(), 0.0) << method;
  }
}

TEST(Statevector, ExpectationIsCoefficientTimesValue) {
  for (const char* method : {"statevector", "exact"}) {
    Fixture f(2, {}, {{0, 0}, {1, 1}}, 2);
    // In |00> each Z has value 1 and X has value 0, so the entries are -2 × 1, 1 × 0 and 0.5 × 1.
    // The reported value already contains the coefficient.
    f.form.observables = {obs("Z0", -2.0, {{0, 'Z'}}), obs("X0", 1.0, {{0, 'X'}}), obs("half", 0.5, {{1, 'Z'}})};
    const Json doc = f.run(method).value();
    // No shots were asked for, so the counts member is absent and not an empty object.
    EXPECT_FALSE(doc.contains("counts")) << method;
    ASSERT_EQ(doc["expectations"].size(), 3u);
    EXPECT_EQ(json::dump(doc["expectations"][0]), R"({"observable":"Z0","coeff":-2.0,"value":-2.0})") << method;
    EXPECT_EQ(doc["expectations"][1]["value"].get<double>(), 0.0) << method;
    // A negative zero would pass the equality above but print as -0.0 and change the document's
    // bytes.
    EXPECT_FALSE(std::signbit(doc["expectations"][1]["value"].get<double>())) << method;
    EXPECT_EQ(doc["expectations"][2]["value"].get<double>(), 0.5) << method;
  }
}

TEST(Statevector, FusionOption) {
  struct Case {
    const char* options;
    std::uint64_t width;
  };
  // An integer is held to the range 1 to 5: 0 becomes 1 and 9 becomes 5. A fraction, a string, a
  // negative number or no option at all falls back to the default of 3.
  for (const Case& c : {Case{R"({"fusion":0})", 1}, Case{R"({"fusion":9})", 5}, Case{R"({"fusion":2.5})", 3},
                        Case{R"({"fusion":"2"})", 3}, Case{R"({"fusion":-1})", 3}, Case{R"({"fusion":4})", 4},
                        Case{"{}", 3}}) {
    Fixture f(1, {Op{Kind::H, {0}, {}}}, {{0, 0}}, 1);
    f.form.options = Json::parse(c.options);
    EXPECT_EQ(f.run("statevector").value()["accuracy"]["fusion"], c.width) << c.options;
  }
}

TEST(Statevector, FabricCpuReportsAndWholeGatesGoDirect) {
  Fixture f = bell();
  f.request["fabric"] = "cpu";
  const Json doc = f.run("statevector").value();
  // The same program without the request member writes no fabric report, so the report is an
  // answer to having asked.
  ASSERT_TRUE(doc.contains("fabric"));
  const Json& fabric = doc["fabric"];
  EXPECT_EQ(fabric["key"], "cpu");
  EXPECT_EQ(fabric["kernel"], "kiv.zuverur.sv/run");
  EXPECT_EQ(fabric["asked"], "cpu");
  EXPECT_EQ(fabric["why"], "on the CPU, as the job asked");
  EXPECT_FALSE(fabric.contains("corpus"));
  // An X under three controls held whole runs on the state vector directly.
  Fixture w(4, {Op{Kind::X, {0}, {}}, Op{Kind::X, {1}, {}}, Op{Kind::X, {2}, {}}, Op{Kind::X, {0, 1, 2, 3}, {}}},
            {{0, 0}, {1, 1}, {2, 2}, {3, 3}}, 4);
  // The request names the CPU here too, yet no report is written, because the gate with three
  // controls keeps this job off the fabric.
  w.request["fabric"] = "cpu";
  w.form.shots = 5;
  const Json whole = w.run("statevector").value();
  EXPECT_FALSE(whole.contains("fabric"));
  EXPECT_EQ(json::dump(whole["counts"]), R"({"1111":5})");
  // A member that is not here is refused.
  Fixture m = bell();
  m.request["fabric"] = "gpu-0";
  // A named member that is absent is an error and is not quietly replaced by the CPU.
  const auto refused = m.run("statevector");
  ASSERT_FALSE(refused.ok());
  // rfind with position 0 tests for a prefix. The rest of the message is left open.
  EXPECT_EQ(refused.error().message.rfind("fabric: no member gpu-0 here; the members are cpu; ", 0), 0u);
  EXPECT_EQ(refused.error().code(), "J013");
}

TEST(Statevector, SingleHasNoGpu) {
  Fixture f = bell();
  // The expected text is that of a build without GPU kernels.
  EXPECT_EQ(f.run("statevector_single").error().message, "this build has no GPU state vector");
}

TEST(Exact, TGatesRunBitExact) {
  // The T gates on qubits 0 and 1 are diagonal, so they leave Z0 Z1 at 1 and the measured bits
  // equal. Qubit 2 stands alone and gets H then Tdg.
  Fixture f(3,
            {Op{Kind::H, {0}, {}}, Op{Kind::T, {0}, {}}, Op{Kind::Cx, {0, 1}, {}}, Op{Kind::T, {1}, {}},
             Op{Kind::H, {2}, {}}, Op{Kind::Tdg, {2}, {}}},
            {{0, 0}, {1, 1}, {2, 2}}, 3);
  f.form.shots = 100;
  f.form.seed = 3;
  f.form.observables = {obs("Z0 Z1", 1.0, {{0, 'Z'}, {1, 'Z'}}), obs("X2", 1.0, {{2, 'X'}})};
  const Json doc = f.run("exact").value();
  EXPECT_EQ(doc["accuracy"]["class"], "bit-exact");
  // The hash is 64 hexadecimal digits. Its length is checked here and not its value.
  EXPECT_EQ(doc["state_hash"].get<std::string>().size(), 64u);
  // Fixed point holds 1/√2 to 2^-30.
  EXPECT_NEAR(doc["expectations"][0]["value"].get<double>(), 1.0, 1e-8);
  // H puts qubit 2 in the state where X is 1, and Tdg turns it by π/4 about Z, which leaves
  // cos(π/4).
  EXPECT_NEAR(doc["expectations"][1]["value"].get<double>(), std::cos(std::numbers::pi / 4), 1e-8);
  std::uint64_t total = 0;
  for (auto it = doc["counts"].begin(); it != doc["counts"].end(); ++it) {
    const std::string k = it.key();
    // Character 0 is bit 2, so characters 1 and 2 are bits 1 and 0, the entangled pair.
    EXPECT_EQ(k[1], k[2]) << k;  // qubits 0 and 1 agree
    total += it.value().get<std::uint64_t>();
  }
  EXPECT_EQ(total, 100u);
  EXPECT_EQ(json::dump(doc), json::dump(f.run("exact").value()));
}

TEST(Exact, GatesThatOnlyMoveAmplitudesHaveNoFurtherAccuracyMembers) {
  // X, CX, S and Y permute amplitudes or multiply them by ±1 and ±i, which fixed point does
  // without rounding. So neither error_bound nor global_phase may appear.
  Fixture f(3, {Op{Kind::X, {0}, {}}, Op{Kind::Cx, {0, 1}, {}}, Op{Kind::S, {1}, {}}, Op{Kind::Y, {2}, {}}},
            {{0, 0}, {1, 1}}, 2);
  f.form.shots = 10;
  EXPECT_EQ(json::dump(f.run("exact").value()["accuracy"]), R"({"class":"bit-exact"})");
}

// The fixed point rounds each product to 2^-30: the bound is each rounding
// gate's own, summed, and the state the method gives lies within it.
TEST(Exact, TheErrorBoundStatesTheFixedPointsRounding) {
  const double ulp = std::ldexp(1.0, -30);
  // 1/√2 held to half a step is off by at most ulp/2. In a Hadamard or a T that error acts with a
  // factor of √2, which makes ulp/√2 for each such gate.
  const double entry = ulp / std::sqrt(2.0);
  const auto circuit = [](std::uint8_t n, std::vector<quantum::Gate> gates) {
    return quantum::Circuit{std::move(gates), n};
  };
  using quantum::BaseGate;
  const quantum::Gate h0{{}, 0, BaseGate::H, 0};
  // T on qubit 2 under a control on qubit 1.
  const quantum::Gate t2_on_1{{1}, 0, BaseGate::T, 2};
  // Each expected bound is the rounding of the written parts plus the matrix entry's error. A part
  // takes two roundings of at most ulp/2, so n parts add √n × ulp: 2 ulp for four parts, 4 ulp for
  // sixteen. After a second Hadamard the entry's error is scaled by the largest norm the first may
  // have left, 1 + 2 ulp + entry. Angles add count times largest size: 2 × 1e-14 + 3 × 2e-14.
  const struct {
    quantum::Circuit circuit;
    qasm::DyadicReport report;
    double bound;
  } cases[] = {
      {circuit(3, {{{}, 0, BaseGate::X, 0}, {{0}, 0, BaseGate::Z, 1}, {{}, 0, BaseGate::Sdg, 2}}), {}, 0.0},
      // One Hadamard on one qubit writes four parts, each two roundings.
      {circuit(1, {h0}), {}, 2 * ulp + entry},
      // On three qubits, four pairs: sixteen parts.
      {circuit(3, {h0}), {}, 4 * ulp + entry},
      // A controlled T on three qubits changes two upper amplitudes: four parts.
      {circuit(3, {t2_on_1}), {}, 2 * ulp + entry},
      {circuit(1, {h0, h0}), {}, (2 * ulp + entry) + 2 * ulp + entry * (1 + 2 * ulp + entry)},
      // Angles run as no phase or moved add their size.
      {circuit(1, {}), qasm::DyadicReport{0, 2, 1e-14, 3, 2e-14}, 2e-14 + 6e-14},
  };
  for (const auto& c : cases) {
    EXPECT_DOUBLE_EQ(exact_error_bound(c.circuit, c.report), c.bound) << c.circuit.gates.size();
  }
  // A bound of exactly 0 writes no member, which keeps documents of purely permuting circuits
  // short.
  EXPECT_FALSE(exact_accuracy({}, 0.0).contains("error_bound"));
  const Json stated = exact_accuracy({}, 1e-8)["error_bound"];
  EXPECT_EQ(stated["amplitude"], 1e-8);
  // If the state is off by e in norm, the value of a Pauli product moves by at most 2e + e², which
  // is e × (2 + e). The stated bound adds 2^-51 to that.
  EXPECT_DOUBLE_EQ(stated["expectation"].get<double>(), 1e-8 * (2 + 1e-8) + std::ldexp(1.0, -51));

  // A random circuit of Hadamards, phases and rotations by dyadic angles on
  // six qubits: every amplitude lies within the bound of the double-precision
  // state, once the global phase the accuracy states is taken out.
  splitmix::SplitMix64 g(41);
  std::vector<Op> ops;
  for (int i = 0; i < 120; ++i) {
    // Three draws are taken in each round, for a, b and the kind, even when the gate uses no
    // second qubit. The circuit therefore depends on the seed and on this order of calls.
    const auto a = static_cast<std::uint32_t>(g.next() % 6);
    // Adding 1 to 5 modulo 6 gives a partner that always differs from a.
    const auto b = static_cast<std::uint32_t>((a + 1 + g.next() % 5) % 6);
    switch (g.next() % 5) {
      case 0: ops.push_back(Op{Kind::H, {a}, {}}); break;
      case 1: ops.push_back(Op{Kind::T, {a}, {}}); break;
      case 2: ops.push_back(Op{Kind::Rz, {a}, {std::numbers::pi / 8}}); break;
      case 3: ops.push_back(Op{Kind::Cp, {a, b}, {std::numbers::pi / 16}}); break;
      default: ops.push_back(Op{Kind::Cx, {a, b}, {}}); break;
    }
  }
  // No qubit is measured: the comparison is made on amplitudes alone.
  Fixture f(6, ops, {}, 0);
  for (std::uint32_t i = 0; i < 64; ++i) {
    std::string bits(6, '0');
    // Qubit q goes to character 5 - q, so i = 1 asks for "000001". The 64 strings cover the whole
    // state in index order.
    for (std::uint32_t q = 0; q < 6; ++q) bits[5 - q] = ((i >> q) & 1) != 0 ? '1' : '0';
    f.form.amplitudes.push_back(bits);
  }
  const Json exact = f.run("exact").value();
  const Json dense = f.run("statevector").value();
  const double bound = exact["accuracy"]["error_bound"]["amplitude"].get<double>();
  // The member is missing when the phase is 0, so its absence is read as 0.
  const double phase = exact["accuracy"].contains("global_phase")
                           ? exact["accuracy"]["global_phase"]["radians"].get<double>()
                           : 0.0;
  double worst = 0.0;
  for (std::size_t i = 0; i < 64; ++i) {
    const std::complex<double> e(exact["amplitudes"][i]["re"].get<double>(), exact["amplitudes"][i]["im"].get<double>());
    const std::complex<double> d(dense["amplitudes"][i]["re"].get<double>(), dense["amplitudes"][i]["im"].get<double>());
    // The exact method's state equals the dense one times e^(-i phase), so the dense amplitude is
    // turned by the stated phase before the two are subtracted.
    worst = std::max(worst, std::abs(e - std::polar(1.0, -phase) * d));
  }
  // Some error must be visible. With a worst case of exactly 0 the check against the bound would
  // prove nothing about the bound.
  EXPECT_GT(worst, 0.0);
  EXPECT_LE(worst, bound);
}

TEST(Exact, ANonDyadicAngleIsTheLoweringsMessage) {
  // 0.3 radians is not a dyadic fraction of a turn, so the exact method has no gate sequence for
  // it and refuses instead of approximating.
  Fixture f(1, {Op{Kind::Rz, {0}, {0.3}}}, {{0, 0}}, 1);
  const auto refused = f.run("exact");
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error().code(), "Q500") << refused.error().message;
}

TEST(Stabilizer, BellPair) {
  Fixture f = bell();
  f.form.shots = 1000;
  // On the Bell pair ZZ and XX have value 1 and XY has value 0. The infinite coefficient is there
  // to see what happens to a number JSON cannot hold.
  f.form.observables = {obs("ZZ", 1.0, {{0, 'Z'}, {1, 'Z'}}), obs("XX", 1.0, {{0, 'X'}, {1, 'X'}}),
                        obs("XY", 1.0, {{0, 'X'}, {1, 'Y'}}), obs("-ZZ/2", -0.5, {{0, 'Z'}, {1, 'Z'}}),
                        obs("inf", std::numeric_limits<double>::infinity(), {{0, 'Z'}, {1, 'Z'}})};
  const Json doc = f.run("stabilizer").value();
  std::vector<std::string> keys;
  for (auto it = doc.begin(); it != doc.end(); ++it) keys.push_back(it.key());
  EXPECT_EQ(keys, (std::vector<std::string>{"accuracy", "counts", "distinct_outcomes", "omitted_shots",
                                            "outcome_dimension", "expectations"}));
  EXPECT_EQ(json::dump(doc["accuracy"]), R"({"class":"exact"})");
  std::uint64_t total = 0;
  for (auto it = doc["counts"].begin(); it != doc["counts"].end(); ++it) {
    EXPECT_TRUE(it.key() == "00" || it.key() == "11") << it.key();
    total += it.value().get<std::uint64_t>();
  }
  EXPECT_EQ(total, 1000u);
  // The possible outcomes, 00 and 11, have one free bit between them: 2^1 outcomes, so dimension
  // 1.
  EXPECT_EQ(doc["outcome_dimension"], 1u);
  const Json& e = doc["expectations"];
  EXPECT_EQ(e[0]["value"].get<double>(), 1.0);
  EXPECT_EQ(e[1]["value"].get<double>(), 1.0);
  EXPECT_EQ(e[2]["value"].get<double>(), 0.0);
  EXPECT_EQ(e[3]["value"].get<double>(), -0.5);
  // JSON has no infinity, so both the coefficient and the product are written as null and the
  // document stays valid.
  EXPECT_TRUE(e[4]["coeff"].is_null());
  EXPECT_TRUE(e[4]["value"].is_null());
}

TEST(Stabilizer, BitPlacesAndSharedBits) {
  // Qubit 0 measured into bit 2 of three: the leftmost character.
  Fixture f(1, {Op{Kind::X, {0}, {}}}, {{0, 2}}, 3);
  f.form.shots = 4;
  EXPECT_EQ(json::dump(f.run("stabilizer").value()["counts"]), R"({"100":4})");
  // Two qubits into one bit: 1 when either reads 1.
  Fixture g(2, {Op{Kind::H, {0}, {}}}, {{0, 0}, {1, 0}}, 1);
  // Qubit 1 stays |0>, so the shared bit follows qubit 0 alone and both values occur.
  g.form.shots = 400;
  const Json doc = g.run("stabilizer").value();
  EXPECT_EQ(doc["counts"]["0"].get<std::uint64_t>() + doc["counts"]["1"].get<std::uint64_t>(), 400u);
  // Nothing asked: accuracy alone.
  Fixture h = bell();
  // Without shots or observables the counts, the dimension and the expectations are left out
  // altogether.
  EXPECT_EQ(json::dump(h.run("stabilizer").value()), R"({"accuracy":{"class":"exact"}})");
}

TEST(Stabilizer, RefusalsAreTheLoweringsAndTheTableausMessages) {
  Fixture f = bell();
  // A qubit may stand once in an observable. Z times Z on the same qubit is refused and not
  // simplified to the identity.
  f.form.observables = {obs("ZZ", 1.0, {{0, 'Z'}, {0, 'Z'}})};
  EXPECT_EQ(f.run("stabilizer").error().message, "qubit 0 named twice");
  Fixture t(1, {Op{Kind::T, {0}, {}}}, {{0, 0}}, 1);
  EXPECT_EQ(t.run("stabilizer").error().message, "T is not a Clifford gate");
}

TEST(NoisyStabilizer, AccuracyCountsAndExpectations) {
  Fixture f = bell();
  // Setting a noise model sends the stabilizer method to Pauli frames, which turns the accuracy
  // class from exact to estimate and drops outcome_dimension.
  f.form.noise = catalog::BuiltinNoise{.depolarizing_2q = 0.01};
  f.form.shots = 1000;
  f.form.observables = {obs("ZZ", -2.0, {{0, 'Z'}, {1, 'Z'}})};
  const Json doc = f.run("stabilizer").value();
  std::vector<std::string> keys;
  for (auto it = doc.begin(); it != doc.end(); ++it) keys.push_back(it.key());
  EXPECT_EQ(keys, (std::vector<std::string>{"accuracy", "counts", "distinct_outcomes", "omitted_shots", "expectations"}));
  // The 10000 here is the default number of frames behind the expectations. It is separate from
  // the 1000 shots behind the counts.
  EXPECT_EQ(json::dump(doc["accuracy"]),
            R"({"class":"estimate","shots":10000,"note":"Pauli frames against a noiseless stabilizer-tableau reference: )"
            R"(counts are samples with the law of independent noisy shots; expectations are the noiseless values times )"
            R"(the mean sign of the frames, with standard errors"})");
  std::uint64_t total = 0, odd = 0;
  for (auto it = doc["counts"].begin(); it != doc["counts"].end(); ++it) {
    total += it.value().get<std::uint64_t>();
    if (it.key() == "01" || it.key() == "10") odd += it.value().get<std::uint64_t>();
  }
  EXPECT_EQ(total, 1000u);
  EXPECT_LT(odd, 40u);  // 8 of the 15 errors flip one bit: about 5 in 1000
  const Json& zz = doc["expectations"][0];
  EXPECT_EQ(zz["observable"], "ZZ");
  // Of the 15 two-qubit errors 8 flip the sign of ZZ, so its mean is 1 - 2 × 8p/15. With p = 0.01
  // that is about 0.9893, and the coefficient makes it about -1.979. Four standard errors are
  // allowed.
  EXPECT_NEAR(zz["value"].get<double>(), -2.0 * (1 - 16 * 0.01 / 15), 4 * zz["stderr"].get<double>());
  // The standard error stays positive although the coefficient is negative.
  EXPECT_GT(zz["stderr"].get<double>(), 0.0);
  // Same request, same bytes.
  EXPECT_EQ(json::dump(doc), json::dump(f.run("stabilizer").value()));
  // "trajectories": 0 runs the expectations on one shot, and says so.
  f.form.options = Json::parse(R"({"trajectories":0})");
  const Json one = f.run("stabilizer").value();
  // The accuracy states the number that ran, 1, and not the 0 that was asked for.
  EXPECT_EQ(one["accuracy"]["shots"], 1u);
  EXPECT_EQ(one["notes"], Json::array({"options.trajectories 0 is below 1: 1 used"}));
  f.form.options = Json::parse(R"({"trajectories":20000000})");
  EXPECT_EQ(f.run("stabilizer").value()["notes"],
            Json::array({"options.trajectories 20000000 is above 10000000: 10000000 used"}));
}

TEST(NoisyStabilizer, AgreesWithTheDensityMatrix) {
  const double p = 0.1;
  Fixture f = bell();
  f.form.noise = catalog::BuiltinNoise{.depolarizing_2q = p};
  f.form.observables = {obs("ZZ", 1.0, {{0, 'Z'}, {1, 'Z'}})};
  // Frames give a sampled estimate and the density matrix a computed value, so the second serves
  // as the reference for the first.
  const Json frames = f.run("stabilizer").value()["expectations"][0];
  const double exact = f.run("density_matrix").value()["expectations"][0]["value"].get<double>();
  // With p = 0.1 this is 1 - 1.6/15, about 0.8933. The density matrix has no sampling error, hence
  // the tight tolerance.
  EXPECT_NEAR(exact, 1 - 16 * p / 15, 1e-12);
  EXPECT_NEAR(frames["value"].get<double>(), exact, 4 * frames["stderr"].get<double>());
}

TEST(NoisyStabilizer, ZeroNoiseReadoutAndRefusals) {
  // All-zero noise: the gates alone, still an estimate.
  Fixture f(2, {Op{Kind::X, {0}, {}}}, {{0, 0}, {1, 1}}, 2);
  f.form.noise = catalog::BuiltinNoise{};
  f.form.shots = 30;
  f.form.observables = {obs("Z0", 1.0, {{0, 'Z'}})};
  Json doc = f.run("stabilizer").value();
  // The class follows from the noise model being present, not from its rates.
  EXPECT_EQ(doc["accuracy"]["class"], "estimate");
  EXPECT_EQ(json::dump(doc["counts"]), R"({"01":30})");
  // Each frame has the same sign, so the standard error is exactly 0. Qubit 0 was flipped, so Z0
  // is -1.
  EXPECT_EQ(json::dump(doc["expectations"][0]), R"({"observable":"Z0","coeff":1.0,"value":-1.0,"stderr":0.0})");
  // Readout 1 flips every measured bit; the expectations do not see it.
  f.form.noise = catalog::BuiltinNoise{.readout = 1.0};
  doc = f.run("stabilizer").value();
  // Readout error acts on the recorded bits after the gates: "01" becomes "10", while Z0 below
  // keeps its value.
  EXPECT_EQ(json::dump(doc["counts"]), R"({"10":30})");
  EXPECT_EQ(doc["expectations"][0]["value"].get<double>(), -1.0);
  // The tableau's and the frames' messages, unchanged.
  f.form.observables = {obs("ZZ", 1.0, {{1, 'Z'}, {1, 'Z'}})};
  EXPECT_EQ(f.run("stabilizer").error().message, "qubit 1 named twice");
  // The observables are cleared first, because their refusal would otherwise hide the one about
  // the noise.
  f.form.observables.clear();
  f.form.noise = catalog::BuiltinNoise{.dephasing = 1.5};
  EXPECT_EQ(f.run("stabilizer").error().message, "1.5 is not a probability");
  Fixture t(1, {Op{Kind::T, {0}, {}}}, {{0, 0}}, 1);
  // An all-zero noise model still takes the noisy path, which refuses T with the same words as the
  // noiseless one.
  t.form.noise = catalog::BuiltinNoise{};
  EXPECT_EQ(t.run("stabilizer").error().message, "T is not a Clifford gate");
}

TEST(Frame, MidCircuitStepsAndUnknownMethods) {
  Fixture f = bell();
  // Gate steps name an operation by its index in ops, and measure steps give qubit and bit.
  // Measuring qubit 0 before the CX is what makes this a mid-circuit program.
  f.form.program.steps = std::vector<qasm::Instr>{qasm::instr::Gate{0}, qasm::instr::Measure{0, 0},
                                                  qasm::instr::Gate{1}, qasm::instr::Measure{1, 1}};
  for (const char* method : {"exact", "mps", "tensor_network", "statevector_single"}) {
    EXPECT_EQ(f.run(method).error().message, std::string(method) + " does not run programs that measure in the middle");
  }
  Fixture g = bell();
  EXPECT_EQ(g.run("nonesuch").error().message, "unknown method nonesuch");
  // This job was never given a form. Fixture::run would set one, so run_builtin is called directly
  // here.
  registry::Job unread;
  Json doc = Json::object();
  EXPECT_EQ(run_builtin("exact", unread, g.plan, doc).error().message,
            "internal: this method reads its own program, and the job was not read");
}

TEST(Frame, MpsAndTensorNetworkReachTheirArms) {
  Fixture f = bell();
  f.form.amplitudes = {"11"};
  // The tensor network runs on the work its plan priced.
  f.plan.work = catalog::tensor_network_price(f.form).total;
  for (const char* method : {"mps", "tensor_network"}) {
    const Json doc = f.run(method).value();
    EXPECT_EQ(doc["accuracy"]["class"], "exact") << method;
    // The amplitude of 11 in the Bell state is 1/√2. Both methods must reach it to rounding error
    // on so small a circuit.
    EXPECT_NEAR(doc["amplitudes"][0]["re"].get<double>(), 1 / std::numbers::sqrt2, 1e-12) << method;
  }
}

// ---- the runner's own pieces ----

TEST(Contract, EngineMembersAndDeclaredClasses) {
  // The document as the engine leaves it before the method runs. contract compares it with the
  // document afterwards, so a changed value counts as written just as a new member does.
  const Json before = Json::parse(R"({"method":"m","qubits":1,"gates":2,"compiled":{}})");
  Json after = before;
  after["accuracy"] = {{"class", "exact"}};
  EXPECT_TRUE(contract("m", {"exact"}, before, after).ok());
  Json wrote = after;
  // Two engine members are written, elapsed_ms first, and the message names verdict. The order of
  // the check is the engine's own and not that of the document.
  wrote["elapsed_ms"] = 3;
  wrote["verdict"] = Json::object();
  EXPECT_EQ(contract("m", {"exact"}, before, wrote).error().message,
            "the method m wrote `verdict`, which the engine writes [J064]");
  Json changed = after;
  changed["gates"] = 3;
  // A removed member breaks the rule as well, but gates is looked at before compiled and is the
  // one reported.
  changed.erase("compiled");
  EXPECT_EQ(contract("m", {"exact"}, before, changed).error().message,
            "the method m wrote `gates`, which the engine writes [J064]");
  // A method that wrote no accuracy is treated as having given the empty class, which no
  // declaration contains.
  Json none = before;
  EXPECT_EQ(contract("m", {"exact", "single"}, before, none).error().message,
            "the method m gave the accuracy class \"\"; it declared [\"exact\", \"single\"] [J064]");
  EXPECT_EQ(contract("m", {"exact"}, before, Json(3)).error().message,
            "the method m gave a result that is not an object [J064]");
}

TEST(Carried, OutputsTimingAndNotes) {
  catalog::Request form;
  catalog::Plan plan;
  plan.method = "statevector";
  Json doc = Json::object();
  // Nothing to carry: the document must stay an empty object, with no empty lists added.
  carried(form, plan, doc);
  EXPECT_EQ(doc, Json::object());
  form.program.extra.outputs = {qasm::Output{"c", "bit[2]", qasm::OutputBits{{0, 1}}},
                                qasm::Output{"r", "float[64]", qasm::OutputValueOf{"float[64]", 1.5}}};
  // A barrier has no duration, so on its own it causes no timing note. The delay added later does.
  form.program.extra.timing = {qasm::Timing{{0}, std::nullopt, 0, qasm::Timing::Kind::Barrier}};
  carried(form, plan, doc);
  EXPECT_EQ(json::dump(doc), R"({"outputs":[{"name":"c","type":"bit[2]","bits":[0,1]},)"
                             R"({"name":"r","type":"float[64]","value":1.5}]})");
  form.program.extra.timing.push_back(qasm::Timing{{0}, std::nullopt, 0, qasm::Timing::Kind::Delay});
  // The second call works on a document that already has outputs and adds the timing member beside
  // them.
  carried(form, plan, doc);
  EXPECT_EQ(doc["timing"]["why"],
            "statevector applies the gates in order and no durations: the program's delays, boxes and stretches "
            "change nothing it computes");
  EXPECT_EQ(doc["timing"]["code"], "Q400");
}

TEST(Started, StampsWholeMilliseconds) {
  Json doc = Json::object();
  // A start in the future gives a negative duration. It must be held to 0, because in an unsigned
  // number it would wrap to a huge value.
  Started{std::chrono::steady_clock::now() + std::chrono::hours(1)}.stamp(doc);
  EXPECT_EQ(doc["elapsed_ms"], 0u);
  Started{std::chrono::steady_clock::now() - std::chrono::milliseconds(2500)}.stamp(doc);
  // At least and not exactly: some time passes between taking the clock and stamping.
  EXPECT_GE(doc["elapsed_ms"].get<std::uint64_t>(), 2500u);
}

}  // namespace
}  // namespace kiv_zuverur::engine::run

namespace kiv_zuverur::engine::run {
namespace {

// A plan written by hand, for tests that must reach the runner without the planner choosing or
// refusing the method first.
catalog::Plan plan_of(std::string method) {
  catalog::Plan plan;
  plan.method = std::move(method);
  plan.memory_bytes = std::uint64_t{1} << 30;
  return plan;
}

// Declares var as the Result itself, so callers read the value with * or ->. ASSERT_TRUE returns
// from the enclosing function on failure, so the macro fits void functions such as test bodies.
// The statements are not wrapped in a block, because var has to outlive them.
#define RUN_OK(var, expr) \
  auto var = (expr);      \
  ASSERT_TRUE(var.ok()) << var.error().message

// Just Clifford gates and final measurements, so the automatic choice can fall on the stabilizer.
constexpr const char* kBell = "OPENQASM 3.0; include \"stdgates.inc\"; qubit[2] q; bit[2] c; h q[0]; cx q[0], q[1]; "
                              "c = measure q;";

// Plans and then runs one request under 1 GiB, the way a job goes through the engine. A refusal
// from either step comes back as the same kind of error, so tests need not know which step
// refused. The noted slot is dropped.
Result<std::pair<catalog::Plan, Json>> planned_run(const Json& request) {
  KIV_TRY(catalog::Plan plan, catalog::plan(request, std::uint64_t{1} << 30));
  std::optional<Json> noted;
  KIV_TRY(Json result, run_noting(request, plan, noted));
  return std::pair<catalog::Plan, Json>{std::move(plan), std::move(result)};
}

TEST(Runner, BellPairOnAutoRunsOnTheStabilizer) {
  Json request = Json::object();
  request["qasm"] = kBell;
  request["shots"] = 500;
  request["method"] = "auto";
  RUN_OK(ran, planned_run(request));
  EXPECT_EQ(ran->first.method, "stabilizer");
  const Json& result = ran->second;
  EXPECT_EQ(result["method"], "stabilizer");
  std::vector<std::string> keys;
  for (auto it = result.begin(); it != result.end(); ++it) keys.push_back(it.key());
  // The engine's members frame the method's: method, qubits and gates are written before it runs,
  // and elapsed_ms, engine and schema after.
  EXPECT_EQ(keys, (std::vector<std::string>{"method", "qubits", "gates", "accuracy", "counts", "distinct_outcomes",
                                            "omitted_shots", "outcome_dimension", "elapsed_ms", "engine", "schema"}));
  std::uint64_t total = 0;
  for (auto it = result["counts"].begin(); it != result["counts"].end(); ++it) {
    EXPECT_TRUE(it.key() == "00" || it.key() == "11") << it.key();
    total += it.value().get<std::uint64_t>();
  }
  EXPECT_EQ(total, 500u);
  EXPECT_EQ(result["schema"], "kiv.zuverur.job-result/1");
  // The same request again: the same bytes but for the elapsed time.
  RUN_OK(again, planned_run(request));
  Json a = result, b = again->second;
  // The elapsed time is the one member that may differ between two runs of the same request.
  a.erase("elapsed_ms");
  b.erase("elapsed_ms");
  EXPECT_EQ(json::dump(a), json::dump(b));
}

// An option past its range runs held to it, once without a word: the
// result states what ran, and its notes say it ran instead of what was asked.
TEST(Runner, AnOptionHeldToItsRangeIsSaidInTheNotes) {
  struct Case {
    const char* rest;
    const char* stated;  // the accuracy member that states the option
    std::uint64_t ran;
    std::vector<std::string> notes;
  };
  const Case cases[] = {
      {R"({"method":"mps","options":{"max_bond":1000}})",
       "max_bond",
       256,
       {"options.max_bond 1000 is above 256: 256 used"}},
      {R"({"method":"mps","options":{"max_bond":0}})", "max_bond", 1, {"options.max_bond 0 is below 1: 1 used"}},
      {R"({"method":"mps","options":{"max_bond":8}})", "max_bond", 8, {}},
      {R"({"method":"statevector","options":{"fusion":100}})", "fusion", 5, {"options.fusion 100 is above 5: 5 used"}},
      {R"({"method":"statevector","options":{"fusion":0}})", "fusion", 1, {"options.fusion 0 is below 1: 1 used"}},
  };
  for (const Case& c : cases) {
    Json request = Json::parse(c.rest);
    request["qasm"] = kBell;
    request["shots"] = 10;
    RUN_OK(ran, planned_run(request));
    const Json& result = ran->second;
    EXPECT_EQ(result["accuracy"][c.stated], c.ran) << c.rest;
    // A missing notes member is read as an empty list, so the case within its range also checks
    // that nothing is said.
    const Json notes = result.contains("notes") ? result["notes"] : Json::array();
    EXPECT_EQ(notes, Json(c.notes)) << c.rest;
  }
  // A misspelt option is refused rather than run as its default.
  Json misspelt = Json::parse(R"({"method":"statevector","shots":10,"options":{"fusoin":2}})");
  misspelt["qasm"] = kBell;
  // The refusal lists the option by its misspelt name, so the user sees the typing error and not a
  // result at the default width.
  const auto refused = planned_run(misspelt);
  ASSERT_FALSE(refused.ok());
  EXPECT_TRUE(refused.error().message.starts_with("`options.fusoin` is no member of the methods' options"))
      << refused.error().message;
  // pauli plans within "memory_gb", held to the job's own memory.
  Json pauli = Json::parse(R"({"method":"pauli","observables":["Z0 Z1"],"options":{"memory_gb":64}})");
  pauli["qasm"] = kBell;
  RUN_OK(held, planned_run(pauli));
  // 64 GB was asked for and planned_run gives 1 GiB, so the note speaks of 1024 MiB.
  EXPECT_EQ(held->second["notes"], Json::array({"options.memory_gb 64 is more than this job's memory: 1024 MiB used"}));
}

TEST(Runner, TheRunTakesTheFormThePlanningReadWhenItReadsTheSameWay) {
  struct Case {
    const char* method;
    bool whole;  // how the planning reads the program
  };
  const Case cases[] = {{"stabilizer", false}, {"statevector", true}, {"auto", true}, {"exact", false}};
  for (const Case& c : cases) {
    Json request = Json::object();
    // The controlled X can be read as one whole gate or as standard gates. That is what makes the
    // two ways of reading the program differ.
    request["qasm"] = "OPENQASM 3.0; include \"stdgates.inc\"; qubit[3] q; bit[3] c; h q[0]; ctrl @ x q[0], q[1]; "
                      "cx q[1], q[2]; c = measure q;";
    request["shots"] = 100;
    request["method"] = c.method;
    // The typed request keeps the form that planning read, and form_reads counts the readings of
    // each kind.
    const catalog::JobRequest typed(request);
    RUN_OK(plan, catalog::plan(typed, std::uint64_t{1} << 30));
    // One reading in the method's own way and none in the other: planning must not parse the
    // program twice.
    EXPECT_EQ(typed.form_reads(c.whole), 1u) << c.method;
    EXPECT_EQ(typed.form_reads(!c.whole), 0u) << c.method;
    std::optional<Json> noted_kept, noted_read;
    // run_request may reuse the kept form, while run_noting starts from the raw JSON and has to
    // read it again. Apart from the elapsed time the results must agree, and so must what each
    // leaves in its noted slot.
    RUN_OK(with_kept, run_request(typed, *plan, noted_kept));
    RUN_OK(read_again, run_noting(request, *plan, noted_read));
    Json a = *with_kept, b = *read_again;
    a.erase("elapsed_ms");
    b.erase("elapsed_ms");
    EXPECT_EQ(json::dump(a), json::dump(b)) << c.method;
    EXPECT_EQ(noted_kept, noted_read) << c.method;
  }
}

TEST(Runner, RotationOnAutoRunsOnTheStateVector) {
  // No method is named, which leaves the choice to the planner. Rx(0.3) is neither a Clifford gate
  // nor a dyadic angle, so the state vector is left.
  Json request = Json::object();
  request["qasm"] = "OPENQASM 3.0; include \"stdgates.inc\"; qubit[1] q; bit[1] c; rx(0.3) q[0]; c = measure q;";
  request["shots"] = 1000;
  request["seed"] = 7;
  request["amplitudes"] = Json::array({"1"});
  RUN_OK(ran, planned_run(request));
  const Json& result = ran->second;
  EXPECT_EQ(result["method"], "statevector");
  EXPECT_EQ(json::dump(result["accuracy"]), R"({"class":"exact","fusion":3})");
  EXPECT_NEAR(result["amplitudes"][0]["re"].get<double>(), 0.0, 1e-12);
  EXPECT_NEAR(result["amplitudes"][0]["im"].get<double>(), -std::sin(0.15), 1e-12);
}

TEST(Runner, TGatesOnAutoRunOnExact) {
  Json request = Json::object();
  request["qasm"] = "OPENQASM 3.0; include \"stdgates.inc\"; qubit[3] q; bit[3] c; h q; t q[0]; cx q[0], q[1]; "
                    "tdg q[2]; t q[1]; c = measure q;";
  request["shots"] = 64;
  // T gates rule out the stabilizer but are dyadic, so the planner can choose the bit-exact
  // method.
  RUN_OK(ran, planned_run(request));
  EXPECT_EQ(ran->second["method"], "exact");
  EXPECT_EQ(ran->second["accuracy"]["class"], "bit-exact");
  EXPECT_EQ(ran->second["state_hash"].get<std::string>().size(), 64u);
}

// Past 2^20 radians an angle has no matrix, and the bit-exact lowering would
// read 1e17 as a whole number of turns and answer "bit-exact" counts of no
// rotation. Whatever the method, the program is refused when it is read.
TEST(Runner, AnglesPastTheMatrixLimitAreRefusedWhenRead) {
  // The limit is 2^20 = 1048576. 2000000 is a moderate value beyond it, and -1e300 shows that the
  // size counts and not the sign.
  for (const char* gates : {"h q[0]; rz(1e17) q[0]; h q[0];", "rx(2000000.0) q[0];", "h q[0]; rz(-1e300) q[0];"}) {
    for (const char* method : {"auto", "exact", "statevector"}) {
      Json request = Json::object();
      request["qasm"] = std::string("OPENQASM 3.0; include \"stdgates.inc\"; qubit[1] q; bit[1] c; ") + gates +
                        " c = measure q;";
      request["shots"] = 100;
      request["method"] = method;
      const auto ran = planned_run(request);
      ASSERT_FALSE(ran.ok()) << gates << " on " << method;
      EXPECT_NE(ran.error().message.find("is beyond the 1048576 radians a gate's matrix is built for [Q117]"),
                std::string::npos)
          << ran.error().message;
    }
  }
}

// OpenQASM 2 reads 2^63 as a real number; the condition still compares the
// 64-bit register with it exactly, and the job runs.
TEST(Runner, AnOpenQasm2ConditionOnA64BitRegisterRuns) {
  Json request = Json::object();
  request["qasm"] = "OPENQASM 2.0;\ninclude \"qelib1.inc\";\nqreg q[1];\ncreg c0[64];\n"
                    "if(c0==9223372036854775808) x q[0];\nmeasure q[0] -> c0[0];\n";
  request["shots"] = 20;
  RUN_OK(ran, planned_run(request));
  // The register starts at 0, so the comparison with 2^63 is false and the X does not run. All 64
  // bits of the key are then 0 in each of the 20 shots.
  EXPECT_EQ(json::dump(ran->second["counts"]), "{\"" + std::string(64, '0') + "\":20}");
}

TEST(Runner, ARequestThatIsNoObjectIsTheFormsRefusal) {
  // Filled with a marker beforehand, so that a slot that was cleared can be told from one that was
  // never written.
  std::optional<Json> noted = Json("left");
  const auto refused = run_noting(Json(3), plan_of("statevector"), noted);
  ASSERT_FALSE(refused.ok());
  EXPECT_FALSE(refused.error().code().empty()) << refused.error().message;
  // The form refused, so the slot is untouched.
  EXPECT_EQ(noted, Json("left"));
}

TEST(Runner, DeviceTargetRoad) {
  std::optional<Json> noted;
  Json request = Json::object();
  request["qasm"] = kBell;
  request["target"] = "t";
  request["mitigate"] = Json::object();
  EXPECT_EQ(run_noting(request, plan_of("statevector"), noted).error().message,
            "mitigate: a device target's noise is the device's own; mitigation runs under the job's \"noise\" model "
            "[J008]");
  // A null mitigate counts as none, so the job gets past the first refusal and on to the target's
  // name.
  request["mitigate"] = nullptr;
  // Without mitigation the target run takes the request: its preparation
  // resolves the target first.
  const std::string unknown = run_noting(request, plan_of("statevector"), noted).error().message;
  EXPECT_EQ(unknown.rfind("no built-in target named \"t\"", 0), 0u) << unknown;
  request["target"] = "synthetic-line-5";
  // The target is known now, so what remains to refuse is the method named in the plan.
  EXPECT_EQ(run_noting(request, plan_of("statevector"), noted).error().message,
            "a run on a target runs on density_matrix or trajectories, not statevector");
}

// A registered method that writes what the test tells it to.
class Scribbler final : public registry::Method {
 public:
  explicit Scribbler(Json writes) : writes_(std::move(writes)) {}
  std::string name() const override { return "scribbler"; }
  std::string version() const override { return "1"; }
  // The contract check accepts estimate from this method and nothing else.
  std::vector<std::string> classes() const override { return {"estimate"}; }
  Json descriptor() const override { return Json::object(); }
  Json describe(std::uint64_t) const override { return Json::object(); }
  bool models_noise() const override { return false; }
  bool reads_program() const override { return false; }
  std::optional<std::uint32_t> auto_rank(registry::AutoCase) const override { return std::nullopt; }
  Result<std::string> takes(const registry::Channel&) const override { return Error{"none"}; }
  Result<catalog::Plan> plan(const registry::Job&) const override { return plan_of("scribbler"); }
  Result<registry::BoundedPlan> plan_bounded(const registry::Job&) const override {
    return registry::BoundedPlan{plan_of("scribbler"), std::nullopt};
  }
  Status run(const registry::Job&, const catalog::Plan&, Json& result) const override {
    // Merges into the document the engine has already begun, so a test can overwrite members such
    // as gates as well as add new ones.
    merge(result, writes_);
    return success();
  }

 private:
  Json writes_;
};

// The same Bell program as a bare form, because run_form takes the form itself and not a fixture.
// With 0 shots no counts are asked for.
catalog::Request bell_form(std::uint64_t shots) {
  catalog::Request form;
  form.program.qubit_count = 2;
  form.program.bit_count = 2;
  form.program.ops = {Op{Kind::H, {0}, {}}, Op{Kind::Cx, {0, 1}, {}}};
  form.program.pairs = {{0, 0}, {1, 1}};
  form.shots = shots;
  return form;
}

// Keys in document order and not sorted, so a comparison with a list pins the order as well.
std::vector<std::string> keys_of(const Json& object) {
  std::vector<std::string> keys;
  for (auto it = object.begin(); it != object.end(); ++it) keys.push_back(it.key());
  return keys;
}

TEST(RunForm, ARegisteredMethodMayNotWriteTheEnginesMembers) {
  struct Case {
    const char* writes;
    const char* answer;  // empty: accepted
  };
  // A member counts as written even when its value is null, as compiled shows, and even when the
  // engine would set it later itself, as elapsed_ms shows. The last case writes no accuracy, so
  // its class is empty.
  const Case cases[] = {
      {R"({"accuracy":{"class":"estimate"}})", ""},
      {R"({"accuracy":{"class":"estimate"},"elapsed_ms":1})",
       "the method scribbler wrote `elapsed_ms`, which the engine writes [J064]"},
      {R"({"verdict":{},"gates":7})", "the method scribbler wrote `gates`, which the engine writes [J064]"},
      {R"({"compiled":null})", "the method scribbler wrote `compiled`, which the engine writes [J064]"},
      {R"({"counts":{}})", "the method scribbler gave the accuracy class \"\"; it declared [\"estimate\"] [J064]"},
  };
  for (const Case& c : cases) {
    // A new registry for each case, since each one adds a method under the same name.
    registry::Registry reg = registry::Registry::with_builtins();
    ASSERT_TRUE(reg.add(std::make_unique<Scribbler>(Json::parse(c.writes)), registry::Origin::Registered).ok());
    const auto ran = run_form(reg, Json::object(), plan_of("scribbler"), bell_form(0), {});
    if (std::string(c.answer).empty()) {
      ASSERT_TRUE(ran.ok()) << ran.error().message;
      // With a registered method the document ends in components, which names what took part in
      // the result. The documents of built-in methods do not have it.
      EXPECT_EQ(keys_of(*ran), (std::vector<std::string>{"method", "qubits", "gates", "accuracy", "elapsed_ms",
                                                         "engine", "schema", "components"}));
      const Json& components = ran->at("components");
      ASSERT_EQ(components.size(), 2u);
      EXPECT_EQ(components[0]["name"], "qasm");
      EXPECT_EQ(components[1]["name"], "scribbler");
      EXPECT_EQ(components[1]["origin"], "registered");
    } else {
      ASSERT_FALSE(ran.ok()) << c.writes;
      EXPECT_EQ(ran.error().message, c.answer);
    }
  }
}

TEST(RunForm, TheDocumentAroundABuiltInMethod) {
  catalog::Request form = bell_form(10);
  form.compiled = Json::parse(R"({"passes":[]})");
  form.repaired = Json::parse(R"({"qasm":"x"})");
  const auto ran = run_form(registry::builtins(), Json::object(), plan_of("stabilizer"), form, {});
  ASSERT_TRUE(ran.ok()) << ran.error().message;
  // The compiled and repaired members of the form are placed before the method's own, right after
  // the gate count.
  EXPECT_EQ(keys_of(*ran), (std::vector<std::string>{"method", "qubits", "gates", "compiled", "repaired", "accuracy",
                                                     "counts", "distinct_outcomes", "omitted_shots",
                                                     "outcome_dimension", "elapsed_ms", "engine", "schema"}));
  EXPECT_EQ(ran->at("gates"), 2u);
  EXPECT_EQ(json::dump(ran->at("engine")), R"({"name":"kiv-quantum","version":"0.9.0"})");
  EXPECT_EQ(run_form(registry::builtins(), Json::object(), plan_of("nonesuch"), form, {}).error().message,
            "unknown method nonesuch");
}

TEST(RunForm, WholeGatesCountTheirStandardGates) {
  catalog::Request form;
  form.program.qubit_count = 4;
  form.program.bit_count = 4;
  form.program.ops = {Op{Kind::H, {0}, {}}, Op{Kind::X, {0, 1, 2, 3}, {}}};
  form.program.pairs = {{0, 0}, {1, 1}, {2, 2}, {3, 3}};
  const auto ran = run_form(registry::builtins(), Json::object(), plan_of("statevector"), form, {});
  ASSERT_TRUE(ran.ok()) << ran.error().message;
  const std::vector<Op> x3 = {Op{Kind::X, {0, 1, 2, 3}, {}}};
  // The X with three controls counts as the standard gates it stands for, plus 1 for the Hadamard.
  const auto expected = static_cast<std::uint64_t>(qasm::Program::standard_gates(x3)) + 1;
  // Guards the test itself: if the whole gate counted as one, gates and operations would both be 2
  // and the checks below could not tell them apart.
  EXPECT_GT(expected, 2u);
  EXPECT_EQ(ran->at("gates"), expected);
  EXPECT_EQ(ran->at("operations"), 2u);
  const auto keys = keys_of(*ran);
  // operations comes directly after method, qubits and gates.
  EXPECT_EQ(keys[3], "operations");
}

TEST(RunForm, ContractVerdictAndCarriedNotes) {
  catalog::Request form = bell_form(0);
  const Json wants = Json::parse(R"({"contract":{"exactness":"bit-exact"}})");
  const auto refused = run_form(registry::builtins(), wants, plan_of("stabilizer"), form, {});
  ASSERT_FALSE(refused.ok());
  // The class is known once the method has run. A result weaker than the contract is then withheld
  // whole and not returned with a warning.
  EXPECT_EQ(refused.error().message,
            "the method stabilizer gave a result of class \"exact\", and the contract wants bit-exact: nothing it gave "
            "is returned [J072]");
  // The same run passes when the contract asks for no more than the class it has.
  EXPECT_TRUE(run_form(registry::builtins(), Json::parse(R"({"contract":{"exactness":"exact"}})"),
                       plan_of("stabilizer"), form, {})
                  .ok());
  // "verdict": true asks for a verdict; 1 and "true" do not.
  for (const char* request : {R"({"verdict":1})", R"({"verdict":"true"})", R"({"intent":null})"}) {
    const auto ran = run_form(registry::builtins(), Json::parse(request), plan_of("stabilizer"), form, {});
    ASSERT_TRUE(ran.ok()) << request;
    EXPECT_FALSE(ran->contains("verdict")) << request;
  }
  // The verdict needs the program text from the request. The form alone is not enough, and adding
  // qasm below makes the same run succeed.
  EXPECT_EQ(run_form(registry::builtins(), Json::parse(R"({"verdict":true})"), plan_of("stabilizer"), form, {})
                .error()
                .code(),
            "J001");
  Json asked = Json::parse(R"({"verdict":true})");
  asked["qasm"] = "OPENQASM 3.0; qubit[2] q; bit[2] c; h q[0]; cx q[0], q[1]; c = measure q;";
  const auto judged = run_form(registry::builtins(), asked, plan_of("stabilizer"), form, {});
  ASSERT_TRUE(judged.ok()) << judged.error().message;
  // Without an intent there is nothing to check the result against, so the verdict just says that
  // the program ran.
  EXPECT_EQ(judged->at("verdict").at("level"), "executed");
  // With an intent, the run's verdict checks it.
  asked["intent"] = Json::parse(R"({"distribution": {"00": 0.5, "11": 0.5}})");
  const auto intended = run_form(registry::builtins(), asked, plan_of("stabilizer"), form, {});
  ASSERT_TRUE(intended.ok()) << intended.error().message;
  EXPECT_EQ(intended->at("verdict").at("level"), "proof");
  EXPECT_EQ(intended->at("verdict").at("holds"), true);
  form.notes = {qasm::diag::Diagnostic("a note", "Q400")};
  const auto noted = run_form(registry::builtins(), Json::object(), plan_of("stabilizer"), form, {});
  ASSERT_TRUE(noted.ok());
  // A note kept on the form while it was read reaches the document as a diagnostic.
  EXPECT_EQ(noted->at("diagnostics").size(), 1u);
  form.notes.clear();
  // The notes were cleared, so mitigation is the one thing changed here. The method refuses it
  // with a message that begins with the member's name.
  form.mitigate = Json::object();
  EXPECT_EQ(run_form(registry::builtins(), Json::object(), plan_of("stabilizer"), form, {}).error().message.rfind(
                "mitigate: ", 0),
            0u);
}

// ---- the dynamic road ----

// Measures q[0] in the middle, resets it and measures q[1]: one split.
Fixture measure_reset_measure() {
  // If the first measurement gives m, qubit 1 holds m as well and the X turns it into 1 - m. The
  // bits are c[0] = m and c[1] = 1 - m, so the outcomes are "10" for m = 0 and "01" for m = 1.
  auto read = qasm::parse(
      "OPENQASM 3.0; include \"stdgates.inc\"; qubit[2] q; bit[2] c; h q[0]; cx q[0], q[1]; c[0] = measure q[0]; "
      "reset q[0]; x q[1]; c[1] = measure q[1];");
  Fixture f(0, {}, {}, 0);
  f.form.program = std::move(read).value();
  return f;
}

TEST(Frame, TheDynamicRoadOnBothEngines) {
  for (const char* method : {"statevector", "stabilizer"}) {
    Fixture f = measure_reset_measure();
    f.form.shots = 1000;
    f.form.observables = {obs("Z0", 2.0, {{0, 'Z'}}), obs("X0", 1.0, {{0, 'X'}})};
    RUN_OK(doc, f.run(method));
    EXPECT_EQ(doc->at("accuracy")["note"],
              "counts: the shots split at each mid-circuit measurement and reset as independent shots would, so they "
              "have the law of independent runs; expectation values: the exact mixture over every branch of non-zero "
              "probability, of the state before the final measurements");
    const Json& counts = doc->at("counts");
    EXPECT_EQ(counts.size(), 2u) << method;
    EXPECT_EQ(counts["10"].get<std::uint64_t>() + counts["01"].get<std::uint64_t>(), 1000u) << method;
    // Two measurements and one reset make 3 steps. The first measurement splits the state in two.
    // The reset then acts on a qubit whose value is known and the last measurement is certain in
    // each branch, so the number stays at 2.
    EXPECT_EQ(json::dump(doc->at("dynamic")),
              "{\"measurements_and_resets\":3,\"branches_run\":2,\"states_at_once\":2,\"branches_weighed\":2}")
        << method;
    // Z on the reset qubit is 1 in both branches: the coefficient times 1.
    EXPECT_EQ(doc->at("expectations")[0]["value"].get<double>(), 2.0) << method;
    // The reset qubit is |0> in both branches, where X has value 0.
    EXPECT_NEAR(doc->at("expectations")[1]["value"].get<double>(), 0.0, 1e-12) << method;
  }
}

// The same program as in measure_reset_measure, but read from text by the planner and again by the
// runner, so the planner has to accept mid-circuit steps too.
TEST(Runner, AProgramThatMeasuresInTheMiddleRunsFromItsRequest) {
  for (const char* method : {"statevector", "stabilizer"}) {
    Json request = Json::object();
    request["qasm"] = "OPENQASM 3.0; include \"stdgates.inc\"; qubit[2] q; bit[2] c; h q[0]; cx q[0], q[1]; "
                      "c[0] = measure q[0]; reset q[0]; x q[1]; c[1] = measure q[1];";
    request["shots"] = 1000;
    request["method"] = method;
    RUN_OK(ran, planned_run(request));
    EXPECT_EQ(ran->first.method, method);
    const Json& counts = ran->second["counts"];
    EXPECT_EQ(counts.size(), 2u) << method;
    EXPECT_EQ(counts["10"].get<std::uint64_t>() + counts["01"].get<std::uint64_t>(), 1000u) << method;
    EXPECT_EQ(ran->second["dynamic"]["branches_run"], 2u) << method;
    EXPECT_EQ(ran->second["dynamic"]["states_at_once"], 2u) << method;
  }
}

TEST(Frame, TheDynamicRoadWithNothingAskedWritesItsFrame) {
  Fixture f = measure_reset_measure();
  RUN_OK(doc, f.run("stabilizer"));
  EXPECT_EQ(keys_of(*doc), (std::vector<std::string>{"accuracy", "dynamic"}));
  // Without shots or observables no branch is walked, and the branch counters are left out instead
  // of being written as 0.
  EXPECT_EQ(json::dump(doc->at("dynamic")), "{\"measurements_and_resets\":3}");
}

TEST(Frame, TheDynamicRoadBelowTheReservedMemoryHoldsOneState) {
  Fixture f = measure_reset_measure();
  // So little memory allows one state at a time. This program splits into two, so it is refused.
  f.plan.memory_bytes = 1000;
  f.form.shots = 10;
  EXPECT_EQ(f.run("statevector").error().message,
            "this program's measurements branch into more states at once than the job's memory holds (1); measure "
            "fewer qubits in the middle of the circuit, or use fewer qubits");
  // The qubit is certainly 1 when measured and has a known value when reset, so nothing splits and
  // one state is enough under the same limit.
  Fixture certain(1, {Op{Kind::X, {0}, {}}}, {}, 1);
  certain.form.program.steps = std::vector<qasm::Instr>{qasm::instr::Gate{0}, qasm::instr::Measure{0, 0},
                                                        qasm::instr::Reset{0}};
  certain.plan.memory_bytes = 1000;
  certain.form.shots = 10;
  RUN_OK(doc, certain.run("statevector"));
  EXPECT_EQ(json::dump(doc->at("counts")), "{\"1\":10}");
  EXPECT_EQ(doc->at("dynamic")["states_at_once"], 1u);
}

TEST(Frame, WholeControlledGatesGiveTheSameMembers) {
  const auto toffoli = [](Op gate) {
    Fixture f(3, {Op{Kind::X, {0}, {}}, Op{Kind::H, {1}, {}}, std::move(gate)}, {}, 3);
    // Qubit 0 is 1 and qubit 1 is measured before the doubly controlled X, so qubit 2 copies that
    // result. The outcomes are "001" and "111".
    f.form.program.steps = std::vector<qasm::Instr>{qasm::instr::Gate{0}, qasm::instr::Gate{1},
                                                    qasm::instr::Measure{1, 1}, qasm::instr::Gate{2},
                                                    qasm::instr::Measure{2, 2}, qasm::instr::Measure{0, 0}};
    f.form.shots = 100;
    f.form.observables = {obs("Z2", 1.0, {{2, 'Z'}})};
    return f;
  };
  Fixture whole = toffoli(Op{Kind::X, {0, 1, 2}, {}});
  Fixture plain = toffoli(Op{Kind::Ccx, {0, 1, 2}, {}});
  RUN_OK(a, whole.run("statevector"));
  RUN_OK(b, plain.run("statevector"));
  // One X with two controls and a plain CCX are two ways to write the same gate. The choice must
  // not show in any member.
  EXPECT_EQ(json::dump(*a), json::dump(*b));
  EXPECT_EQ(a->at("counts").size(), 2u);
}

TEST(Frame, ExpectationEntriesMatchTheObservables) {
  const std::vector<catalog::Observable> two{obs("A", 2.0, {{0, 'Z'}}), obs("B", -1.0, {{0, 'X'}})};
  const std::vector<double> values{0.5, 0.25};
  RUN_OK(list, weighed_entries(two, values));
  // Each entry is coefficient times value: 2 × 0.5 = 1 and -1 × 0.25 = -0.25.
  EXPECT_EQ(json::dump(*list), "[{\"observable\":\"A\",\"coeff\":2.0,\"value\":1.0},"
                               "{\"observable\":\"B\",\"coeff\":-1.0,\"value\":-0.25}]");
  // A walk that answers fewer values must not drop the last observable.
  EXPECT_EQ(weighed_entries(two, std::span(values).first(1)).error().message,
            "internal: the dynamic walk gave 1 expectation values for 2 observables");
}

}  // namespace
}  // namespace kiv_zuverur::engine::run

namespace kiv_zuverur::engine::run {
namespace {

// ---- the same documents whatever the thread count ----

// A seeded random Clifford program: `layers` layers of one of h, s, sdg, sx,
// x, y, z on every qubit, each followed by cx, cz, cy or swap on a random
// pairing; every qubit measured into its own bit, and qubit 0 measured once
// more into the last bit, so that one bit is written twice.
Fixture clifford_layers(std::uint32_t n, int layers, std::uint64_t seed) {
  splitmix::SplitMix64 gen(seed);
  std::vector<Op> ops;
  const Kind one[] = {Kind::H, Kind::S, Kind::Sdg, Kind::Sx, Kind::X, Kind::Y, Kind::Z};
  const Kind two[] = {Kind::Cx, Kind::Cz, Kind::Cy, Kind::Swap};
  std::vector<std::uint32_t> order(n);
  for (int l = 0; l < layers; ++l) {
    // The draws come in a fixed order for each layer: one for the gate, n - 1 for the shuffle, one
    // for each pair. Another order or number of draws gives a different circuit and breaks the
    // pinned digests below.
    const Kind k = one[gen.next() % 7];
    for (std::uint32_t q = 0; q < n; ++q) ops.push_back(Op{k, {q}, {}});
    for (std::uint32_t q = 0; q < n; ++q) order[q] = q;
    // A Fisher-Yates shuffle: position q - 1 is swapped with a position from 0 to q - 1. The order
    // starts from the identity in each layer, so a layer depends on its own draws alone.
    for (std::uint32_t q = n; q > 1; --q) std::swap(order[q - 1], order[gen.next() % q]);
    // Neighbours in the shuffled order are paired. With an odd n the last qubit gets no two-qubit
    // gate in this layer.
    for (std::uint32_t q = 0; q + 1 < n; q += 2) ops.push_back(Op{two[gen.next() % 4], {order[q], order[q + 1]}, {}});
  }
  std::vector<qasm::Pair> pairs;
  for (std::uint32_t q = 0; q < n; ++q) pairs.push_back({q, q});
  // With 40 qubits, bit 39 reads 1 when qubit 39 or qubit 0 does.
  pairs.push_back({0, n - 1});
  return Fixture(n, std::move(ops), std::move(pairs), n);
}

// Sixteen qubits of H, T, CX, CCX and a dyadic rotation: 2^16 amplitudes,
// enough for the exact kernels to share out most gates.
Fixture exact_sixteen() {
  std::vector<Op> ops;
  // A Hadamard on each qubit spreads the state over all 65536 amplitudes before the rounds begin.
  for (std::uint32_t q = 0; q < 16; ++q) ops.push_back(Op{Kind::H, {q}, {}});
  for (int round = 0; round < 3; ++round) {
    for (std::uint32_t q = 0; q < 16; q += 2) ops.push_back(Op{Kind::T, {q}, {}});
    for (std::uint32_t q = 0; q + 1 < 16; ++q) ops.push_back(Op{Kind::Cx, {q, q + 1}, {}});
    // π/8 is a sixteenth of a turn, a dyadic angle that the exact method accepts.
    ops.push_back(Op{Kind::Rz, {7}, {std::numbers::pi / 8}});
    ops.push_back(Op{Kind::Ccx, {3, 9, 14}, {}});
    for (std::uint32_t q = 1; q < 16; q += 3) ops.push_back(Op{Kind::H, {q}, {}});
  }
  std::vector<qasm::Pair> pairs;
  for (std::uint32_t q = 0; q < 16; ++q) pairs.push_back({q, q});
  Fixture f(16, std::move(ops), std::move(pairs), 16);
  f.form.observables = {obs("Z0Z1", 1.0, {{0, 'Z'}, {1, 'Z'}}), obs("X2Y3", -0.5, {{2, 'X'}, {3, 'Y'}})};
  f.form.amplitudes = {"0000000000000000", "1010101010101010"};
  return f;
}

// Every sampled document of the stabilizer and exact methods, as a digest,
// pinned for a table of seeds, and the same on 1, 2, 3 and 8 threads.
TEST(Documents, SameBitsForASeedOnAnyThreadCount) {
  struct Case {
    const char* name;
    // A function and not a finished fixture, so each run starts from a fresh one with nothing left
    // from the run before.
    std::function<Fixture()> make;
    const char* method;
  };
  const Case cases[] = {
      {"bell", [] {
         Fixture f = bell();
         f.form.shots = 5000;
         return f;
       }, "stabilizer"},
      {"forty qubits", [] {
         // Forty bits fit in one 64-bit word, with far more possible outcomes than shots.
         Fixture f = clifford_layers(40, 8, 11);
         f.form.shots = 3000;
         f.form.observables = {obs("Z0Z1", 1.0, {{0, 'Z'}, {1, 'Z'}})};
         return f;
       }, "stabilizer"},
      {"three key words", [] {
         // 130 bits need three 64-bit words, since two hold 128.
         Fixture f = clifford_layers(130, 5, 12);
         f.form.shots = 2500;
         return f;
       }, "stabilizer"},
      {"a few qubits, many shots", [] {
         // Six bits allow at most 64 outcomes for 20000 shots, so outcomes must repeat and be
         // tallied together.
         Fixture f = clifford_layers(6, 4, 13);
         f.form.shots = 20000;
         return f;
       }, "stabilizer"},
      {"noisy", [] {
         Fixture f = clifford_layers(40, 6, 14);
         f.form.noise = catalog::BuiltinNoise{
             .depolarizing_1q = 0.01, .depolarizing_2q = 0.02, .dephasing = 0.005, .readout = 0.01};
         f.form.shots = 9000;
         f.form.observables = {obs("Z0Z1", 1.0, {{0, 'Z'}, {1, 'Z'}}), obs("X5", 2.0, {{5, 'X'}})};
         // Sets the number of frames behind the expectations, which would otherwise be 10000.
         f.form.options = Json::parse(R"({"trajectories":9000})");
         return f;
       }, "stabilizer"},
      {"measure, reset, measure", [] {
         Fixture f = measure_reset_measure();
         f.form.shots = 3000;
         return f;
       }, "stabilizer"},
      {"exact", [] {
         Fixture f = exact_sixteen();
         f.form.shots = 3000;
         return f;
       }, "exact"},
  };
  struct Pin {
    const char* name;
    std::uint64_t seed;
    // The first 16 hexadecimal digits, or 64 bits, of the BLAKE3 hash of the dumped document.
    const char* digest;
  };
  // A digest covers the whole dump. Any change to member order, wording, number format or the
  // order of random draws alters it, and the table must then be renewed on purpose. The seeds
  // include 0 and the largest 64-bit value.
  const Pin pins[] = {
      {"bell", 1, "bfe5146111adc991"},
      {"bell", 0xffffffffffffffff, "5bf858e3fd766ca8"},
      {"forty qubits", 0, "58b12f7c7be43778"},
      {"forty qubits", 1, "3c94518d588f709e"},
      {"forty qubits", 0x9e3779b97f4a7c15, "23ed89104c4280a9"},
      {"three key words", 1, "37209bc7d281c465"},
      {"three key words", 7, "4cf8b9d606b938b7"},
      {"a few qubits, many shots", 1, "21335d4f4c9cf0ec"},
      {"a few qubits, many shots", 123456789, "a5adfe70cec96471"},
      {"noisy", 1, "3bc2308cdfcaea7d"},
      {"noisy", 42, "078a949ac35ff07a"},
      {"measure, reset, measure", 1, "c57c91a22933c051"},
      {"measure, reset, measure", 5, "b65666015b1db2df"},
      // The exact documents state their rounding's bound in "accuracy".
      {"exact", 1, "f65032a5d221c288"},
      {"exact", 0xffffffffffffffff, "235e84bf8e15e2f5"},
  };
  for (const Pin& pin : pins) {
    // Pins refer to cases by name. A name that matches nothing stops the test here before the
    // pointer is used.
    const Case* c = nullptr;
    for (const Case& k : cases) {
      if (std::string_view(k.name) == pin.name) c = &k;
    }
    ASSERT_NE(c, nullptr) << pin.name;
    for (const std::size_t threads : {1, 2, 3, 8}) {
      // A named local, so that it lives until the end of the iteration and is in force while the
      // method runs.
      const zuverur_sv::ProcessorOverride processors(threads);
      Fixture f = c->make();
      f.form.seed = pin.seed;
      RUN_OK(doc, f.run(c->method));
      // The document comes from Fixture::run and has no elapsed time in it, so it can be hashed as
      // it is.
      const std::string digest = hash::hex(hash::blake3(json::dump(*doc))).substr(0, 16);
      EXPECT_EQ(digest, pin.digest) << pin.name << ", seed " << pin.seed << ", " << threads << " threads";
    }
  }
}

}  // namespace
}  // namespace kiv_zuverur::engine::run
