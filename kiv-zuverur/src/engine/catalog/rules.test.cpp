#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

#include "engine/catalog/catalog.hpp"
#include "engine/catalog/catalog.test.hpp"
#include "engine/catalog/registry.hpp"
#include "zuverur_spd/zuverur_spd.hpp"

namespace kiv_zuverur::engine::catalog {
namespace {

using Json = nlohmann::ordered_json;
using K = qasm::Kind;

using testing::form_of;
using testing::k16GiB;

std::vector<qasm::Op> many(K kind, std::size_t count, std::vector<double> params = {}) {
  return std::vector<qasm::Op>(count, qasm::Op{kind, {0}, std::move(params)});
}

struct Planned1 {
  Json request = Json::object();
  Request form;
  std::uint64_t bytes = k16GiB;

  Result<Plan> on(std::string_view method) const {
    // The form takes the method the request names and how it holds
    // controlled gates, as the request's reader fills them in.
    Request read = form;
    if (request.is_object() && request.contains("method") && request["method"].is_string()) {
      read.method = request["method"].get<std::string>();
    }
    const Json controls = request.value(Json::json_pointer("/options/controls"), Json());
    read.controls_whole = controls == "whole";
    const registry::Job job = registry::Job::create(registry::builtins(), request, bytes, read, {});
    return try_method(method, job);
  }
  std::string refusal(std::string_view method) const {
    const auto plan = on(method);
    return plan.ok() ? "planned" : plan.error().message;
  }
};

TEST(Rules, StatevectorWithinTheBudget) {
  Planned1 p{Json::object(), form_of(29, many(K::H, 3))};
  const auto plan = p.on("statevector");
  ASSERT_TRUE(plan.ok()) << plan.error().message;
  EXPECT_EQ(plan->memory_bytes, 9126805504u);
  EXPECT_EQ(plan->work, 3u << 29);
  EXPECT_EQ(plan->qubits, 29u);
  EXPECT_EQ(plan->why, "dense double-precision state vector of 29 qubits");
  p.form.shots = 100;
  EXPECT_EQ(p.on("statevector")->memory_bytes, 9126805504u + 2400);
  p.form = form_of(30, many(K::H, 1));
  EXPECT_EQ(p.refusal("statevector"), "statevector holds at most 29 qubits in a job's memory");
  p.form = form_of(33, many(K::H, 1));
  EXPECT_EQ(p.refusal("statevector"), "statevector holds at most 29 qubits in a job's memory");
}

TEST(Rules, ExactHoldsTwentySixQubits) {
  Planned1 p{Json::object(), form_of(26, many(K::H, 2))};
  const auto plan = p.on("exact");
  ASSERT_TRUE(plan.ok()) << plan.error().message;
  EXPECT_EQ(plan->why, "bit-exact state vector of 26 qubits");
  EXPECT_EQ(plan->memory_bytes, (std::uint64_t{48} << 26) + (std::uint64_t{128} << 20));
  // Two passes of its gates and the hash of the final state.
  EXPECT_EQ(plan->work, std::uint64_t{15} << 26);
  // The plan's memory is what the job may take: it fits exactly, and one
  // byte less holds 25 qubits.
  p.bytes = plan->memory_bytes;
  EXPECT_TRUE(p.on("exact").ok());
  p.bytes = plan->memory_bytes - 1;
  EXPECT_EQ(p.refusal("exact"), "exact holds at most 25 qubits in a job's memory");
  p.bytes = 1;
  EXPECT_EQ(p.refusal("exact"), "exact holds at most 0 qubits in a job's memory");
  p.form = form_of(27, many(K::H, 1));
  EXPECT_EQ(p.refusal("exact"), "exact holds at most 26 qubits");
  p.form = form_of(2, many(K::Rx, 1, {0.3}));
  EXPECT_EQ(p.refusal("exact").rfind("exact needs dyadic angles: ", 0), 0u) << p.refusal("exact");
}

TEST(Rules, StabilizerOnCliffordCircuits) {
  Planned1 p{Json::object(), form_of(2, {qasm::Op{K::H, {0}, {}}, qasm::Op{K::Cx, {0, 1}, {}}}, 1000)};
  const auto plan = p.on("stabilizer");
  ASSERT_TRUE(plan.ok()) << plan.error().message;
  EXPECT_EQ(plan->why, "Clifford circuit: the stabilizer tableau of 2 qubits");
  // n·(n·w + s·⌈m/64⌉) + 2·w·(n·o + g)
  EXPECT_EQ(plan->work, 2u * (2 + 1000) + 2 * 2);
  EXPECT_EQ(plan->memory_bytes, 4u + 2 + 1000 * (0 + 64) + (64u << 20));
  p.form.amplitudes = {"00"};
  EXPECT_EQ(p.refusal("stabilizer"), "stabilizer answers counts and expectations");
  p.form.amplitudes.clear();
  p.form.noise = BuiltinNoise{0, 0, 0.1, 0, 0};
  EXPECT_EQ(p.refusal("stabilizer"),
            "stabilizer models Pauli noise (depolarizing, dephasing, readout), not amplitude damping [J061]");
  p.form.noise = BuiltinNoise{0.01, 0, 0, 0, 0};
  const auto noisy = p.on("stabilizer");
  ASSERT_TRUE(noisy.ok());
  EXPECT_EQ(noisy->why, "noisy Clifford circuit: Pauli frames of 2 qubits against a stabilizer-tableau reference");
  EXPECT_EQ(noisy->memory_bytes, plan->memory_bytes + 16384 * 2 + (512u << 10) + (4u << 20));
  p.form = form_of(1, many(K::T, 1), 10);
  EXPECT_EQ(p.refusal("stabilizer").rfind("stabilizer needs a Clifford circuit: ", 0), 0u);
}

// A tensor-network job is priced from the gates its network holds (every
// gate under a modifier written out), per amplitude: its network, its sweeps
// and path search, its contraction. One whose gates bound the contraction
// only past one job's work runs metered on that work.
TEST(Rules, TensorNetworkIsPricedFromTheGatesItsNetworkHolds) {
  const auto planned = [](std::uint32_t n, std::vector<qasm::Op> ops, std::vector<std::string> amplitudes) {
    Planned1 p{Json::object(), form_of(n, std::move(ops))};
    p.form.amplitudes = std::move(amplitudes);
    const auto plan = p.on("tensor_network");
    EXPECT_TRUE(plan.ok()) << plan.error().message;
    return std::pair{*plan, tensor_network_price(p.form)};
  };
  const auto [one, price] = planned(2, many(K::H, 1), {"01"});
  EXPECT_EQ(one.work, price.network + 2 * price.search + price.contraction);
  EXPECT_EQ(price.search, kPathSearchLeast);
  EXPECT_FALSE(one.metered);
  EXPECT_EQ(planned(2, many(K::H, 1), {"01", "10"}).first.work, 2 * one.work);
  const auto longer = planned(2, many(K::H, 400), {"01"}).second;
  EXPECT_GT(longer.network, price.network);
  EXPECT_GT(longer.contraction, price.contraction);

  // Sixty qubits of Hadamards and controlled-X: 2^66 multiply-adds a gate
  // along the sweep of its gates, past any job.
  std::vector<qasm::Op> wide;
  for (std::uint32_t q = 0; q < 60; ++q) wide.push_back(qasm::Op{K::H, {q}, {}});
  for (std::uint32_t q = 0; q + 1 < 60; ++q) wide.push_back(qasm::Op{K::Cx, {q, q + 1}, {}});
  const auto [metered, wide_price] = planned(60, wide, {std::string(60, '0')});
  EXPECT_TRUE(wide_price.metered);
  EXPECT_EQ(wide_price.search, kPathSearchMost);
  EXPECT_TRUE(metered.metered);
  EXPECT_EQ(metered.work, kTensorNetworkMost);
  EXPECT_TRUE(metered.why.ends_with(" units, more than one job's 400000000000, so it runs metered on that work and "
                                    "stops [J011] before a contraction that would pass it"))
      << metered.why;
}

TEST(Rules, AnswersEachMethodGives) {
  const Request counts = form_of(2, many(K::H, 1), 10);
  Request expectations = form_of(2, many(K::H, 1));
  expectations.observables = {Observable{"Z0", 1.0, {{0, 'Z'}}}};
  Request amplitudes = form_of(2, many(K::H, 1));
  amplitudes.amplitudes = {"01"};
  EXPECT_EQ((Planned1{Json::object(), counts}.refusal("pauli")), "pauli answers expectation values only");
  EXPECT_EQ((Planned1{Json::object(), amplitudes}.refusal("pauli")), "pauli answers expectation values only");
  EXPECT_EQ((Planned1{Json::object(), counts}.refusal("tensor_network")), "tensor_network answers amplitudes only");
  EXPECT_EQ((Planned1{Json::object(), expectations}.refusal("tensor_network")),
            "tensor_network answers amplitudes only");
  EXPECT_EQ((Planned1{Json::object(), counts}.refusal("stabilizer_rank")),
            "stabilizer_rank answers amplitudes and expectation values");
  EXPECT_EQ((Planned1{Json::object(), expectations}.refusal("cutrank")), "cutrank answers counts and amplitudes");
  const auto pauli = Planned1{Json::object(), expectations}.on("pauli");
  ASSERT_TRUE(pauli.ok());
  EXPECT_EQ(pauli->memory_bytes, k16GiB);
  // One observable at four rungs through one op, with the 4^2 strings of
  // two qubits live.
  EXPECT_EQ(pauli->work, 64u);
  EXPECT_FALSE(pauli->metered);
  EXPECT_EQ(pauli->why, "sparse Pauli dynamics over 2 qubits, with a bound on what truncation drops");
  const auto tn = Planned1{Json::object(), amplitudes}.on("tensor_network");
  ASSERT_TRUE(tn.ok());
  EXPECT_EQ(tn->memory_bytes, std::uint64_t{8} << 30);
  EXPECT_EQ(tn->why, "tensor-network contraction of 1 amplitude(s) over 2 qubits");
  for (const Request& form : {counts, expectations, amplitudes}) {
    EXPECT_EQ((Planned1{Json::object(), form}.refusal("statevector_single")),
              "statevector_single needs a GPU: this build has no GPU state vector");
    EXPECT_EQ((Planned1{Json::object(), form}.refusal("cutrank_single")),
              "cutrank_single needs a GPU: this build has no GPU cut-rank table");
  }
  EXPECT_EQ(
      (Planned1{Json::object(), counts}.refusal("nosuch")),
      "unknown method nosuch; the methods here are exact, statevector, statevector_single, stabilizer, pauli, mps, "
      "stabilizer_rank, tensor_network, cutrank, cutrank_single, density_matrix, trajectories, pulse, each listed "
      "with the qubits it holds by the methods command [J010]");
}

TEST(Rules, StabilizerRankCountsItsTGates) {
  Request form = form_of(2, {qasm::Op{K::H, {0}, {}}, qasm::Op{K::T, {0}, {}}, qasm::Op{K::T, {1}, {}}});
  form.amplitudes = {"00"};
  const auto plan = Planned1{Json::object(), form}.on("stabilizer_rank");
  ASSERT_TRUE(plan.ok()) << plan.error().message;
  EXPECT_EQ(plan->why, "Clifford+T circuit with 2 T gates on 2 qubits: the exact sum of its stabilizer branches");
  EXPECT_EQ(plan->memory_bytes, 64u + 64 * 2 * 2 + (64u << 20) + (128u << 10));
  form.options = Json::parse(R"({"terms":50})");
  const auto sampled = Planned1{Json::object(), form}.on("stabilizer_rank");
  ASSERT_TRUE(sampled.ok()) << sampled.error().message;
  EXPECT_EQ(sampled->why,
            "Clifford+T circuit with 2 T gates on 2 qubits: 50 of its stabilizer branches drawn, the bound holding "
            "with probability 0.95");
  form.options = Json::object();
  form.program.ops = many(K::T, 40);
  form.amplitudes.clear();
  form.observables = {Observable{"Z0", 1.0, {{0, 'Z'}}}};
  // The work's count saturated: it is said as such, not as 2^64 − 1's digits.
  EXPECT_EQ((Planned1{Json::object(), form}.refusal("stabilizer_rank")),
            "40 T gates: 4^40 branches for an expectation value is more work than one job may take (2^64 or more "
            "tableau word operations, at most 2000000000000); give options.terms or options.epsilon for the sampled "
            "mode, an estimate with its bound");
}

// On a few qubits the branches' word operations are few but each branch
// walked costs a fixed part beside them: a program of fourteen T gates on
// three qubits under modifiers, with an observable (4^14 branches), took
// six minutes of processor time within the word limit; the branches are
// bounded on their own.
TEST(Rules, StabilizerRankBoundsTheBranchesItWalks) {
  std::vector<qasm::Op> ops;
  for (std::uint32_t k = 0; k < 14; ++k) {
    ops.push_back(qasm::Op{K::H, {k % 3}, {}});
    ops.push_back(qasm::Op{K::Cx, {k % 3, (k + 1) % 3}, {}});
    ops.push_back(qasm::Op{K::T, {(k + 1) % 3}, {}});
  }
  Request form = form_of(3, ops);
  form.observables = {Observable{"Z0", 1.0, {{0, 'Z'}}}};
  EXPECT_EQ((Planned1{Json::object(), form}.refusal("stabilizer_rank")),
            "14 T gates: 4^14 branches for an expectation value is more branches than one job may walk (268435456, at "
            "most 4194304); give options.terms or options.epsilon for the sampled mode, an estimate with its bound");
  // Amplitudes alone walk 2^14 branches, and so do 2^14 terms drawn.
  form.observables.clear();
  form.amplitudes = {"000"};
  EXPECT_EQ((Planned1{Json::object(), form}.refusal("stabilizer_rank")), "planned");
  form.amplitudes.clear();
  form.observables = {Observable{"Z0", 1.0, {{0, 'Z'}}}};
  form.options = Json::parse(R"({"terms":16384})");
  EXPECT_EQ((Planned1{Json::object(), form}.refusal("stabilizer_rank")), "planned");
  form.options = Json::parse(R"({"terms":5000000})");
  EXPECT_EQ((Planned1{Json::object(), form}.refusal("stabilizer_rank")),
            "14 T gates: 5000000 branches drawn is more branches than one job may walk (5000000, at most 4194304); "
            "ask for fewer terms");
}

// A pauli job is priced at every term it may hold live carried through
// every op, at every rung: on a few qubits the 4^n strings bound it, on many
// the term cap, and one priced past a job's work runs metered on it.
TEST(Rules, PauliIsPricedAtTheTermsItMayHold) {
  Request form = form_of(8, many(K::T, 100));
  for (std::uint32_t q = 0; q < 8; ++q) form.program.ops.push_back(qasm::Op{K::H, {q}, {}});
  form.observables = {Observable{"Z0", 1.0, {{0, 'Z'}}}, Observable{"X1", 1.0, {{1, 'X'}}}};
  const auto ops = form.program.rotations()->ops.size();
  const auto small = Planned1{Json::object(), form}.on("pauli");
  ASSERT_TRUE(small.ok()) << small.error().message;
  EXPECT_EQ(small->work, 2 * 4 * ops * 65536);
  EXPECT_FALSE(small->metered);
  form.options = Json::parse(R"({"ladder":false,"max_terms":100})");
  EXPECT_EQ((Planned1{Json::object(), form}.on("pauli")->work), 2 * ops * 100);
  form.options = Json::object();
  form.program.ops = many(K::T, 20000);
  const auto metered = Planned1{Json::object(), form}.on("pauli");
  ASSERT_TRUE(metered.ok()) << metered.error().message;
  EXPECT_TRUE(metered->metered);
  EXPECT_EQ(metered->work, kPauliMost);
  EXPECT_TRUE(metered->why.ends_with("term updates, more than one job's 200000000, so it runs metered on that work "
                                     "and stops [J011] if they pass it"))
      << metered->why;
}

TEST(Rules, DensityMatrixAndItsWork) {
  Request form = form_of(14, many(K::H, 1862), 10);
  form.noise = BuiltinNoise{0.01, 0, 0, 0, 0};
  const auto plan = Planned1{Json::object(), form}.on("density_matrix");
  ASSERT_TRUE(plan.ok()) << plan.error().message;
  // Its gates' passes, then its ten shots.
  EXPECT_EQ(plan->work, 1862u * 2 * (std::uint64_t{1} << 28) + dense_readings_work(form, std::ldexp(1.0, 14), 1.0));
  EXPECT_EQ(plan->why,
            "density matrix of 14 qubits under the noise model, each gate and its noise one superoperator pass");
  form.program.ops.push_back(qasm::Op{K::H, {0}, {}});
  EXPECT_EQ((Planned1{Json::object(), form}.refusal("density_matrix")),
            "density_matrix on 14 qubits holds 4^14 entries; 1863 gates of passes over them is more than one job may "
            "take");
  form.program.qubit_count = 15;
  EXPECT_EQ((Planned1{Json::object(), form}.refusal("density_matrix")),
            "density_matrix holds at most 14 qubits in a job's memory and answers counts and expectations");
  // Amplitudes of a job within the qubit limit: the reason that decides
  // alone, not a limit the job is within.
  form.amplitudes = {std::string(15, '0')};
  EXPECT_EQ((Planned1{Json::object(), form}.refusal("density_matrix")),
            "density_matrix holds at most 14 qubits in a job's memory and answers counts and expectations");
  form.program.qubit_count = 14;
  form.program.ops.resize(1);
  form.amplitudes = {std::string(14, '0')};
  EXPECT_EQ((Planned1{Json::object(), form}.refusal("density_matrix")),
            "density_matrix answers counts and expectations, not amplitudes");
  form.amplitudes.clear();
  form.noise.reset();
  EXPECT_EQ((Planned1{Json::object(), form}.refusal("density_matrix")),
            "density_matrix is for noisy circuits (give \"noise\")");
  EXPECT_EQ((Planned1{Json::object(), form}.refusal("trajectories")),
            "trajectories is for noisy circuits (give \"noise\")");
}

TEST(Rules, TrajectoriesKeepStatesByTheBudget) {
  Request form = form_of(10, many(K::H, 4), 100);
  form.noise = BuiltinNoise{0.01, 0, 0, 0, 0};
  const auto plan = Planned1{Json::object(), form}.on("trajectories");
  ASSERT_TRUE(plan.ok()) << plan.error().message;
  EXPECT_EQ(plan->memory_bytes, 270598144u);  // 128 states
  EXPECT_EQ(plan->why, "100 noisy trajectories of 10 qubits, shots that share their errors sharing a state");
  // Four gates of 0.01 expected errors each: 4 · 2^10 · (e · 100 + 1), then
  // the shots drawn from the states held.
  double e = 0.0;
  for (int i = 0; i < 4; ++i) e += 0.01;
  EXPECT_EQ(plan->work, static_cast<std::uint64_t>(4.0 * 1024.0 * (e * 100.0 + 1.0)) +
                            dense_readings_work(form, 1024.0, e * 100.0 + 1.0));
  Planned1 tight{Json::object(), form, dense_bytes(10) + (std::uint64_t{1} << 28)};
  EXPECT_EQ(tight.on("trajectories")->memory_bytes, 8 * dense_bytes(10) + (std::uint64_t{1} << 28));
  tight.bytes -= 1;
  EXPECT_EQ(tight.refusal("trajectories"), "trajectories hold a state vector each, more than a job's memory");
  form.program.qubit_count = 20;
  EXPECT_EQ((Planned1{Json::object(), form}.on("trajectories")->memory_bytes),
            16 * dense_bytes(20) + (std::uint64_t{1} << 28));
  form.amplitudes = {"0"};
  EXPECT_EQ((Planned1{Json::object(), form}.refusal("trajectories")),
            "trajectories answers counts and expectations, not amplitudes");
  form.program.qubit_count = 33;
  EXPECT_EQ((Planned1{Json::object(), form}.refusal("trajectories")),
            "trajectories holds at most 32 qubits and answers counts and expectations");
}

// On a few qubits a noisy gate costs a fixed part beside its pass over the
// entries (its superoperators built and fused, its kernel set up): 200,000
// gates on three qubits took 20 s of processor time on a density matrix
// priced at 12,800,000 units. Both noisy methods price each gate at least
// that part, the density matrix a gate of more qubits more; trajectories
// have a limit of their own.
TEST(Rules, NoisyGatesCostAtLeastTheirFixedPart) {
  Request form = form_of(3, many(K::H, 1000), 100);
  form.noise = BuiltinNoise{0.01, 0, 0, 0, 0};
  const std::uint64_t shots = dense_readings_work(form, 8.0, 1.0);
  EXPECT_EQ((Planned1{Json::object(), form}.on("density_matrix")->work), 1000u * 4096 * 2 + shots);
  // A gate of two qubits and its noise cost each entry twice as much.
  Request pairs = form;
  pairs.program.ops = std::vector<qasm::Op>(1000, qasm::Op{K::Cx, {0, 1}, {}});
  EXPECT_EQ((Planned1{Json::object(), pairs}.on("density_matrix")->work),
            1000u * 4096 * 4 + dense_readings_work(pairs, 8.0, 1.0));
  const auto trajectories = Planned1{Json::object(), form}.on("trajectories");
  ASSERT_TRUE(trajectories.ok()) << trajectories.error().message;
  // A thousand gates of 0.01 expected errors each: e is capped at 1.
  EXPECT_EQ(trajectories->work, 1000u * 512 * 101 + dense_readings_work(form, 8.0, 101.0));
  // 58,000 gates on seven qubits over 200 trajectories took 10 s of
  // processor time on a plan of 5,968,278,528 units.
  const struct {
    std::uint32_t qubits;
    std::size_t gates;
    std::uint64_t shots;
    std::string refusal;
  } refused[] = {
      {3, 100000, 100,
       "trajectories on 3 qubits: 100000 gates over 100 trajectories is more work than one job may take "
       "(5171232824, at most 3000000000); ask for fewer shots or trajectories"},
      {20, 10000000, 1000,
       "trajectories on 20 qubits: 10000000 gates over 1000 trajectories is more work than one job "
       "may take (10496247860063610, at most 3000000000); ask for fewer shots or trajectories"},
  };
  for (const auto& r : refused) {
    form = form_of(r.qubits, many(K::H, r.gates), r.shots);
    form.noise = BuiltinNoise{0.01, 0, 0, 0, 0};
    EXPECT_EQ((Planned1{Json::object(), form}.refusal("trajectories")), r.refusal);
  }
  // A pass over every state held for each expectation value: 256 of them on
  // 20 qubits pass the limit with ten gates.
  form = form_of(20, many(K::H, 10));
  form.noise = BuiltinNoise{0.01, 0, 0, 0, 0};
  form.observables.resize(256);
  const std::string read = Planned1{Json::object(), form}.refusal("trajectories");
  EXPECT_EQ(read.rfind("trajectories on 20 qubits: 10 gates and 256 expectation values over 1000 trajectories is more "
                       "work than one job may take (",
                       0),
            0u)
      << read;
  EXPECT_TRUE(read.ends_with(", at most 3000000000); ask for fewer shots, trajectories or expectation values")) << read;
  form.observables.resize(1);
  EXPECT_TRUE((Planned1{Json::object(), form}.on("trajectories")).ok());
}

TEST(Rules, MpsMetersOnlyWhenNamed) {
  // Far cx gates from superpositions, each pair across the middle of the
  // line, pass the work limit at bond 256 (they entangle every cut they
  // cross), not at bond 2.
  std::vector<qasm::Op> ops;
  for (std::uint32_t q = 0; q < 2000; ++q) ops.push_back(qasm::Op{K::H, {q}, {}});
  for (std::uint32_t q = 0; q < 2000; ++q) ops.push_back(qasm::Op{K::Cx, {q, 4000 - q}, {}});
  Request form = form_of(4001, ops, 0);
  form.program.pairs.clear();
  form.program.bit_count = 0;
  form.observables = {Observable{"Z0", 1.0, {{0, 'Z'}}}};
  form.options = Json::parse(R"({"max_bond":256})");
  const std::string refusal = Planned1{Json::object(), form}.refusal("mps");
  EXPECT_EQ(refusal.rfind("this circuit at bond dimension 256 is more work than one job may take (", 0), 0u) << refusal;
  const std::string ending = ", or name method mps, which meters the bond the circuit reaches";
  ASSERT_GT(refusal.size(), ending.size());
  EXPECT_EQ(refusal.substr(refusal.size() - ending.size()), ending) << refusal;
  const auto metered = Planned1{Json::parse(R"({"method":"mps"})"), form}.on("mps");
  ASSERT_TRUE(metered.ok()) << metered.error().message;
  EXPECT_TRUE(metered->metered);
  EXPECT_EQ(metered->work, 400000000000u);
  EXPECT_NE(metered->why.find("so it runs metered on the bond it reaches and stops [J011] if that passes it"),
            std::string::npos);
  EXPECT_NE(metered->json().dump().find("\"metered\":true"), std::string::npos);
}

// Every method at the edge of its limit: the largest program of a family it
// plans is priced within the limit (its memory within the job's, for the
// methods a memory bounds), and the next size is refused naming the limit,
// or, where only a run can settle the price, planned metered on the limit.
TEST(Rules, EachMethodAtTheEdgeOfItsLimit) {
  const auto far_pairs = [](std::uint64_t k) {
    std::vector<qasm::Op> ops;
    for (std::uint32_t q = 0; q < 200; ++q) ops.push_back(qasm::Op{K::H, {q}, {}});
    for (std::uint32_t q = 0; q < k; ++q) ops.push_back(qasm::Op{K::Cx, {q, 400 - q}, {}});
    Request form = form_of(401, ops, 0);
    form.program.pairs.clear();
    form.program.bit_count = 0;
    form.observables = {Observable{"Z0", 1.0, {{0, 'Z'}}}};
    form.options = Json::parse(R"({"max_bond":256})");
    return form;
  };
  const auto noisy = [](std::uint32_t n, std::uint64_t gates, std::uint64_t shots) {
    Request form = form_of(n, many(K::H, gates), shots);
    form.noise = BuiltinNoise{0.01, 0, 0, 0, 0};
    return form;
  };
  const auto chain = [](std::uint32_t n) {
    std::vector<qasm::Op> ops;
    for (std::uint32_t q = 0; q < n; ++q) ops.push_back(qasm::Op{K::H, {q}, {}});
    for (std::uint32_t q = 0; q + 1 < n; ++q) ops.push_back(qasm::Op{K::Cx, {q, q + 1}, {}});
    return ops;
  };
  struct Edge {
    const char* method;
    const char* asked;     // the request's method
    std::uint64_t most;    // the method's limit of work; 0 where the job's memory bounds it
    std::uint64_t lo, hi;  // a size within the limit and one past it
    std::function<Request(std::uint64_t)> form;
    const char* past;  // in the refusal past the limit; empty where it runs metered
  };
  const Edge edges[] = {
      {"statevector", "auto", 0, 10, 33,
       [](std::uint64_t k) { return form_of(static_cast<std::uint32_t>(k), many(K::H, 3), 100); },
       "statevector holds at most 29 qubits in a job's memory"},
      {"exact", "auto", 0, 10, 27,
       [](std::uint64_t k) { return form_of(static_cast<std::uint32_t>(k), many(K::H, 3), 100); },
       "exact holds at most 26 qubits"},
      {"stabilizer", "auto", 500000000000, 1, std::uint64_t{1} << 40,
       [&](std::uint64_t k) { return form_of(200, chain(200), k); }, "is more stabilizer work than one job may take"},
      {"density_matrix", "auto", kDensityMost, 1, 10000, [&](std::uint64_t k) { return noisy(14, k, 100); },
       "density_matrix on 14 qubits holds 4^14 entries"},
      {"trajectories", "auto", 3000000000, 1, 100000, [&](std::uint64_t k) { return noisy(10, k, 100); },
       "is more work than one job may take"},
      {"stabilizer_rank", "auto", 2000000000000, 1, 40,
       [](std::uint64_t k) {
         std::vector<qasm::Op> ops;
         for (std::uint32_t i = 0; i < k; ++i) {
           ops.push_back(qasm::Op{K::H, {i % 3}, {}});
           ops.push_back(qasm::Op{K::T, {i % 3}, {}});
         }
         Request form = form_of(3, ops);
         form.amplitudes = {"000"};
         return form;
       },
       "is more branches than one job may walk"},
      {"cutrank", "auto", 4000000000000, 1, std::uint64_t{1} << 50,
       [&](std::uint64_t k) {
         std::vector<qasm::Op> ops = chain(24);
         for (std::uint32_t q = 0; q < 24; ++q) ops.push_back(qasm::Op{K::Rx, {q}, {0.3}});
         return form_of(24, ops, k);
       },
       "table entries touched is more than one job may take"},
      {"mps", "auto", kMpsMost, 1, 200, far_pairs, "is more work than one job may take"},
      {"mps", "mps", kMpsMost, 1, 200, far_pairs, ""},
      {"tensor_network", "auto", kTensorNetworkMost, 2, 60,
       [&](std::uint64_t k) {
         const auto n = static_cast<std::uint32_t>(k);
         Request form = form_of(n, chain(n));
         form.amplitudes = {std::string(n, '0')};
         return form;
       },
       ""},
      {"pauli", "auto", kPauliMost, 1, 20000,
       [](std::uint64_t k) {
         Request form = form_of(8, many(K::T, k));
         for (std::uint32_t q = 0; q < 8; ++q) form.program.ops.push_back(qasm::Op{K::H, {q}, {}});
         form.observables = {Observable{"Z0", 1.0, {{0, 'Z'}}}};
         return form;
       },
       ""},
  };
  for (const Edge& e : edges) {
    const std::string row = std::string(e.method) + " asked as " + e.asked;
    const Json request = {{"method", e.asked}};
    const auto plan_of = [&](std::uint64_t k) { return Planned1{request, e.form(k)}.on(e.method); };
    const auto within = [&](std::uint64_t k) {
      const auto plan = plan_of(k);
      return plan.ok() && !plan->metered;
    };
    ASSERT_TRUE(within(e.lo)) << row;
    ASSERT_FALSE(within(e.hi)) << row;
    std::uint64_t lo = e.lo, hi = e.hi;
    while (hi - lo > 1) {
      const std::uint64_t mid = lo + (hi - lo) / 2;
      (within(mid) ? lo : hi) = mid;
    }
    const auto last = plan_of(lo);
    ASSERT_TRUE(last.ok()) << row;
    if (e.most == 0) {
      EXPECT_LE(last->memory_bytes, k16GiB) << row;
    } else {
      EXPECT_LE(last->work, e.most) << row << " at " << lo;
    }
    const auto next = plan_of(hi);
    if (*e.past != '\0') {
      ASSERT_FALSE(next.ok()) << row << " at " << hi;
      EXPECT_NE(next.error().message.find(e.past), std::string::npos) << row << ": " << next.error().message;
    } else {
      ASSERT_TRUE(next.ok()) << row << ": " << next.error().message;
      EXPECT_TRUE(next->metered) << row;
      EXPECT_EQ(next->work, e.most) << row;
    }
  }
}

TEST(Rules, DynamicPrograms) {
  Request form = form_of(2, {qasm::Op{K::H, {0}, {}}}, 100);
  form.program.steps = std::vector<qasm::Instr>{qasm::instr::Gate{0}, qasm::instr::Measure{0, 0},
                                                qasm::instr::Reset{0}};
  const auto sv = Planned1{Json::object(), form}.on("statevector");
  ASSERT_TRUE(sv.ok()) << sv.error().message;
  EXPECT_EQ(sv->why,
            "dense double-precision state vector of 2 qubits, its shots split at each of 2 mid-circuit measurements "
            "and resets");
  EXPECT_EQ(sv->memory_bytes, dense_bytes(2) * 16 + 2400 + (std::uint64_t{1} << 28));
  // One branch through H and the measurement, two through the reset (H
  // reaches two basis states): 4 entries × (a gate + 8 passes × 3 branch
  // steps), 100 shots drawn at both steps, 6 units each, and two leaves'
  // tallies of 2000.
  EXPECT_EQ(sv->work, 4u * (1 + 8 * 3) + 100 * 2 * 6 + 2 * 2000);
  const auto tableau = Planned1{Json::object(), form}.on("stabilizer");
  ASSERT_TRUE(tableau.ok()) << tableau.error().message;
  EXPECT_EQ(tableau->memory_bytes, (2u + 4096) * 64 + 100 * 64 + (64u << 20));
  Planned1 small{Json::object(), form, std::uint64_t{1} << 20};
  EXPECT_EQ(small.on("stabilizer")->memory_bytes, (2u + 4096) * 2 + 100 * 64 + (64u << 20));
  EXPECT_EQ((Planned1{Json::object(), form}.refusal("exact")),
            "exact does not run programs that measure in the middle, reset, or act on measured bits; statevector and "
            "stabilizer do");
  form.program.qubit_count = 29;
  EXPECT_EQ((Planned1{Json::object(), form}.refusal("statevector")),
            "statevector runs a program that measures in the middle on at most 28 qubits: a branch holds a second "
            "state");
  form.noise = BuiltinNoise{};
  EXPECT_EQ((Planned1{Json::object(), form}.refusal("mps")),
            "noise in a program that measures in the middle, resets or acts on measured bits is not simulated yet");
}

TEST(Rules, AJobWithoutAFormIsRefused) {
  const Json request = Json::object();
  const registry::Job job = registry::Job::reading_itself(registry::builtins(), request, k16GiB);
  EXPECT_EQ(try_method("statevector", job).error().message,
            "internal: this method reads its own program, and the job was not read");
}

}  // namespace
}  // namespace kiv_zuverur::engine::catalog
