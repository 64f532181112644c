/*
 * Tests the noisy density matrix evolution at three levels: the step list noisy_steps builds from
 * gates and noise, the method reached through run_builtin with a hand-filled job, and a whole
 * request taken through planning and the runner. The NoisySteps tests open the step variants and
 * compare weights and operators directly. The DensityMatrixMethod tests mostly fill a DensityJob,
 * run it and read the JSON document. Expectation values are compared with hand-worked numbers or
 * with a second way of evolving the same circuit.
 */
#include "engine/methods/density.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

#include "engine/catalog/catalog.hpp"
#include "engine/catalog/registry.hpp"
#include "engine/methods/runner.hpp"
#include "json.hpp"
#include "engine/planner/plan.hpp"

namespace kiv_zuverur::engine::run {
namespace {

using gates::Gate;
using linalg::C;
using qasm::Kind;
using qasm::Op;
using zuverur_noisy::Step;

// A registered channel that applies the operators it is given.
struct FixedChannel final : registry::Channel {
  // Must agree with the size of `operators`: arity 1 takes 2 by 2 matrices, arity 2 takes 4 by 4.
  // Nothing in this struct checks it.
  std::uint32_t arity_ = 1;
  std::vector<registry::Matrix> operators;
  std::string name() const override { return "fixed"; }
  std::string version() const override { return "1"; }
  std::string title() const override { return "fixed operators"; }
  Json descriptor() const override { return Json::object(); }
  std::vector<registry::Param> params() const override { return {}; }
  std::uint32_t arity() const override { return arity_; }
  registry::Placement placement() const override { return registry::Placement::AfterGate; }
  std::vector<registry::Matrix> kraus(std::span<const double>) const override { return operators; }
  // Offers no Pauli form, so the operators from kraus are all there is to evolve by.
  std::optional<std::vector<registry::PauliTerm>> pauli(std::span<const double>) const override {
    return std::nullopt;
  }
  Result<std::string> taken_by(std::string_view) const override { return std::string("as Kraus operators"); }
};

// Row-major 2^arity square: arity 2 gives 16 entries with ones at 0, 5, 10 and 15.
registry::Matrix identity(std::uint32_t arity) {
  const std::size_t d = std::size_t{1} << arity;
  registry::Matrix m(d * d);
  for (std::size_t i = 0; i < d; ++i) m[i * d + i] = C{1, 0};
  return m;
}

// registered() pairs this and kBuiltIn with the same channel object, so a use is told apart by its
// identity and not by its channel pointer.
const registry::Identity kRegistered{registry::ComponentKind::Channel, "fixed", "1", std::string(64, '0'),
                                     registry::Origin::Registered};
const registry::Identity kBuiltIn{registry::ComponentKind::Channel, "dephasing", "1", std::string(64, '0'),
                                  registry::Origin::BuiltIn};

Gate one(std::uint32_t q) { return zuverur_noisy::pauli(q, 1); }
Gate pair(std::uint32_t a, std::uint32_t b) { return zuverur_noisy::pauli_pair(a, b, 5); }

// std::get throws when the step is a unitary, so a gate standing where a channel belongs fails the
// test. The reference points into `step`, so the list of steps must outlive it.
const zuverur_noisy::KrausList& terms(const Step& step) {
  return std::get<Step::Kraus>(step.step).terms;
}

TEST(NoisySteps, OneQubitDepolarizingFollowsTheGate) {
  // A rate of 0.03 leaves 1 - 0.03 = 0.97 on the unchanged state and splits the rest evenly over
  // three Paulis, 0.01 each.
  const auto steps = noisy_steps({one(2)}, catalog::BuiltinNoise{.depolarizing_1q = 0.03}, {});
  ASSERT_EQ(steps.size(), 2u);
  EXPECT_EQ(std::get<Step::Unitary>(steps[0].step).gate, one(2));
  const auto& t = terms(steps[1]);
  ASSERT_EQ(t.size(), 4u);
  EXPECT_NEAR(t[0].first, 0.97, 1e-15);
  for (std::uint8_t code = 0; code < 4; ++code) {
    EXPECT_EQ(t[code].second, zuverur_noisy::pauli(2, code)) << int(code);
    if (code > 0) {
      EXPECT_NEAR(t[code].first, 0.01, 1e-15) << int(code);
    }
  }
}

TEST(NoisySteps, TwoQubitDepolarizingListsSixteenTermsInOrder) {
  // The one-qubit rate is set as well, so a channel wrongly added for the single qubits would show
  // up as extra steps.
  const auto steps = noisy_steps({pair(3, 1)}, catalog::BuiltinNoise{.depolarizing_1q = 0.2, .depolarizing_2q = 0.15}, {});
  // The one-qubit channel never follows a two-qubit gate.
  ASSERT_EQ(steps.size(), 2u);
  const auto& t = terms(steps[1]);
  ASSERT_EQ(t.size(), 16u);
  EXPECT_NEAR(t[0].first, 0.85, 1e-15);
  // A term's index is 4 times the code on the gate's first qubit plus the code on its second: 1 is
  // (0, 1), 4 is (1, 0) and 15 is (3, 3). The first qubit is 3, as the gate lists it, with no
  // sorting.
  EXPECT_EQ(t[0].second, zuverur_noisy::two_qubit(zuverur_noisy::pauli(3, 0), zuverur_noisy::pauli(1, 0)));
  EXPECT_EQ(t[1].second, zuverur_noisy::two_qubit(zuverur_noisy::pauli(3, 0), zuverur_noisy::pauli(1, 1)));
  EXPECT_EQ(t[4].second, zuverur_noisy::two_qubit(zuverur_noisy::pauli(3, 1), zuverur_noisy::pauli(1, 0)));
  EXPECT_EQ(t[15].second, zuverur_noisy::two_qubit(zuverur_noisy::pauli(3, 3), zuverur_noisy::pauli(1, 3)));
  // The 0.15 is shared by the fifteen terms other than the identity, 0.01 each.
  for (std::size_t k = 1; k < 16; ++k) EXPECT_NEAR(t[k].first, 0.01, 1e-15) << k;
}

TEST(NoisySteps, DephasingAndDampingPerQubitInGateOrder) {
  const auto steps =
      noisy_steps({pair(0, 1)}, catalog::BuiltinNoise{.amplitude_damping = 0.2, .dephasing = 0.1}, {});
  // One gate, then dephasing and damping on qubit 0, then the same two on qubit 1.
  ASSERT_EQ(steps.size(), 5u);
  const std::uint32_t qubits[] = {0, 0, 1, 1};
  for (std::size_t i = 0; i < 4; ++i) {
    const auto& t = terms(steps[1 + i]);
    ASSERT_EQ(t.size(), 2u);
    EXPECT_EQ(t[0].second.qubits, std::vector<std::uint32_t>{qubits[i]}) << i;
    // Within a qubit dephasing comes first and damping second. Dephasing carries its rate as the
    // weight of the Pauli term, 0.1; damping has its strength inside the operator, so its weight
    // stays 1.0.
    const bool damping = i % 2 == 1;
    EXPECT_EQ(t[1].first, damping ? 1.0 : 0.1) << i;
    EXPECT_EQ(t[1].second, damping ? zuverur_noisy::damping_kraus(qubits[i], 0.2).second
                                   : zuverur_noisy::pauli(qubits[i], 3))
        << i;
  }
}

TEST(NoisySteps, ZerosAndReadoutAddNothing) {
  const std::vector<Gate> gates = {one(0), pair(0, 1), one(1)};
  // The readout flip acts on measured outcomes and not on the state, so even a rate of 0.4 must
  // leave the bare gates.
  for (const catalog::BuiltinNoise& noise : {catalog::BuiltinNoise{}, catalog::BuiltinNoise{.readout = 0.4}}) {
    const auto steps = noisy_steps(gates, noise, {});
    ASSERT_EQ(steps.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) EXPECT_EQ(std::get<Step::Unitary>(steps[i].step).gate, gates[i]);
  }
}

TEST(NoisySteps, RegisteredChannelsByArity) {
  FixedChannel single, wide;
  single.operators = {identity(1)};
  wide.arity_ = 2;
  // Two identities do not preserve the trace, which is harmless here because the steps are listed
  // and never evolved. Having two shows that each operator becomes a term of its own.
  wide.operators = {identity(2), identity(2)};
  const registry::ChannelUse uses[] = {{{}, &single, &kRegistered}, {{}, &wide, &kRegistered}};
  // noisy_steps takes pointers, so `uses` and the channels behind it must stay alive through the
  // calls below.
  const registry::ChannelUse* both[] = {&uses[0], &uses[1]};
  const catalog::BuiltinNoise none;
  // On one-qubit gates the wide channel finds no place.
  const auto ones = noisy_steps({one(0), one(3)}, none, both);
  // Gate, channel, gate, channel: the noise of a gate comes before the next gate, which puts the
  // channel steps at 1 and 3.
  ASSERT_EQ(ones.size(), 4u);
  EXPECT_EQ(terms(ones[1])[0].second.qubits, std::vector<std::uint32_t>{0});
  EXPECT_EQ(terms(ones[3])[0].second.qubits, std::vector<std::uint32_t>{3});
  // A two-qubit gate: the one-qubit channel on each qubit, then the wide one on the pair.
  const auto two = noisy_steps({pair(2, 0)}, none, both);
  ASSERT_EQ(two.size(), 4u);
  EXPECT_EQ(terms(two[1])[0].second.qubits, std::vector<std::uint32_t>{2});
  EXPECT_EQ(terms(two[2])[0].second.qubits, std::vector<std::uint32_t>{0});
  ASSERT_EQ(terms(two[3]).size(), 2u);
  // A Kraus operator enters with weight 1.0, its scale being in the matrix, and keeps the gate's
  // qubit order 2, 0.
  EXPECT_EQ(terms(two[3])[1], (std::pair<double, Gate>{1.0, Gate{{2, 0}, identity(2)}}));
}

// ---- the method ----

struct DensityJob {
  // The job points at `form` and `channel` of this same object, so it must not be copied or moved
  // once registered() has been called.
  catalog::Request form;
  registry::Job job;
  catalog::Plan plan;
  FixedChannel channel;

