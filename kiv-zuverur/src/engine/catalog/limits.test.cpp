#include <gtest/gtest.h>

#include "engine/catalog/catalog.hpp"
#include "zuverur_tableau/zuverur_stabrank.hpp"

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
  };
  for (const auto& [count, said] : cases) EXPECT_EQ(count_text(count), said) << count;
}

TEST(Limits, ThePlanBuilder) {
  const Plan plan = try_method("pauli", 3, 10, 20, "why");
  EXPECT_EQ(plan.json().dump(), R"({"method":"pauli","why":"why","memory_bytes":10,"work":20,"qubits":3})");
}

}  // namespace
}  // namespace kiv_zuverur::engine::catalog
