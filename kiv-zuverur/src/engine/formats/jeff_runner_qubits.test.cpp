/*
 * Checks qubit, gate and register operations by the OpenQASM text they write, the values they
 * return and the runner's counters. `GateRun` ties a module, a runner on it and the statement list
 * together, and the small builders make descriptors and inputs. Successive calls on one `GateRun`
 * add to the same list and counters, so the expected totals depend on the order of the calls.
 */
#include <gtest/gtest.h>

#include <numbers>

#include "engine/formats/jeff_runner.hpp"
#include "engine/formats/jeff_runner.test.hpp"

namespace kiv_zuverur::engine::formats::jeff {
namespace {

using namespace fixture;

constexpr std::string_view kHere = "here";

// Leaves the variant at its default, which `gate` reads as a well-known gate.
Gate known_gate(std::uint16_t number, std::uint8_t controls = 0) {
  Gate g;
  g.number = number;
  g.controls = controls;
  return g;
}

// `name` is an index into the strings given to `GateRun`, not the name itself.
Gate custom_gate(std::uint16_t name, std::uint8_t qubits, std::uint8_t params, std::uint8_t power = 0) {
  Gate g;
  g.variant = Gate::Variant::Custom;
  g.number = name;
  g.qubits = qubits;
  g.params = params;
  g.power = power;
  return g;
}

Gate rotation_gate(std::vector<std::uint16_t> paulis) {
  Gate g;
  g.variant = Gate::Variant::Ppr;
  g.paulis = std::move(paulis);
  return g;
}

// Puts qubits before parameters, as `gate` expects. Controls go in the same list, after the
// targets.
Values qubits_then(std::vector<std::uint32_t> qubits, std::vector<double> params = {}) {
  Values values;
  for (std::uint32_t q : qubits) values.push_back(qubit_v(q));
  for (double p : params) values.push_back(float_v(p));
  return values;
}

// `module` must be declared before `runner`, since members are initialised in that order. The
// strings are assigned after the runner is built, and the custom gate tests need it to see them.
struct GateRun {
  Module module;
  Runner runner{module};
  Stmts out;

