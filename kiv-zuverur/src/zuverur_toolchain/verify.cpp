#include "zuverur_toolchain/verify.hpp"

#include <algorithm>
#include <optional>
#include <utility>

#include "qasm/dyadic.hpp"
#include "qasm/elab/read.hpp"
#include "zuverur_toolchain/coupling.hpp"
#include "zuverur_toolchain/live_state.hpp"

namespace kiv_zuverur::zuverur_toolchain::native {

namespace {

// The one or two places of a gate, in its order; `second` repeats `first`
// for a one-qubit gate.
struct GatePlaces {
  Place first = 0;
  Place second = 0;
  bool two = false;
};

GatePlaces places_of(const NativeGate& gate) {
  if (const auto* g = std::get_if<Cz>(&gate)) return {g->a, g->b, true};
  if (const auto* g = std::get_if<Zz>(&gate)) return {g->a, g->b, true};
  if (const auto* g = std::get_if<Xx>(&gate)) return {g->a, g->b, true};
  if (const auto* g = std::get_if<Move>(&gate)) return {g->q, g->r, true};
  const Place q = std::visit(
      [](const auto& g) -> Place {
        if constexpr (requires { g.q; }) {
          return g.q;
        } else {
          internal_fault("a two-qubit gate taken for a one-qubit gate");
        }
      },
      gate);
  return {q, q, false};
}

NativeError resonator_fault(std::size_t gate, std::string why) {
  return NativeError{NativeError::Resonator{gate, std::move(why)}};
}

std::string text_of(Place p) { return std::to_string(p); }

// m/2^k is at most 1/2^shift of a turn, compared without overflow.
bool at_most(Dyadic angle, unsigned shift) {
  // m stays below 2^64, so a turn of 2^−100 or finer is always small enough.
  if (angle.k >= 100) return true;
  return (static_cast<unsigned __int128>(angle.m) << shift) <= (static_cast<unsigned __int128>(1) << angle.k);
}

// Step one: each gate one of the family's own, on places the map allows.
Result<Unit, NativeError> native_gates(const NativeProgram& program, const Coupling& map) {
  const auto ordinary = [&](Place p) { return p < map.places() && !map.is_resonator(p); };
  const auto coupled = [&](Place a, Place b) { return map.joined(a, b) && ordinary(a) && ordinary(b); };
  const std::uint8_t family = program.basis;
  for (std::size_t i = 0; i < program.gates.size(); ++i) {
    const NativeGate& gate = program.gates[i];
    bool native = false;
    bool angle_fits = true;
    if (const auto* g = std::get_if<Rz>(&gate)) {
      native = (family == kRzSxXCz || family == kPrxRzXx) && ordinary(g->q);
    } else if (const auto* g = std::get_if<Sx>(&gate)) {
      native = family == kRzSxXCz && ordinary(g->q);
    } else if (const auto* g = std::get_if<X>(&gate)) {
      native = family == kRzSxXCz && ordinary(g->q);
    } else if (const auto* g = std::get_if<Cz>(&gate)) {
      native = (family == kRzSxXCz || family == kPrxCz) && map.joined(g->a, g->b);
    } else if (const auto* g = std::get_if<Move>(&gate)) {
      native = (family == kRzSxXCz || family == kPrxCz) && map.can_move(g->q, g->r);
    } else if (const auto* g = std::get_if<Prx>(&gate)) {
      native = (family == kPrxCz || family == kPrxRzXx) && ordinary(g->q);
      angle_fits = family != kPrxRzXx || at_most(g->theta, 1);
    } else if (const auto* g = std::get_if<Gpi>(&gate)) {
      native = family == kGpiZz && ordinary(g->q);
    } else if (const auto* g = std::get_if<Gpi2>(&gate)) {
      native = family == kGpiZz && ordinary(g->q);
    } else if (const auto* g = std::get_if<Zz>(&gate)) {
      native = family == kGpiZz && coupled(g->a, g->b);
    } else if (const auto* g = std::get_if<Xx>(&gate)) {
      native = family == kPrxRzXx && coupled(g->a, g->b);
      angle_fits = at_most(g->theta, 2);
    }
    if (!native) return NativeError{NativeError::NotNative{i}};
    if (!angle_fits) return NativeError{NativeError::Angle{i}};
  }
  return Unit{};
}

// A qubit's state sitting in a resonator.
struct InResonator {
  Place resonator = 0;
  Place qubit = 0;
};

// Step two, on maps with resonators: what moves into a resonator comes back,
// a resonator takes nothing but move and cz, and no logical qubit starts,
// ends or owes a rotation on one.
Result<Unit, NativeError> resonator_rules(const NativeProgram& program, const Coupling& map) {
  std::vector<InResonator> held;
  const auto holding = [&](auto matches) { return std::find_if(held.begin(), held.end(), matches); };
  for (std::size_t i = 0; i < program.gates.size(); ++i) {
    const NativeGate& gate = program.gates[i];
    const GatePlaces on = places_of(gate);
    if (const auto* move = std::get_if<Move>(&gate)) {
      const Place q = move->q;
      const Place r = move->r;
      if (!map.can_move(q, r)) {
        return resonator_fault(i, "qubit " + text_of(q) + " does not move into a resonator " + text_of(r));
      }
      const auto in_r = holding([&](const InResonator& h) { return h.resonator == r; });
      if (in_r != held.end()) {
        if (in_r->qubit != q) {
          return resonator_fault(i, "qubit " + text_of(q) + " moves into resonator " + text_of(r) +
                                        ", which holds qubit " + text_of(in_r->qubit) + "'s state");
        }
        held.erase(in_r);
      } else if (holding([&](const InResonator& h) { return h.qubit == q; }) != held.end()) {
        return resonator_fault(i, "qubit " + text_of(q) + "'s state is already in a resonator");
      } else {
        held.push_back(InResonator{r, q});
      }
      continue;
    }
    const bool is_cz = std::holds_alternative<Cz>(gate);
    for (const Place x : {on.first, on.second}) {
      const auto away = holding([&](const InResonator& h) { return h.qubit == x; });
      if (away != held.end()) {
        return resonator_fault(i, "a gate on qubit " + text_of(x) + ", whose state is in resonator " +
                                      text_of(away->resonator));
      }
      if (!is_cz && map.is_resonator(x)) {
        return resonator_fault(i, "resonator " + text_of(x) + " takes only move and cz");
      }
      if (!on.two) break;
    }
  }
  const std::size_t end = program.gates.size();
  if (!held.empty()) {
    return resonator_fault(end, "the program ends with qubit " + text_of(held.front().qubit) +
                                    "'s state in resonator " + text_of(held.front().resonator));
  }
  for (const auto* places : {&program.final_layout, &program.layout}) {
    for (Place p : *places) {
      if (map.is_resonator(p)) {
        return resonator_fault(end, "resonator " + text_of(p) +
                                        " holds a logical qubit at the start or the end; only qubits are measured");
      }
    }
  }
  for (const Owed& owed : program.owed) {
    if (map.is_resonator(owed.place)) {
      return resonator_fault(end, "a rotation is owed on resonator " + text_of(owed.place) + ", which takes none");
    }
  }
  return Unit{};
}

std::uint8_t compact(std::span<const Place> used, Place p) {
  const auto at = std::lower_bound(used.begin(), used.end(), p);
  if (at == used.end() || *at != p) internal_fault("every touched qubit is listed");
  return static_cast<std::uint8_t>(at - used.begin());
}

NativeError simulation_fault(quantum::ZuverurError error) {
  return NativeError{NativeError::Device{device::DeviceError{device::DeviceError::Invalid{std::move(error)}}}};
}

// Step four: the source circuit placed directly on the final places; since
// every qubit starts at zero, this is the state the routed program must end
// in.
// The circuit's state from all zeros over the qubits it leaves live: what
// Circuit::simulate_from answers, refusals included, without the room of
// qubits that end at zero.
Result<LiveState, NativeError> live_state_of(const quantum::Circuit& circuit) {
  if (auto valid = circuit.validate(); !valid.ok()) return simulation_fault(std::move(valid).error());
  if (circuit.n_qubits >= quantum::kQubitLimit) {
    return simulation_fault(quantum::ZuverurError{quantum::ZuverurError::TooManyQubits{circuit.n_qubits}});
  }
  LiveState state;
  for (const quantum::Gate& gate : circuit.gates) state.run(gate);
  return state;
}

Result<LiveState, NativeError> source_state(std::span<const quantum::Gate> source,
                                            const std::vector<Place>& final_layout, std::span<const Place> used) {
  quantum::Circuit circuit;
  circuit.n_qubits = static_cast<std::uint8_t>(used.size());
  circuit.gates.reserve(source.size());
  for (std::size_t i = 0; i < source.size(); ++i) {
    const quantum::Gate& gate = source[i];
    quantum::Gate placed{{}, gate.k, gate.base, 0};
    std::optional<std::uint8_t> unplaced;
    const auto at = [&](std::uint8_t logical) -> std::uint8_t {
      if (logical >= final_layout.size()) {
        unplaced = logical;
        return 0;
      }
      return compact(used, final_layout[logical]);
    };
    for (std::uint8_t c : gate.controls) placed.controls.push_back(at(c));
    placed.target = at(gate.target);
    if (unplaced) {
      return simulation_fault(quantum::ZuverurError{quantum::ZuverurError::Invalid{
          "gate " + std::to_string(i) + " acts on qubit " + std::to_string(*unplaced) +
          ", which the program does not place"}});
    }
    circuit.gates.push_back(std::move(placed));
  }
  return live_state_of(circuit);
}

// Both states over the qubits live in either: the same fidelity as over the
// whole register, since every amplitude left out is exactly zero in both.
Result<Unit, NativeError> same_live_state(const LiveState& source, const LiveState& program) {
  std::vector<std::uint8_t> qubits = source.live();
  const std::vector<std::uint8_t> more = program.live();
  qubits.insert(qubits.end(), more.begin(), more.end());
  std::sort(qubits.begin(), qubits.end());
  qubits.erase(std::unique(qubits.begin(), qubits.end()), qubits.end());
  return same_state(source.over(qubits), program.over(qubits));
}

NativeError rereading_fault(const std::string& why) {
  return NativeError{NativeError::Coupling{"re-reading the program: " + why}};
}

// ⌊(x + 2^29) / 2^30⌋: the exact product back to 30 fraction bits, halves
// rounded up. The shift of a negative number is a floor.
__int128 rounded(__int128 x) { return (x + (__int128{1} << 29)) >> 30; }

}  // namespace

std::vector<Place> used_places(const NativeProgram& program) {
  std::vector<Place> used = program.final_layout;
  for (const NativeGate& gate : program.gates) {
    const GatePlaces on = places_of(gate);
    used.push_back(on.first);
    if (on.two) used.push_back(on.second);
  }
  std::sort(used.begin(), used.end());
  used.erase(std::unique(used.begin(), used.end()), used.end());
  return used;
}

std::string standard_text(const NativeProgram& program, std::span<const Place> used, MoveReading reading) {
  std::string text = "OPENQASM 3.0;\nqubit[" + std::to_string(used.size()) + "] q;\n";
  const auto q = [&](Place p) { return "q[" + std::to_string(compact(used, p)) + "]"; };
  const auto line = [&](std::string_view gate, const std::string& operands) {
    text += gate;
    text += ' ';
    text += operands;
    text += ";\n";
  };
  const auto turn = [&](std::string_view gate, Dyadic angle, Place p) {
    text += gate;
    line("(" + angle.qasm() + ")", q(p));
  };
  const auto prx = [&](Place p, Dyadic theta, Dyadic phi) {
    turn("rz", -phi, p);
    turn("rx", theta, p);
    turn("rz", phi, p);
  };
  for (const NativeGate& gate : program.gates) {
    if (const auto* g = std::get_if<Rz>(&gate)) turn("rz", g->theta, g->q);
    if (const auto* g = std::get_if<Sx>(&gate)) line("sx", q(g->q));
    if (const auto* g = std::get_if<X>(&gate)) line("x", q(g->q));
    if (const auto* g = std::get_if<Prx>(&gate)) prx(g->q, g->theta, g->phi);
    if (const auto* g = std::get_if<Gpi>(&gate)) prx(g->q, kHalfTurn, g->phi);
    if (const auto* g = std::get_if<Gpi2>(&gate)) prx(g->q, kQuarterTurn, g->phi);
    if (const auto* g = std::get_if<Cz>(&gate)) line("cz", q(g->a) + "," + q(g->b));
    if (const auto* g = std::get_if<Zz>(&gate)) {
      line("cx", q(g->a) + "," + q(g->b));
      turn("rz", g->theta, g->b);
      line("cx", q(g->a) + "," + q(g->b));
    }
    if (const auto* g = std::get_if<Xx>(&gate)) line("rxx(" + g->theta.qasm() + ")", q(g->a) + "," + q(g->b));
    if (const auto* g = std::get_if<Move>(&gate)) {
      line("swap", q(g->q) + "," + q(g->r));
      if (reading == MoveReading::PhasedSwap) {
        line("p(pi/4)", q(g->q));
        line("p(-pi/4)", q(g->r));
      }
    }
  }
  for (const Owed& owed : program.owed) turn("rz", owed.theta, owed.place);
  return text;
}

namespace {

Result<quantum::Circuit, NativeError> circuit_of_text(std::string_view text) {
  auto reading = qasm::read_with(text, qasm::Inputs{});
  if (!reading.ok()) return rereading_fault(reading.error().to_string());
  const qasm::Program& program = reading->program;
  if (program.steps) {
    return rereading_fault(
        qasm::diag::Diagnostic("this program measures a qubit and then acts on it, resets a qubit after its first "
                               "gate, or acts on measured bits; the exact state vector here takes programs whose "
                               "measurements all come at the end",
                               "Q502")
            .to_string());
  }
  auto lowered = program.lower_dyadic_reported(true);
  if (!lowered.ok()) return rereading_fault(lowered.error().to_string());
  const quantum::Circuit& circuit = lowered->first;
  if (auto valid = circuit.validate(); !valid.ok()) return rereading_fault(valid.error().message());
  return circuit;
}

}  // namespace

Result<quantum::StateVector, NativeError> state_of_text(std::string_view text) {
  KIV_TRY(const quantum::Circuit circuit, circuit_of_text(text));
  auto state = circuit.simulate_from();
  if (!state.ok()) return simulation_fault(std::move(state).error());
  return std::move(state).value();
}

std::int64_t fidelity(std::span<const quantum::Amplitude> source, std::span<const quantum::Amplitude> program) {
  if (source.size() != program.size()) internal_fault("fidelity needs equal dimension");
  // The products are summed exactly and rounded to the fixed point once, at
  // the end. Rounding each product first biases a wide state: on seventeen
  // qubits of equal amplitudes every product rounds the same way, and the
  // sum of those roundings alone moved a true fidelity of one by eight times
  // the tolerance. The exact sums stay far inside 128 bits: amplitudes are at
  // most about 2^30, so by Cauchy-Schwarz each sum is at most about 2^61.
  __int128 re_exact = 0;
  __int128 im_exact = 0;
  __int128 source_exact = 0;
  __int128 program_exact = 0;
  for (std::size_t i = 0; i < source.size(); ++i) {
    const __int128 s_re = source[i].re, s_im = source[i].im;
    const __int128 p_re = program[i].re, p_im = program[i].im;
    re_exact += s_re * p_re + s_im * p_im;
    im_exact += s_im * p_re - s_re * p_im;
    source_exact += s_re * s_re + s_im * s_im;
    program_exact += p_re * p_re + p_im * p_im;
  }
  const __int128 re = rounded(re_exact);
  const __int128 im = rounded(im_exact);
  const __int128 source_norm = rounded(source_exact);
  const __int128 program_norm = rounded(program_exact);
  // Each gate's rounding moves a state's norm off 2^30 a little, and over
  // some ten thousand gates on twenty qubits by more than the tolerance,
  // although the two states point the same way. The overlap is therefore
  // taken of the two states scaled to norm one; for states of norm exactly
  // 2^30 this is ⌊(Re² + Im²) / 2^30⌋.
  const __int128 norms = source_norm * program_norm;
  if (norms <= 0) return 0;
  return static_cast<std::int64_t>(((re * re + im * im) << 30) / norms);
}

Result<Unit, NativeError> same_state(const quantum::StateVector& source, const quantum::StateVector& program) {
  const std::int64_t f = fidelity(source.amplitudes, program.amplitudes);
  const std::int64_t gap = f > kFullFidelity ? f - kFullFidelity : kFullFidelity - f;
  if (gap > kFidelityTolerance) return NativeError{NativeError::Mismatch{f}};
  return Unit{};
}

Result<Unit, NativeError> NativeProgram::verify(std::span<const quantum::Gate> source, const Coupling& coupling) const {
  KIV_CHECK(native_gates(*this, coupling));
  if (!coupling.resonators.empty()) KIV_CHECK(resonator_rules(*this, coupling));
  const std::vector<Place> used = used_places(*this);
  if (used.size() > kMostVerifiedQubits) return NativeError{NativeError::TooWideToVerify{used.size()}};
  KIV_TRY(const LiveState want, source_state(source, final_layout, used));
  // No qubit at all: both sides are the one amplitude 1, and OpenQASM has no
  // register of no qubits to write.
  if (used.empty()) return Unit{};
  const bool moves = std::any_of(gates.begin(), gates.end(), [](const NativeGate& g) {
    return std::holds_alternative<Move>(g);
  });
  for (const MoveReading reading : {MoveReading::Swap, MoveReading::PhasedSwap}) {
    if (reading == MoveReading::PhasedSwap && !moves) break;
    KIV_TRY(const quantum::Circuit circuit, circuit_of_text(standard_text(*this, used, reading)));
    KIV_TRY(const LiveState got, live_state_of(circuit));
    KIV_CHECK(same_live_state(want, got));
  }
  return Unit{};
}

}  // namespace kiv_zuverur::zuverur_toolchain::native
