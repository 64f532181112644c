/*
 * Times `jeff::read` on a module built in memory. Small helpers assemble the structs for
 * operations, constants and value types, and `budget_module` nests them into a region, a function
 * and a root, which becomes bytes once, before the timed loop. The sizes given to an `Out` must
 * agree with those in the `Ptr::Structs` list that holds it, and positions in the `values` table
 * are the indices the operations name.
 */
#include "engine/formats/jeff.hpp"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

#include "engine/formats/capnp.hpp"
#include "engine/formats/jeff_runner.hpp"
#include "engine/formats/mod.hpp"

namespace {

using namespace kiv_zuverur::engine::formats;
using capnp::Out;
using capnp::Ptr;

Out perf_op(std::uint16_t family, Out instruction, std::vector<std::uint32_t> inputs,
            std::vector<std::uint32_t> outputs) {
  // The 1 and 4 are repeated in the `Ptr::Structs` lists that hold operations, so a change of size
  // has to be made in both places. Pointer 2 stays unset.
  Out op(1, 4);
  op.set_u16(0, family);
  op.ptrs[0] = Ptr::U32s{std::move(inputs)};
  op.ptrs[1] = Ptr::U32s{std::move(outputs)};
  op.ptrs[3] = std::move(instruction);
  return op;
}

Out int32_constant(std::uint32_t value) {
  Out ins(2, 0);
  ins.set_u16(2, 3);
  ins.set_u32(4, value);
  return ins;
}

Out value_of(std::uint16_t kind, std::uint8_t width) {
  Out type(1, 0);
  type.set_u16(0, kind);
  type.set_u8(2, width);
  Out value(0, 1);
  value.ptrs[0] = std::move(type);
  return value;
}

// A loop that runs the reader to its whole budget of 4194304 operations and
// loop passes: each pass applies h to one qubit and adds to a counter.
std::vector<std::uint8_t> budget_module() {
  // Three body operations and the pass itself make the 4; six operations before the loop, the loop
  // and the release after it make the 8. So 4 × 1048574 + 8 = 4194304, and one more pass would be
  // refused.
  constexpr std::uint32_t kPasses = 1048574;  // 4 steps a pass, 8 more around the loop
  constexpr std::uint16_t kQubit = 0, kInt = 2, kFamilyQubit = 0, kFamilyInt = 2, kFamilyControl = 6;
  // Values: 0 the qubit, 1-3 start, stop, step, 4-5 unused constants, 6 the
  // qubit after the loop; in the body 7 the index, 8 the qubit, 9 a
  // constant, 10 the sum, 11 the qubit after h.
  std::vector<Out> values;
  for (std::uint16_t kind : {kQubit, kInt, kInt, kInt, kInt, kInt, kQubit, kInt, kQubit, kInt, kInt, kQubit}) {
    values.push_back(value_of(kind, kind == kInt ? 32 : 0));
  }
  std::vector<Out> body_ops;
  Out h_gate(2, 1);
  h_gate.set_u16(0, 9);
  Out h(1, 1);
  h.set_u16(0, 6);
  h.ptrs[0] = std::move(h_gate);
  body_ops.push_back(perf_op(kFamilyQubit, std::move(h), {8}, {11}));
  body_ops.push_back(perf_op(kFamilyInt, int32_constant(1), {}, {9}));
  Out add(2, 0);
  add.set_u16(2, 5);
  body_ops.push_back(perf_op(kFamilyInt, std::move(add), {7, 9}, {10}));
  Out body(0, 3);
  body.ptrs[0] = Ptr::U32s{{7, 8}};
  // Only the qubit leaves the body, matching the single value the loop carries after its start,
  // stop and step.
  body.ptrs[1] = Ptr::U32s{{11}};
  body.ptrs[2] = Ptr::Structs{std::move(body_ops), 1, 4};

  std::vector<Out> ops;
  Out alloc(1, 1);
  ops.push_back(perf_op(kFamilyQubit, std::move(alloc), {}, {0}));
  ops.push_back(perf_op(kFamilyInt, int32_constant(0), {}, {1}));
  ops.push_back(perf_op(kFamilyInt, int32_constant(kPasses), {}, {2}));
  ops.push_back(perf_op(kFamilyInt, int32_constant(1), {}, {3}));
  // Values 4 and 5 feed no operation, yet each constant costs a step; without these two the run
  // would end at 4194302.
  ops.push_back(perf_op(kFamilyInt, int32_constant(7), {}, {4}));
  ops.push_back(perf_op(kFamilyInt, int32_constant(8), {}, {5}));
  Out loop(1, 1);
  loop.set_u16(0, 1);
  loop.ptrs[0] = std::move(body);
  ops.push_back(perf_op(kFamilyControl, std::move(loop), {1, 2, 3, 0}, {6}));
  Out free_qubit(1, 1);
  free_qubit.set_u16(0, 1);
  ops.push_back(perf_op(kFamilyQubit, std::move(free_qubit), {6}, {}));

  Out region(0, 3);
  region.ptrs[0] = Ptr::U32s{};
  region.ptrs[1] = Ptr::U32s{};
  region.ptrs[2] = Ptr::Structs{std::move(ops), 1, 4};
  Out function(1, 2);
  function.ptrs[0] = std::move(region);
  function.ptrs[1] = Ptr::Structs{std::move(values), 0, 1};
  std::vector<Out> functions;
  functions.push_back(std::move(function));
  Out root(2, 2);
  root.set_u32(8, 3);
  root.ptrs[0] = Ptr::Structs{std::move(functions), 1, 2};
  root.ptrs[1] = Ptr::Texts{{"main"}};
  const std::string bytes = capnp::message_bytes(root);
  return {bytes.begin(), bytes.end()};
}

void BM_ReadJeffAtTheStepBudget(benchmark::State& state) {
  const std::vector<std::uint8_t> bytes = budget_module();
  std::size_t qasm_bytes = 0;
  for (auto _ : state) {
    auto imported = jeff::read(bytes);
    if (!imported.ok()) {
      state.SkipWithError(imported.error().to_string().c_str());
      return;
    }
    qasm_bytes = imported->qasm.size();
    benchmark::DoNotOptimize(qasm_bytes);
  }
  // This is the limit itself, not a count taken from the run, so it holds only while the module
  // lands exactly on the budget.
  state.counters["steps"] = static_cast<double>(jeff::kMostSteps);
  state.counters["qasm_bytes"] = static_cast<double>(qasm_bytes);
  state.counters["steps_per_s"] = benchmark::Counter(static_cast<double>(jeff::kMostSteps),
                                                     benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_ReadJeffAtTheStepBudget)->Unit(benchmark::kMillisecond);

}  // namespace
