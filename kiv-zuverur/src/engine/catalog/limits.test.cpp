#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>

#include "engine/catalog/catalog.hpp"
#include "engine/catalog/catalog.test.hpp"
#include "zuverur_tableau/zuverur_stabrank.hpp"
#include "zuverur_tn/mps_forecast.hpp"
#include "zuverur_tn/zuverur_mpsim.hpp"

namespace kiv_zuverur::engine::catalog {
namespace {

using Json = nlohmann::ordered_json;

Request with_options(const char* options, std::uint64_t shots = 0) {
  Request form;
  form.options = Json::parse(options);
  form.shots = shots;
  return form;
}

std::string refusal(const Result<StabilizerRankMode>& mode) { return mode.ok() ? "mode" : mode.error().message; }

TEST(Limits, QubitsAMemoryBudgetHolds) {
  EXPECT_EQ(statevector_max_qubits(268435488), 0u);
  EXPECT_EQ(statevector_max_qubits(268435489), 1u);
  EXPECT_EQ(statevector_max_qubits(71135395839), 31u);
  EXPECT_EQ(statevector_max_qubits(71135395840), 32u);
  EXPECT_EQ(statevector_max_qubits(UINT64_MAX), 32u);
  EXPECT_EQ(statevector_max_qubits(std::uint64_t{16} << 30), 29u);
  EXPECT_EQ(density_max_qubits(17179869184), 14u);
  EXPECT_EQ(density_max_qubits(std::uint64_t{1} << 30), 12u);
  EXPECT_EQ(density_max_qubits(UINT64_MAX), 16u);
  // A branch of a program that measures in the middle holds a second state.
  EXPECT_EQ(branching_max_qubits(std::uint64_t{16} << 30), 28u);
  EXPECT_EQ(branching_max_qubits(268435456), 0u);
  EXPECT_EQ(dense_bytes(1), 33u);
  EXPECT_EQ(dense_bytes(2), 66u);
  EXPECT_EQ(dense_bytes(5), 528u);
  EXPECT_EQ(gpu_max_qubits().error().message, "this build has no GPU state vector");
}

TEST(Limits, OptionsReadAndClamped) {
  const std::uint64_t cap = std::uint64_t{16} << 30;
  EXPECT_EQ(memory_option(with_options(R"({"memory_gb":1})"), 16, cap), 1073741824u);
  EXPECT_EQ(memory_option(with_options(R"({"memory_gb":64})"), 16, cap), cap);
  EXPECT_EQ(memory_option(with_options(R"({"memory_gb":1099511627776})"), 16, cap), cap);
  for (const char* passed_over : {R"({"memory_gb":2.5})", R"({"memory_gb":-1})", R"({"memory_gb":"4"})", "[]"}) {
    EXPECT_EQ(memory_option(with_options(passed_over), 8, cap), std::uint64_t{8} << 30) << passed_over;
  }
  EXPECT_EQ(mps_bond(with_options(R"({"max_bond":0})")), 1u);
  EXPECT_EQ(mps_bond(with_options(R"({"max_bond":1000})")), 256u);
  EXPECT_EQ(mps_bond(with_options(R"({"max_bond":"10"})")), 64u);
  EXPECT_EQ(mps_bond(with_options(R"({"max_bond":10})")), 10u);
  EXPECT_EQ(trajectory_count(with_options(R"({"trajectories":0})")), 1u);
  EXPECT_EQ(trajectory_count(with_options("{}", 5)), 5u);
  EXPECT_EQ(trajectory_count(with_options("{}")), 1000u);
  EXPECT_EQ(trajectory_count(with_options(R"({"trajectories":2000000})")), 1000000u);
  EXPECT_EQ(frame_expectation_shots(with_options("{}", 5)), 10000u);
  EXPECT_EQ(frame_expectation_shots(with_options("{}", 20000)), 20000u);
  EXPECT_EQ(frame_expectation_shots(with_options(R"({"trajectories":0})")), 1u);
  EXPECT_EQ(frame_expectation_shots(with_options(R"({"trajectories":20000000})")), 10000000u);
}

// pauli and tensor_network plan within their own memory when "memory_gb"
// is not given; with a job of more, that once went unsaid (a 32 GiB job's
// pauli plan held to 16 GiB).
TEST(Limits, AMethodsOwnMemoryBelowTheJobsIsSaid) {
  const auto plan = [](const char* method, std::uint64_t bytes) {
    Plan p;
    p.method = method;
    p.memory_bytes = bytes;
    return p;
  };
  const std::uint64_t gib = std::uint64_t{1} << 30;
  EXPECT_EQ(memory_default_note(Options(), plan("pauli", 16 * gib), 32 * gib),
            "pauli planned within its own 16 GiB (17179869184 bytes) of this job's 34359738368 bytes; "
            "options.memory_gb gives it more");
  EXPECT_EQ(memory_default_note(Options(), plan("tensor_network", 8 * gib), 32 * gib),
            "tensor_network planned within its own 8 GiB (8589934592 bytes) of this job's 34359738368 bytes; "
            "options.memory_gb gives it more");
  // Nothing to say: the job's own memory is what it planned within, the
  // person chose the memory, or the method plans within the job's.
  EXPECT_EQ(memory_default_note(Options(), plan("pauli", 16 * gib), 16 * gib), std::nullopt);
  EXPECT_EQ(memory_default_note(Options(), plan("pauli", 1 * gib), 1 * gib), std::nullopt);
  EXPECT_EQ(memory_default_note(Options(Json::parse(R"({"memory_gb":4})")), plan("pauli", 4 * gib), 32 * gib),
            std::nullopt);
  EXPECT_EQ(memory_default_note(Options(), plan("statevector", 2 * gib), 32 * gib), std::nullopt);
}

TEST(Limits, StabilizerRankModes) {
  const auto sampled = [](const Result<StabilizerRankMode>& mode) {
    return std::get<StabilizerRankMode::Sampled>(mode->mode);
  };
  EXPECT_TRUE(std::holds_alternative<StabilizerRankMode::Exact>(stabilizer_rank_mode(with_options("null"), 3)->mode));
  EXPECT_TRUE(std::holds_alternative<StabilizerRankMode::Exact>(stabilizer_rank_mode(with_options("{}"), 3)->mode));
  EXPECT_TRUE(
      std::holds_alternative<StabilizerRankMode::Exact>(stabilizer_rank_mode(with_options(R"({"terms":2.5})"), 3)->mode));
  EXPECT_EQ(sampled(stabilizer_rank_mode(with_options(R"({"epsilon":0.1})"), 0)).terms, 1u);
  EXPECT_EQ(sampled(stabilizer_rank_mode(with_options(R"({"terms":7,"confidence":0.5})"), 0)).terms, 7u);
  EXPECT_EQ(sampled(stabilizer_rank_mode(with_options(R"({"terms":7,"confidence":0.5})"), 0)).confidence, 0.5);
  // ξ^4 − 1 = 0.8839…, over 0.01 · 0.05: 1768 branches.
  const double xi = 1.17157287525381;
  const double needed = std::ceil((xi * xi * xi * xi - 1.0) / (0.1 * 0.1 * (1.0 - 0.95)));
  EXPECT_EQ(sampled(stabilizer_rank_mode(with_options(R"({"epsilon":0.1})"), 4)).terms,
            static_cast<std::uint64_t>(needed));
  EXPECT_EQ(refusal(stabilizer_rank_mode(with_options(R"({"epsilon":0})"), 1)),
            "options.epsilon is a positive number [J003]");
  EXPECT_EQ(refusal(stabilizer_rank_mode(with_options(R"({"confidence":1})"), 1)),
            "options.confidence is a probability strictly between 0 and 1 [J003]");
  EXPECT_EQ(refusal(stabilizer_rank_mode(with_options(R"({"terms":0})"), 1)), "options.terms is 1 to 100000000 [J003]");
  EXPECT_EQ(refusal(stabilizer_rank_mode(with_options(R"({"terms":100000001})"), 1)),
            "options.terms is 1 to 100000000 [J003]");
  EXPECT_EQ(refusal(stabilizer_rank_mode(with_options(R"({"terms":5,"epsilon":0.1})"), 1)),
            "give options.terms or options.epsilon, not both [J003]");
  const std::string big = refusal(stabilizer_rank_mode(with_options(R"({"epsilon":0.001})"), 100));
  EXPECT_EQ(big.rfind("a bound of 0.001 at confidence 0.95 with 100 T gates needs ", 0), 0u) << big;
  EXPECT_NE(big.find(" branches, more than 100000000"), std::string::npos) << big;

  EXPECT_EQ(terms_said(StabilizerRankMode{}, 5, true), "4^5 branches for an expectation value");
  EXPECT_EQ(terms_said(StabilizerRankMode{}, 5, false), "2^5 branches");
  EXPECT_EQ(terms_said(StabilizerRankMode{StabilizerRankMode::Sampled{9, 0.9}}, 5, false), "9 branches drawn");
}

TEST(Limits, MpsWorkCountsWhatTheChainWillDo) {
  using K = qasm::Kind;
  const auto program = [](std::uint32_t n, const std::vector<std::pair<K, std::vector<std::uint32_t>>>& ops) {
    Request form;
    form.program.qubit_count = n;
    for (const auto& [k, q] : ops) form.program.ops.push_back(qasm::Op{k, q, {}});
    return form;
  };
  // A Toffoli is priced as the fifteen local steps the chain runs for it,
  // from a state the H gates before it make entangling.
  const std::vector<std::pair<K, std::vector<std::uint32_t>>> toffoli{
      {K::H, {2}},     {K::Cx, {1, 2}}, {K::Tdg, {2}},   {K::Cx, {0, 2}}, {K::T, {2}},
      {K::Cx, {1, 2}}, {K::Tdg, {2}},   {K::Cx, {0, 2}}, {K::T, {1}},     {K::T, {2}},
      {K::H, {2}},     {K::Cx, {0, 1}}, {K::T, {0}},     {K::Tdg, {1}},   {K::Cx, {0, 1}}};
  auto steps = program(3, {{K::H, {0}}, {K::H, {1}}});
  for (const auto& [k, q] : toffoli) steps.program.ops.push_back(qasm::Op{k, q, {}});
  EXPECT_EQ(mps_work(program(3, {{K::H, {0}}, {K::H, {1}}, {K::Ccx, {0, 1, 2}}}), 64), mps_work(steps, 64));

  // Each shot walks the chain once at the bonds the gates leave, after one
  // walk of the centre to the first site.
  Request bell = program(4, {{K::H, {0}}, {K::Cx, {0, 3}}});
  std::vector<std::uint64_t> by_shots;
  for (const std::uint64_t shots : {0, 10, 20, 30}) {
    bell.shots = shots;
    by_shots.push_back(mps_work(bell, 8));
  }
  EXPECT_EQ(by_shots[3] - by_shots[2], by_shots[2] - by_shots[1]);
  EXPECT_GT(by_shots[1] - by_shots[0], by_shots[2] - by_shots[1]);

  // CX gates on basis states never entangle: the bond limit changes nothing.
  const Request classical = program(40, {{K::X, {0}}, {K::Cx, {0, 39}}, {K::Cx, {39, 20}}});
  EXPECT_EQ(mps_work(classical, 2), mps_work(classical, 256));
  // An entangling circuit costs more the more bond it may keep.
  Request spread = program(12, {});
  for (std::uint32_t q = 0; q < 12; ++q) spread.program.ops.push_back(qasm::Op{K::H, {q}, {}});
  for (std::uint32_t round = 0; round < 4; ++round) {
    for (std::uint32_t q = 0; q + 6 < 12; ++q) {
      spread.program.ops.push_back(qasm::Op{K::Cx, {q, q + 6}, {}});
      spread.program.ops.push_back(qasm::Op{K::T, {q + 6}, {}});
      spread.program.ops.push_back(qasm::Op{K::H, {q}, {}});
    }
  }
  EXPECT_LT(mps_work(spread, 4), mps_work(spread, 16));
  EXPECT_LT(mps_work(spread, 16), mps_work(spread, 64));
}

// Rounds of Clifford and T gates, each undone by its inverse: the state
// comes back to its start after every round, which the forecast's bounds
// cannot see once the T gates have spoilt its frame. The chain's opening
// shows it, and the price of what follows stands on the bonds it left.
TEST(Limits, MpsWorkPastAFewMillisecondsStandsOnTheChainsOpening) {
  using K = qasm::Kind;
  constexpr std::uint32_t n = 16;
  Request form;
  form.program.qubit_count = n;
  form.shots = 100;
  for (std::uint32_t q = 0; q < n; q += 2) form.program.ops.push_back(qasm::Op{K::H, {q}, {}});
  std::uint64_t seed = 11;
  const auto next = [&seed](std::uint64_t below) {
    seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
    return static_cast<std::uint32_t>((seed >> 33) % below);
  };
  for (int round = 0; round < 4; ++round) {
    std::vector<qasm::Op> there;
    for (int i = 0; i < 90; ++i) {
      const std::uint32_t a = next(n), b = (a + 1 + next(n - 1)) % n;
      const K kinds[] = {K::H, K::S, K::T, K::Cx, K::Cx};
      const K k = kinds[next(5)];
      there.push_back(qasm::Op{k, k == K::Cx ? std::vector<std::uint32_t>{a, b} : std::vector<std::uint32_t>{a}, {}});
    }
    form.program.ops.insert(form.program.ops.end(), there.begin(), there.end());
    for (auto it = there.rbegin(); it != there.rend(); ++it) {
      const K undo = it->kind == K::S ? K::Sdg : it->kind == K::T ? K::Tdg : it->kind;
      form.program.ops.push_back(qasm::Op{undo, it->qubits, {}});
    }
  }
  const std::vector<gates::Gate> gates = mps_gates(form);
  const zuverur_mpsim::Readings readings{form.shots, 0, 0};
  const std::uint64_t bound = zuverur_mpsim::forecast(n, gates, 64, form.options.mps.cutoff, readings).total;
  ASSERT_GE(bound, kMpsOpeningLeast);
  const zuverur_mpsim::Chain chain =
      zuverur_mpsim::Chain::run_within(n, gates, 64, ~std::uint64_t{0}, form.options.mps.cutoff).value();
  const std::uint64_t metered = chain.work_spent + chain.sampling_units(form.shots);
  const std::uint64_t priced = mps_work(form, 64);
  EXPECT_GE(priced, metered);
  EXPECT_LT(2 * priced, bound) << "bound " << bound << ", priced " << priced << ", metered " << metered;

  // A job of a few milliseconds is priced by its forecast alone.
  Request bell;
  bell.program.qubit_count = 2;
  bell.program.ops = {qasm::Op{K::H, {0}, {}}, qasm::Op{K::Cx, {0, 1}, {}}};
  const std::vector<gates::Gate> pair = mps_gates(bell);
  EXPECT_EQ(mps_work(bell, 8), zuverur_mpsim::forecast(2, pair, 8, bell.options.mps.cutoff, {}).total);
}

TEST(Limits, StabilizerRankWork) {
  using K = zuverur_tableau::Clifford::Kind;
  zuverur_stabrank::CliffordT circuit;
  circuit.qubits = 70;  // two words
  circuit.gates = {{K::H, 0, 0}, {K::T, 0, 0}, {K::Cx, 0, 1}, {K::Sx, 1, 0}};
  const std::uint64_t branch = (70 * 3 + 2 * 4) * 2 + (2 + 1) * (70 * 70 * 2);
  EXPECT_EQ(stabilizer_rank_work(circuit, 2, 4, 3, 0), 2 * branch);
  EXPECT_EQ(stabilizer_rank_work(circuit, 2, 4, 0, 5), 5 * 4 * 2 * ((2 * 4) * 2 + 3 * (70 * 70 * 2)));
  EXPECT_EQ(stabilizer_rank_work(circuit, 2, 4, 0, 0), 0u);
  EXPECT_EQ(stabilizer_rank_work(circuit, UINT64_MAX, 4, 1, 0), UINT64_MAX);
}

// A count the saturating arithmetic stopped at is said as such.
TEST(Limits, CountsInMessages) {
  const std::pair<std::uint64_t, const char*> cases[] = {
      {0, "0"},
      {2000000000000, "2000000000000"},
      {UINT64_MAX - 1, "18446744073709551614"},
      {UINT64_MAX, "2^64 or more"},
      {saturating_mul(std::uint64_t{1} << 40, std::uint64_t{1} << 40), "2^64 or more"},
      // A price worked out in doubles: never wrapped.
      {saturating_count(2.75), "2"},
      {saturating_count(1e30), "2^64 or more"},
      {saturating_count(-4.0), "0"},
      {saturating_count(std::numeric_limits<double>::quiet_NaN()), "0"},
  };
  for (const auto& [count, said] : cases) EXPECT_EQ(count_text(count), said) << count;
}

TEST(Limits, ThePlanBuilder) {
  const Plan plan = try_method("pauli", 3, 10, 20, "why");
  EXPECT_EQ(plan.json().dump(), R"({"method":"pauli","why":"why","memory_bytes":10,"work":20,"qubits":3})");
}

using K = qasm::Kind;
using testing::form_of;

qasm::Op op(K kind, std::vector<std::uint32_t> qubits, std::vector<double> params = {}) {
  return qasm::Op{kind, std::move(qubits), std::move(params)};
}

// How many basis states a program's runs reach: the product of its gates'
// fullest columns. A permutation with phases reaches one from one, whatever
// it is written as; a rotation by π still holds cos(π/2), which is no exact
// zero; a gate on four qubits counts as full.
TEST(Limits, TheBasisStatesAProgramReaches) {
  const double inf = std::numeric_limits<double>::infinity();
  const BuiltinNoise flips{0.01, 0, 0, 0, 0}, dephasing{0, 0, 0, 0.01, 0}, misread{0, 0, 0, 0, 0.01};
  const struct {
    const char* what;
    std::vector<qasm::Op> ops;
    const BuiltinNoise* noise;
    double reached;
  } cases[] = {
      {"none", {}, nullptr, 1},
      {"three H", {op(K::H, {0}), op(K::H, {1}), op(K::H, {2})}, nullptr, 8},
      {"GHZ", {op(K::H, {0}), op(K::Cx, {0, 1}), op(K::Cx, {1, 2})}, nullptr, 2},
      {"phases and a Toffoli",
       {op(K::X, {0}), op(K::S, {1}), op(K::T, {2}), op(K::Ccx, {0, 1, 2}), op(K::Rz, {0}, {0.3})},
       nullptr,
       1},
      {"Rx(π)", {op(K::Rx, {0}, {std::numbers::pi})}, nullptr, 2},
      {"a controlled H", {op(K::H, {0, 1})}, nullptr, 2},
      {"under three controls", {op(K::X, {0, 1, 2, 3})}, nullptr, 16},
      {"X under flipping noise", {op(K::X, {0}), op(K::X, {1})}, &flips, 4},
      {"X under dephasing", {op(K::X, {0}), op(K::X, {1})}, &dephasing, 1},
      {"a misread", {op(K::X, {0})}, &misread, inf},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(reach_bound(form_of(4, c.ops).program, inf, c.noise), c.reached) << c.what;
  }
  // Counting stops once the bound passes what is asked of it.
  const std::vector<qasm::Op> many(200, op(K::H, {0}));
  EXPECT_EQ(reach_bound(form_of(1, many).program, 10.0), 16.0);
}

// Reading answers from a dense state: an observable a pass over every entry
// of every state; amplitudes nothing; shots by the basis states they can
// fall on, so that a million shots of a state that keeps to two cost far
// less than of one spread over all, and more than a thousand shots of it.
TEST(Limits, ReadingADenseStateCostsWhatItReads) {
  const double entries = std::ldexp(1.0, 20);
  Request spread = form_of(20, {});
  for (std::uint32_t q = 0; q < 20; ++q) spread.program.ops.push_back(op(K::H, {q}));
  Request kept = form_of(20, {op(K::H, {0}), op(K::Cx, {0, 1})});
  EXPECT_EQ(dense_readings_work(spread, entries, 1.0), 0u);
  spread.amplitudes = {std::string(20, '0')};
  EXPECT_EQ(dense_readings_work(spread, entries, 1.0), 0u);
  spread.observables.resize(3);
  EXPECT_EQ(dense_readings_work(spread, entries, 1.0), static_cast<std::uint64_t>(3 * kDenseObservableUnits * entries));
  EXPECT_EQ(dense_readings_work(spread, entries, 5.0),
            static_cast<std::uint64_t>(15 * kDenseObservableUnits * entries));
  spread.observables.clear();
  spread.shots = kept.shots = 1000000;
  const std::uint64_t everywhere = dense_readings_work(spread, entries, 1.0);
  const std::uint64_t two = dense_readings_work(kept, entries, 1.0);
  // Measured: about 3.5 s and 0.15 s of processor time.
  EXPECT_GT(everywhere, 3000000000u);
  EXPECT_LT(two, 300000000u);
  EXPECT_GT(two, 100000000u);
  kept.shots = 1000;
  EXPECT_LT(dense_readings_work(kept, entries, 1.0) * 10, two);
  // Noise that flips the qubits the gates touch spreads the kept state over
  // their 16 basis states; a misread may show any of them.
  kept.shots = 1000000;
  kept.noise = BuiltinNoise{0.01, 0.01, 0, 0, 0};
  const std::uint64_t flipped = dense_readings_work(kept, entries, 1.0);
  EXPECT_GT(flipped, two);
  EXPECT_LT(flipped * 10, everywhere);
  kept.noise->readout = 0.01;
  EXPECT_EQ(dense_readings_work(kept, entries, 1.0), everywhere);
  // Noise from outside the built-in model may spread it anywhere too.
  kept.noise = BuiltinNoise{};
  EXPECT_EQ(dense_readings_work(kept, entries, 1.0, false), everywhere);
}

// The branches a walk of a program that measures in the middle may hold at
// each step: one until a measurement meets a spread state, then twice as
// many at each, never more than the shots or the basis states reached.
TEST(Limits, TheBranchesOfAWalk) {
  using qasm::instr::Gate;
  using qasm::instr::Measure;
  using qasm::instr::Reset;
  const auto walk = [](std::vector<qasm::Op> ops, std::vector<qasm::Instr> steps, double most) {
    Request form = form_of(3, std::move(ops));
    form.program.steps = std::move(steps);
    return branch_steps(form.program, most);
  };
  // H on all three, then each measured: 1, 2 and 4 branches, 8 at the end.
  const BranchSteps spread = walk({op(K::H, {0}), op(K::H, {1}), op(K::H, {2})},
                                  {Gate{0}, Gate{1}, Gate{2}, Measure{0, 0}, Measure{1, 1}, Measure{2, 2}}, 1000);
  EXPECT_EQ(spread.gates, 3);
  EXPECT_EQ(spread.measured, 1 + 2 + 4);
  EXPECT_EQ(spread.leaves, 8);
  EXPECT_EQ(spread.uncertain, 3);
  // At most the shots.
  EXPECT_EQ(walk({op(K::H, {0}), op(K::H, {1}), op(K::H, {2})},
                 {Gate{0}, Gate{1}, Gate{2}, Measure{0, 0}, Measure{1, 1}, Measure{2, 2}}, 3)
                .leaves,
            3);
  // A GHZ state splits once however often it is measured; a basis state
  // never, and draws nothing.
  const BranchSteps ghz = walk({op(K::H, {0}), op(K::Cx, {0, 1}), op(K::Cx, {1, 2})},
                               {Gate{0}, Gate{1}, Gate{2}, Measure{0, 0}, Measure{1, 1}, Measure{2, 2}}, 1000);
  EXPECT_EQ(ghz.measured, 1 + 2 + 2);
  EXPECT_EQ(ghz.leaves, 2);
  const BranchSteps basis = walk({op(K::X, {0})}, {Gate{0}, Measure{0, 0}, Reset{0}, Measure{0, 1}}, 1000);
  EXPECT_EQ(basis.measured, 3);
  EXPECT_EQ(basis.leaves, 1);
  EXPECT_EQ(basis.uncertain, 0);
}

}  // namespace
}  // namespace kiv_zuverur::engine::catalog
