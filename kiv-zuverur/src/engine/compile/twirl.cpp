#include "engine/compile/twirl.hpp"

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/compile/compile.hpp"
#include "engine/compile/blocks.hpp"
#include "qasm/gate_table.hpp"
#include "splitmix.hpp"

namespace kiv_zuverur::engine::compile {

namespace {

using qasm::Kind;
using qasm::Op;

// Mixed into the seed so that the twirl's draws do not repeat those of other
// samplers started from the same small seed.
constexpr std::uint64_t kTwirlSalt = 0x74171d00f00d5eedULL;

// A Pauli on each of a gate's two listed qubits, as (x, z) bits.
struct TwirlFrame {
  bool x0 = false, z0 = false, x1 = false, z1 = false;
};

// The frame carried through the gate: the product of the images of its X
// and Z factors under the gate; the signs the Paulis pick up are a global
// phase and dropped.
TwirlFrame frame_after(Kind kind, const TwirlFrame& f) {
  const auto& images = qasm::gate_record(kind).images;
  const bool factors[4] = {f.x0, f.z0, f.x1, f.z1};
  bool out[4] = {};
  for (std::size_t i = 0; i < 4; ++i) {
    if (!factors[i]) continue;
    for (std::size_t q = 0; q < 2; ++q) {
      const char letter = images[i][q + 1];
      out[2 * q] ^= letter == 'X' || letter == 'Y';
      out[2 * q + 1] ^= letter == 'Z' || letter == 'Y';
    }
  }
  return TwirlFrame{out[0], out[1], out[2], out[3]};
}

void append_pauli(std::vector<Op>& out, bool x, bool z, std::uint32_t qubit) {
  if (!x && !z) return;
  const Kind kind = x && z ? Kind::Y : (x ? Kind::X : Kind::Z);
  out.push_back(Op{kind, {qubit}, {}});
}

bool twirl_framed(const Op& op) {
  // The two-qubit gates of the compile basis (Cx, Cz, Swap): Cliffords, so
  // a Pauli frame passes them as another Pauli frame.
  const qasm::GateRecord& record = qasm::gate_record(op.kind);
  return op.qubits.size() == 2 && record.basis_gate && record.arity == 2;
}

PassOutput rejected_twirl(std::span<const Op> ops, std::string_view how, std::string why) {
  PassOutput out;
  out.ops.assign(ops.begin(), ops.end());
  out.record = record(how, "rejected");
  out.record["why"] = std::move(why);
  return out;
}

}  // namespace

std::vector<Op> twirl_window(const Op& gate, unsigned frame) {
  const TwirlFrame before{(frame & 8u) != 0, (frame & 4u) != 0, (frame & 2u) != 0, (frame & 1u) != 0};
  const TwirlFrame after = frame_after(gate.kind, before);
  const std::uint32_t q0 = gate.qubits[0], q1 = gate.qubits[1];
  std::vector<Op> window;
  append_pauli(window, before.x0, before.z0, q0);
  append_pauli(window, before.x1, before.z1, q1);
  window.push_back(gate);
  append_pauli(window, after.x0, after.z0, q0);
  append_pauli(window, after.x1, after.z1, q1);
  return window;
}

Result<PassOutput> twirl_pass(const PassInput& input) {
  if (input.options == nullptr) internal_fault("a pass without its options");
  const std::uint64_t seed = input.options->twirl.value_or(1);
  splitmix::SplitMix64 generator(seed ^ kTwirlSalt);
  // Keyed by the kind's name and the frame: at most 3 × 16 proofs a run.
  std::map<std::pair<std::string_view, unsigned>, bool> checked;
  std::vector<Op> out;
  out.reserve(input.ops.size());
  std::uint64_t twirled = 0;

  for (const Op& op : input.ops) {
    if (!twirl_framed(op)) {
      out.push_back(op);
      continue;
    }
    // The draw's four most significant bits, x0 z0 x1 z1 from the top.
    const auto frame = static_cast<unsigned>(generator.next() >> 60);
    std::vector<Op> window = twirl_window(op, frame);
    const std::pair<std::string_view, unsigned> key{qasm::kind_name(op.kind), frame};
    auto found = checked.find(key);
    if (found == checked.end()) {
      const Op bare[] = {op};
      found = checked.emplace(key, window_equal(window, bare)).first;
    }
    if (!found->second) {
      return rejected_twirl(input.ops, "each framed gate against the gate, by the equivalence ladder on its two qubits",
                            "a framed " + std::string(key.first) + " is not the gate");
    }
    out.insert(out.end(), window.begin(), window.end());
    twirled += 1;
  }

  nlohmann::ordered_json whole = whole_check(input.qubits, input.ops, out);
  if (whole["verdict"] == "different") {
    return rejected_twirl(input.ops, "the whole circuit by the equivalence ladder",
                          "the twirled circuit is not the program");
  }
  PassOutput result;
  result.ops = std::move(out);
  result.record = record(
      "each distinct framed gate against the gate by the equivalence ladder on its qubits (a tableau each), and the "
      "whole circuit by the ladder where it decides",
      "proof");
  result.record["seed"] = seed;
  result.record["twirled"] = twirled;
  result.record["frames_checked"] = checked.size();
  result.record["whole"] = std::move(whole);
  return result;
}

}  // namespace kiv_zuverur::engine::compile