  explicit GateRun(std::vector<std::string> strings = {}) { module.strings = std::move(strings); }
  R<Values> apply(const Gate& g, Values inputs) { return runner.qubit_op(6, &g, std::move(inputs), out, kHere); }
};

TEST(JeffQubits, AllocationsAreNeverReusedAndMeasurementsNumberTheirBits) {
  GateRun run;
  // Starts one below the limit, so a single allocation reaches it.
  run.runner.qubits = kMostQubits - 1;
  auto last = run.runner.qubit_op(0, nullptr, {}, run.out, kHere);
  ASSERT_TRUE(last.ok());
  // Freeing the last qubit must not make room: the allocation that follows is still refused.
  ASSERT_TRUE(run.runner.qubit_op(1, nullptr, std::move(*last), run.out, kHere).ok());
  EXPECT_EQ(refusal_of(run.runner.qubit_op(0, nullptr, {}, run.out, kHere)),
            "Q111: here: more qubits than the reader takes (65536)");

  GateRun measured;
  auto first = measured.runner.qubit_op(4, nullptr, qubits_then({7}), measured.out, kHere);
  ASSERT_TRUE(first.ok());
  auto second = measured.runner.qubit_op(4, nullptr, qubits_then({7}), measured.out, kHere);
  ASSERT_TRUE(second.ok());
  // Result 0 is the qubit and result 1 the outcome; the second measurement owns bit 1.
  EXPECT_EQ(second->at(1).as<V::Int>()->value.cond(), emit::Cond::bit(1));
  EXPECT_EQ(text_of(measured.out), "c[0] = measure q[7];\nc[1] = measure q[7];\n");
  // Measurements count towards `gates` too.
  EXPECT_EQ(measured.runner.gates, 2u);
}

TEST(JeffQubits, WellKnownGatesWithControls) {
  GateRun run;
  // u on target 3 with controls 0, 1, 2.
  auto results = run.apply(known_gate(10, 3), qubits_then({3, 0, 1, 2}, {0.5, 0.25, 0.125}));
  ASSERT_TRUE(results.ok()) << refusal_of(results);
  const auto& cu = std::get<emit::Stmt::Gate>(run.out.at(0).node);
  EXPECT_EQ(cu.name, "cu");
  EXPECT_EQ(cu.params, (std::vector<double>{0.5, 0.25, 0.125, 0.0}));
  EXPECT_EQ(cu.controls, (std::vector<std::uint32_t>{0, 1}));
  EXPECT_EQ(cu.targets, (std::vector<std::uint32_t>{2, 3}));
  ASSERT_EQ(results->size(), 4u);  // the target, then the controls
  EXPECT_EQ(results->at(0).as<V::Qubit>()->qubit, 3u);
  EXPECT_EQ(results->at(3).as<V::Qubit>()->qubit, 2u);

  // Without controls the gate stays `U` and gets no fourth angle.
  ASSERT_TRUE(run.apply(known_gate(10), qubits_then({0}, {0.5, 0.25, 0.125})).ok());
  EXPECT_EQ(std::get<emit::Stmt::Gate>(run.out.at(1).node).name, "U");

  EXPECT_EQ(refusal_of(run.apply(known_gate(0, 1), qubits_then({4, 4}))),
            "Q713: here: one qubit given to a gate twice");
  // The refused gate was neither counted nor written, so both totals stay at the two accepted
  // ones.
  EXPECT_EQ(run.runner.gates, 2u);
  EXPECT_EQ(run.out.size(), 2u);
}

TEST(JeffQubits, CustomGatesAreReadByTheirStandardNames) {
  GateRun run({"CNOT", "gphase", "rzz"});
  ASSERT_TRUE(run.apply(custom_gate(0, 2, 0), qubits_then({0, 1})).ok());
  // Power 2 keeps the gate as one statement with a `pow(2)` modifier.
  ASSERT_TRUE(run.apply(custom_gate(2, 2, 1, 2), qubits_then({0, 1}, {0.5})).ok());
  EXPECT_EQ(text_of(run.out), "cnot q[0], q[1];\npow(2) @ rzz(0.5) q[0], q[1];\n");
  EXPECT_EQ(run.runner.gate_names, (std::map<std::string, std::uint64_t>{{"CNOT", 1}, {"rzz", 1}}));
  EXPECT_EQ(refusal_of(run.apply(custom_gate(0, 3, 0), qubits_then({0, 1, 2}))),
            "Q710: here: the custom gate `CNOT` (3 qubits, 0 parameters) is not a gate of the standard library with "
            "those qubits and parameters");
  // `gphase` is a well-known gate but is not among the names accepted for custom gates, so having
  // it in the module's strings does not help.
  EXPECT_EQ(refusal_of(run.apply(custom_gate(1, 0, 1), qubits_then({}, {0.5}))),
            "Q710: here: the custom gate `gphase` (0 qubits, 1 parameters) is not a gate of the standard library "
            "with those qubits and parameters");
}

TEST(JeffQubits, PauliProductRotationsAreWrittenOut) {
  GateRun run;
  // Identity on both targets leaves a phase on the control alone; qubits 0 and 1 do not appear in
  // the text.
  Gate identity = rotation_gate({0, 0});
  identity.controls = 1;
  ASSERT_TRUE(run.apply(identity, qubits_then({0, 1, 2}, {0.5})).ok());
  EXPECT_EQ(text_of(run.out), "ctrl @ gphase(0.5) q[2];\n");

  GateRun mixed;
  // Qubit 1 has the identity and is skipped. Qubit 2 is the last factor, so it takes the `cx` and
  // the `rz` of -2 * 0.25.
  ASSERT_TRUE(mixed.apply(rotation_gate({1, 0, 2}), qubits_then({0, 1, 2}, {0.25})).ok());
  EXPECT_EQ(text_of(mixed.out),
            "h q[0];\nsdg q[2];\nh q[2];\ncx q[0], q[2];\nrz(-0.5) q[2];\ncx q[0], q[2];\nh q[2];\ns q[2];\nh q[0];\n");
  EXPECT_EQ(mixed.runner.rotations, 1u);
}

TEST(JeffQubits, AnglesOffTheDyadicGridAreCounted) {
  GateRun run;
  // pi / 4 is an eighth of a turn and is not counted, while an angle of 1.0 is no such fraction
  // and is.
  ASSERT_TRUE(run.apply(known_gate(8), qubits_then({0}, {std::numbers::pi / 4})).ok());
  EXPECT_EQ(run.runner.odd_angles, 0u);
  ASSERT_TRUE(run.apply(known_gate(8), qubits_then({0}, {1.0})).ok());
  EXPECT_EQ(run.runner.odd_angles, 1u);
}

// `std::nullopt` stands for an empty slot.
V reg_of(std::vector<std::optional<std::uint32_t>> slots) { return V::Qureg{std::move(slots)}; }
// The value must hold a register, as the pointer is not checked.
std::vector<std::optional<std::uint32_t>> slots_of(const V& v) { return v.as<V::Qureg>()->slots; }

TEST(JeffRegisters, SplitsSlicesAndPuts) {
  GateRun run;
  Values in;
  in.push_back(reg_of({0, 1, 2}));
  in.push_back(int_v(3, 32));
  // Splitting at the register's own size is the largest index allowed: everything goes to the
  // head.
  auto split = run.runner.qureg_op(7, std::move(in), kHere);
  ASSERT_TRUE(split.ok());
  EXPECT_EQ(slots_of(split->at(0)).size(), 3u);
  EXPECT_TRUE(slots_of(split->at(1)).empty());

  Values put;
  put.push_back(reg_of({0, 1}));
  put.push_back(int_v(0, 32));
  // Both target slots are filled, yet putting empty slots over them is no conflict and changes
  // nothing.
  put.push_back(reg_of({std::nullopt, std::nullopt}));
  auto unchanged = run.runner.qureg_op(5, std::move(put), kHere);
  ASSERT_TRUE(unchanged.ok());
  EXPECT_EQ(slots_of(unchanged->at(0)), (std::vector<std::optional<std::uint32_t>>{0, 1}));

  Values slice;
  slice.push_back(reg_of({0, 1, 2, 3}));
  slice.push_back(int_v(2, 32));
  // The slice would need slot 4 of a register whose last slot is 3.
  slice.push_back(int_v(3, 32));
  EXPECT_EQ(refusal_of(run.runner.qureg_op(4, std::move(slice), kHere)),
            "Q107: here: a slice [2, 2+3) of a register of 4");

  Values none;
  auto empty = run.runner.qureg_op(9, std::move(none), kHere);
  ASSERT_TRUE(empty.ok());
  EXPECT_TRUE(slots_of(empty->at(0)).empty());

  // A register of every qubit the reader takes leaves none for one more.
  GateRun whole;
  Values size;
  size.push_back(int_v(kMostQubits, 32));
  auto all = whole.runner.qureg_op(0, std::move(size), kHere);
  ASSERT_TRUE(all.ok()) << refusal_of(all);
  // Qubits are numbered from 0, so the last slot holds one less than the limit.
  EXPECT_EQ(slots_of(all->at(0)).back(), kMostQubits - 1);
  EXPECT_EQ(refusal_of(whole.runner.qubit_op(0, nullptr, {}, whole.out, kHere)),
            "Q111: here: more qubits than the reader takes (65536)");
}

}  // namespace
}  // namespace kiv_zuverur::engine::formats::jeff
