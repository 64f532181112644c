/*
 * Fills idle stretches of a circuit with pulse trains and returns the result only after checking
 * it. The ops are first laid out in layers, as early as their qubits allow; each qubit's occupied
 * layers then bound its idle windows, and the pulses for a window are filed under the layers they
 * fall in. The output is written layer by layer from the filed pulses and the input ops. The train
 * and the whole circuit are checked last, and a failed check gives back the input ops.
 */
#include "engine/compile/dd.hpp"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "engine/compile/compile.hpp"
#include "engine/compile/blocks.hpp"

namespace kiv_zuverur::engine::compile {

namespace {

using qasm::Kind;
using qasm::Op;

struct DdTrain {
  const char* name;
  std::vector<Kind> pulses;
  // log2 of twice the pulse count: the k-th pulse sits ⌊(2k + 1)·gap / 2^shift⌋
  // into the window, the middle of its slice rounded down.
  unsigned shift;
};

// Both trains are built once and live until the program ends, so the reference handed out stays
// valid.
const DdTrain& train_of(DdSequence sequence) {
  static const DdTrain xx{"xx", {Kind::X, Kind::X}, 2};
  static const DdTrain xy4{"xy4", {Kind::X, Kind::Y, Kind::X, Kind::Y}, 3};
  return sequence == DdSequence::Xy4 ? xy4 : xx;
}

// Each op's layer in the as-soon-as-possible schedule, and the depth.
struct DdLayers {
  // Indexed like the input ops, counting layers from 0.
  std::vector<std::uint64_t> of_op;
  std::uint64_t depth = 0;
};

// Greedy placement: an op takes the first layer in which all its qubits are free, so two ops of
// one layer never share a qubit. For h(0), h(0), cx(0, 1) the layers are 0, 1, 2 and the depth is
// 3.
DdLayers layers_of(std::span<const Op> ops, std::uint32_t qubits) {
  std::vector<std::uint64_t> next_free(qubits, 0);
  DdLayers layers;
  layers.of_op.reserve(ops.size());
  for (const Op& op : ops) {
    std::uint64_t layer = 0;
    for (const std::uint32_t q : op.qubits) {
      if (q >= qubits) internal_fault("every op's qubits below the program's qubit count");
      layer = std::max(layer, next_free[q]);
    }
    for (const std::uint32_t q : op.qubits) next_free[q] = layer + 1;
    layers.of_op.push_back(layer);
  }
  for (const std::uint64_t free : next_free) layers.depth = std::max(layers.depth, free);
  return layers;
}

}  // namespace

Result<PassOutput> dd_pass(const PassInput& input) {
  if (input.options == nullptr) internal_fault("a pass without its options");
  const DdTrain& train = train_of(input.options->dd.value_or(DdSequence::Xx));
  const std::uint64_t length = train.pulses.size();
  const DdLayers layers = layers_of(input.ops, input.qubits);

  // The layers in which each qubit is busy. They come out strictly ascending, because ops are
  // visited in input order and every op on a qubit lies later than the one before it.
  std::vector<std::vector<std::uint64_t>> busy(input.qubits);
  for (std::size_t i = 0; i < input.ops.size(); ++i) {
    for (const std::uint32_t q : input.ops[i].qubits) busy[q].push_back(layers.of_op[i]);
  }
  std::map<std::uint64_t, std::vector<Op>> pulses_at;
  std::uint64_t windows = 0;
  for (std::uint32_t q = 0; q < input.qubits; ++q) {
    std::vector<std::uint64_t>& stops = busy[q];
    // The idle layers before a qubit's first gate are never filled.
    if (stops.empty()) continue;
    // The depth acts as a closing stop, so the idle layers after the last gate form a window like
    // those between gates.
    stops.push_back(layers.depth);
    for (std::size_t j = 0; j + 1 < stops.size(); ++j) {
      const std::uint64_t start = stops[j] + 1;
      const std::uint64_t gap = stops[j + 1] - start;
      // With a gap of at least the train's length, neighbouring pulses are gap / length ≥ 1 layers
      // apart, so no two share a layer, and the last falls before the window's end. For xx and a
      // gap of 3 the offsets are 3 >> 2 = 0 and 9 >> 2 = 2.
      if (gap < length) continue;
      windows += 1;
      for (std::uint64_t k = 0; k < length; ++k) {
        pulses_at[start + (((2 * k + 1) * gap) >> train.shift)].push_back(Op{train.pulses[k], {q}, {}});
      }
    }
  }
  if (windows == 0) return unchanged(input.ops, "no qubit idles for " + std::to_string(length) + " layers or more");

  std::vector<std::vector<std::size_t>> ops_at(layers.depth);
  for (std::size_t i = 0; i < input.ops.size(); ++i) ops_at[layers.of_op[i]].push_back(i);
  std::vector<Op> out;
  out.reserve(input.ops.size() + windows * length);
  // Ops may change places with ops of other qubits here, but every qubit keeps its own gates in
  // order, since they sit in ascending layers. A pulse's qubit is idle in its layer, so writing
  // the pulses first crosses no gate of that qubit.
  for (std::uint64_t layer = 0; layer < layers.depth; ++layer) {
    if (const auto found = pulses_at.find(layer); found != pulses_at.end()) {
      out.insert(out.end(), found->second.begin(), found->second.end());
    }
    for (const std::size_t i : ops_at[layer]) out.push_back(input.ops[i]);
  }

  std::vector<Op> sequence;
  for (const Kind pulse : train.pulses) sequence.push_back(Op{pulse, {0}, {}});
  // Both checks are made before either is read.
  const bool sequence_is_identity = window_equal(sequence, {});
  nlohmann::ordered_json whole = whole_check(input.qubits, input.ops, out);
  // A whole check that reaches no decision does not reject: the train's own check and the kept
  // gate order carry the proof.
  if (!sequence_is_identity || whole["verdict"] == "different") {
    PassOutput rejected;
    rejected.ops.assign(input.ops.begin(), input.ops.end());
    rejected.record = record("the sequence against nothing, and the whole circuit, by the equivalence ladder", "rejected");
    rejected.record["why"] = "the decoupled circuit is not the program";
    return rejected;
  }
  PassOutput result;
  result.ops = std::move(out);
  result.record = record(
      "the sequence against nothing by the equivalence ladder (a tableau), each qubit's gates kept in their order, and "
      "the whole circuit by the ladder where it decides",
      "proof");
  result.record["sequence"] = train.name;
  result.record["windows"] = windows;
  result.record["pulses"] = windows * length;
  result.record["whole"] = std::move(whole);
  result.record["note"] =
      "decoupling suppresses coherent noise on idle qubits; the engine's noise models follow gates, so in its "
      "simulations the sequence only adds gates";
  return result;
}

}  // namespace kiv_zuverur::engine::compile