  // Measures qubit q into bit q and grants 2^30 bytes. Shots, seed, noise and observables are left
  // for each test to fill in before run().
  DensityJob(std::uint32_t n, std::vector<Op> ops) {
    form.program.qubit_count = n;
    form.program.bit_count = n;
    form.program.ops = std::move(ops);
    for (std::uint32_t q = 0; q < n; ++q) form.program.pairs.emplace_back(q, q);
    plan.memory_bytes = std::uint64_t{1} << 30;
    plan.method = "density_matrix";
  }
  // Adds a registered channel of the given operators (and a built-in use,
  // which never counts as registered).
  void registered(std::vector<registry::Matrix> operators) {
    channel.operators = std::move(operators);
    // The registered use is what sends the job down the step list; the built-in one beside it must
    // not be taken for a second registered channel.
    job.uses = {{{0.1}, &channel, &kBuiltIn}, {{}, &channel, &kRegistered}};
  }
  Result<Json> run() {
    // Set on each run. The job sees `form` through the pointer, so fields a test changed after
    // construction take effect.
    job.form = &form;
    job.memory_bytes = plan.memory_bytes;
    Json document = Json::object();
    KIV_CHECK(run_builtin("density_matrix", job, plan, document));
    return document;
  }
};

// Each factor is a qubit and a Pauli letter; the coefficient scales the value that is reported.
catalog::Observable density_obs(std::string label, double coeff, std::vector<std::pair<std::uint32_t, char>> factors) {
  return catalog::Observable{std::move(label), coeff, std::move(factors)};
}

TEST(DensityMatrixMethod, WithoutNoiseItRefusesAndWritesNothing) {
  // The noise field is left unset here, which is refused. A model whose rates are all zero is
  // accepted, as the next test shows.
  DensityJob f(1, {Op{Kind::X, {0}, {}}});
  f.form.shots = 10;
  EXPECT_EQ(f.run().error().message, "no noise model");
  // A full matrix over 17 qubits has 2^34 entries, more than the 2^30 bytes granted even at one
  // byte each.
  DensityJob big(17, {});
  big.form.noise = catalog::BuiltinNoise{};
  EXPECT_EQ(big.run().error().message, "TooLarge");
}

TEST(DensityMatrixMethod, ZeroNoiseIsThePureState) {
  DensityJob f(2, {Op{Kind::X, {0}, {}}});
  f.form.noise = catalog::BuiltinNoise{};
  f.form.shots = 50;
  // After X on qubit 0, Z on qubit 1 reads +1 and Z on qubit 0 reads -1. The reported value
  // includes the coefficient, hence 2.0 for the first.
  f.form.observables = {density_obs("Z1", 2.0, {{1, 'Z'}}), density_obs("Z0", 1.0, {{0, 'Z'}})};
  const Json doc = f.run().value();
  EXPECT_EQ(json::dump(doc["accuracy"]),
            R"({"class":"exact","note":"the noisy state itself, under the model; counts are seeded samples of its distribution"})");
  // Qubit 0 lands in bit 0, the rightmost character.
  EXPECT_EQ(json::dump(doc["counts"]), R"({"01":50})");
  EXPECT_EQ(json::dump(doc["expectations"][0]), R"({"observable":"Z1","coeff":2.0,"value":2.0})");
  EXPECT_EQ(doc["expectations"][1]["value"].get<double>(), -1.0);
  EXPECT_FALSE(doc.contains("shots"));
  // Nothing asked: the accuracy alone.
  DensityJob quiet(1, {});
  quiet.form.noise = catalog::BuiltinNoise{};
  std::vector<std::string> keys;
  const Json alone = quiet.run().value();
  for (auto it = alone.begin(); it != alone.end(); ++it) keys.push_back(it.key());
  EXPECT_EQ(keys, std::vector<std::string>{"accuracy"});
}

TEST(DensityMatrixMethod, ReadoutTouchesCountsButNotExpectations) {
  DensityJob f(1, {});
  f.form.noise = catalog::BuiltinNoise{.readout = 0.25};
  f.form.shots = 4000;
  f.form.seed = 11;
  f.form.observables = {density_obs("Z0", 1.0, {{0, 'Z'}})};
  const Json doc = f.run().value();
  // With no gates the state stays at zero, so Z is exactly 1 whatever the readout rate.
  EXPECT_EQ(doc["expectations"][0]["value"].get<double>(), 1.0);
  const auto ones = doc["counts"]["1"].get<std::uint64_t>();
  // A flip rate of 0.25 makes about 1000 ones in 4000 shots, with a standard deviation near 27.
  // The band of 150 either way is over five of those.
  EXPECT_GT(ones, 850u);
  EXPECT_LT(ones, 1150u);
  EXPECT_EQ(ones + doc["counts"]["0"].get<std::uint64_t>(), 4000u);
}

TEST(DensityMatrixMethod, ModelRoadAndStepRoadAgree) {
  // The standard fixes the engine's numbers but not the distribution's, so the angles may differ
  // between standard libraries. Both jobs are given the same ones.
  std::mt19937_64 rng(5);
  std::uniform_real_distribution<double> angle(-3.0, 3.0);
  std::vector<Op> ops;
  for (int layer = 0; layer < 4; ++layer) {
    for (std::uint32_t q = 0; q < 6; ++q) ops.push_back(Op{q % 2 ? Kind::Rx : Kind::Ry, {q}, {angle(rng)}});
    // Even layers pair (0,1), (2,3), (4,5) and odd layers (1,2), (3,4), so entanglement spreads
    // over all six qubits.
    for (std::uint32_t q = layer % 2; q + 1 < 6; q += 2) ops.push_back(Op{Kind::Cx, {q, q + 1}, {}});
    ops.push_back(Op{Kind::Ccx, {0, 2, 4}, {}});
  }
  const catalog::BuiltinNoise noise{.depolarizing_1q = 0.01, .depolarizing_2q = 0.03, .amplitude_damping = 0.02,
                                    .dephasing = 0.015, .readout = 0.01};
  const auto observables = {density_obs("ZZ", 1.0, {{0, 'Z'}, {5, 'Z'}}), density_obs("XY", 0.5, {{1, 'X'}, {2, 'Y'}}),
                            density_obs("Z3", -1.0, {{3, 'Z'}})};
  DensityJob model(6, ops), steps(6, ops);
  // An identity channel leaves the state as it is but makes the job one with a registered channel,
  // so the second job evolves step by step.
  steps.registered({identity(1)});
  for (DensityJob* f : {&model, &steps}) {
    f->form.noise = noise;
    f->form.shots = 300;
    f->form.seed = 3;
    f->form.observables = observables;
  }
  const Json a = model.run().value();
  const Json b = steps.run().value();
  EXPECT_EQ(a["accuracy"], b["accuracy"]);
  for (std::size_t i = 0; i < 3; ++i) {
    // Agreement is asked only up to rounding, so the counts are not compared: a tiny difference in
    // a probability can move a shot to its neighbour.
    EXPECT_NEAR(a["expectations"][i]["value"].get<double>(), b["expectations"][i]["value"].get<double>(), 1e-12) << i;
  }
  // The noise did something, and each road repeats itself exactly.
  EXPECT_LT(std::abs(a["expectations"][0]["value"].get<double>()), 0.999);
  EXPECT_EQ(json::dump(a), json::dump(model.run().value()));
  EXPECT_EQ(json::dump(b), json::dump(steps.run().value()));
}

TEST(DensityMatrixMethod, AProbabilityTotalThatIsNotFiniteIsRefused) {
  // Only a NaN in a channel or a gate makes one; sampling it would put every
  // shot on the last outcome.
  const double nan = std::numeric_limits<double>::quiet_NaN();
  DensityJob f(2, {Op{Kind::H, {0}, {}}});
  f.form.noise = catalog::BuiltinNoise{};
  f.form.shots = 10;
  // This is diag(NaN, 1) on each gate's qubit. The H gives both values of qubit 0 weight, so the
  // NaN reaches the probabilities and their total.
  f.registered({registry::Matrix{{nan, 0}, {0, 0}, {0, 0}, {1, 0}}});
  const auto refused = f.run();
  ASSERT_FALSE(refused.ok());
  // rfind with position 0 matches only at the start, so this asks for the prefix.
  EXPECT_EQ(refused.error().message.rfind("internal: ", 0), 0u) << refused.error().message;
  EXPECT_TRUE(refused.error().is_internal()) << refused.error().message;
}

// The whole road, from a request through planning and the runner.
TEST(DensityMatrixMethod, RequestsThroughTheRunner) {
  struct Case {
    const char* noise;
    double z;
  };
  // The state is one, where Z reads -1. Depolarizing at 0.3 flips it through X and Y, 0.1 each:
  // -0.8 + 0.2 = -0.6. Damping at 0.25 drops a quarter to zero: -0.75 + 0.25 = -0.5.
  for (const Case& c : {Case{R"({"depolarizing_1q":0.3})", -0.6}, Case{R"({"amplitude_damping":0.25})", -0.5}}) {
    Json request = Json::object();
    request["qasm"] = "OPENQASM 3.0; include \"stdgates.inc\"; qubit[1] q; bit[1] c; x q[0]; c = measure q;";
    request["method"] = "density_matrix";
    request["noise"] = Json::parse(c.noise);
    request["observables"] = Json::array({"Z0"});
    auto plan = catalog::plan(request, std::uint64_t{1} << 30);
    ASSERT_TRUE(plan.ok()) << plan.error().message;
    std::optional<Json> noted;
    auto ran = run_noting(request, *plan, noted);
    ASSERT_TRUE(ran.ok()) << ran.error().message;
    EXPECT_EQ((*ran)["method"], "density_matrix");
    const Json& entry = (*ran)["expectations"][0];
    EXPECT_NEAR(entry["value"].get<double>(), c.z, 1e-12) << c.noise;
    // The value is computed from the state and not estimated from samples, so it carries no error
    // bar.
    EXPECT_FALSE(entry.contains("stderr"));
  }
}

}  // namespace
}  // namespace kiv_zuverur::engine::run
