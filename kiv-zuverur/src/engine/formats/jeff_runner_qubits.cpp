// The runner's qubit and register operations: allocation, freeing,
// measurement, reset and gates written as OpenQASM statements, and the
// register operations that move qubits between slots.
#include <algorithm>
#include <array>
#include <cmath>

#include "engine/formats/jeff_runner.hpp"
#include "engine/formats/qir_reader.hpp"
#include "engine/formats/qir_write.hpp"
#include "qasm/program.hpp"
#include "qasm/elab/read.hpp"

namespace kiv_zuverur::engine::formats::jeff {

namespace {

using qasm::diag::Diagnostic;
using Gst = emit::Stmt::Gate;

// Builds the text as `what: message`. Functions returning `R<...>` can return the diagnostic
// directly as their failure.
Diagnostic qubit_refusal(std::string_view what, std::string_view message, std::string_view code) {
  return Diagnostic(std::string(what) + ": " + std::string(message), code);
}

// The counts of targets and parameters that `gate` expects for a well-known gate. Controls are not
// included, since they come from the gate's descriptor.
struct KnownGate {
  std::string_view name;
  std::uint8_t qubits;
  std::uint8_t params;
};

// By the schema's well-known gate number.
constexpr std::array<KnownGate, 14> kKnownGates{{{"x", 1, 0},
                                                 {"y", 1, 0},
                                                 {"z", 1, 0},
                                                 {"s", 1, 0},
                                                 {"t", 1, 0},
                                                 {"p", 1, 1},
                                                 {"rx", 1, 1},
                                                 {"ry", 1, 1},
                                                 {"rz", 1, 1},
                                                 {"h", 1, 0},
                                                 {"U", 1, 3},
                                                 {"swap", 2, 0},
                                                 {"id", 1, 0},
                                                 {"gphase", 0, 1}}};
// The position of `U` in `kKnownGates`; the two must change together, because `gate` compares the
// gate number with it.
constexpr std::uint16_t kWellKnownU = 10;

// The names under which a custom gate is read as a standard-library gate.
constexpr std::array<std::string_view, 43> kStandardNames{
    "id",  "x",   "y",      "z",    "h",     "s",   "sdg",   "t",   "tdg",     "sx",  "sxdg",
    "rx",  "ry",  "rz",     "p",    "phase", "u1",  "u2",    "u3",  "u",       "cx",  "cnot",
    "cy",  "cz",  "ch",     "cp",   "cphase", "cu1", "crx",  "cry", "crz",     "cu3", "cu",
    "swap", "iswap", "rxx", "ryy",  "rzz",   "ccx", "toffoli", "ccz", "cswap", "fredkin"};

// Matches without regard to ASCII case, so `CNOT` finds `cnot`. The view returned points into the
// static table and not into the local lower-case copy, so it stays valid after the call.
std::optional<std::string_view> standard_name(std::string_view written) {
  std::string small(written);
  for (char& c : small) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  for (std::string_view n : kStandardNames) {
    if (n == small) return n;
  }
  return std::nullopt;
}

// A gate statement with power 1 and no adjoint; the defaults leave out parameters and controls.
Gst plain_gate(std::string_view name, std::vector<std::uint32_t> targets, std::vector<double> params = {},
               std::vector<std::uint32_t> controls = {}) {
  return Gst{name, std::move(params), std::move(controls), std::move(targets), 1, false};
}

// exp(iθP) on the targets: basis changes, a parity ladder onto the last
// qubit, one rz, and everything undone.
void pauli_rotation(std::span<const std::pair<std::uint32_t, std::uint16_t>> pairs, double angle,
                    const std::vector<std::uint32_t>& controls, Stmts& out) {
  // With identity on every target the rotation is the bare phase exp(iθ). The controls must stay
  // on it, because a controlled phase is no longer global.
  if (pairs.empty()) {
    out.emplace_back(plain_gate("gphase", {}, {angle}, controls));
    return;
  }
  // The last non-identity qubit collects the parity and carries the `rz`.
  const std::uint32_t last = pairs.back().first;
  // Turns each factor into Z: X (code 1) by `h`, Y (code 2) by `sdg` and then `h`. Z (code 3)
  // needs nothing.
  for (const auto& [q, code] : pairs) {
    if (code == 1) out.emplace_back(plain_gate("h", {q}));
    if (code == 2) {
      out.emplace_back(plain_gate("sdg", {q}));
      out.emplace_back(plain_gate("h", {q}));
    }
  }
  // Each other qubit is added into the last one. With a single pair the loop does nothing.
  for (std::size_t i = 0; i + 1 < pairs.size(); ++i) out.emplace_back(plain_gate("cx", {pairs[i].first, last}));
  // rz(φ) is exp(-iφZ/2), so exp(iθZ) is rz(-2θ): an angle of 0.25 is written as rz(-0.5).
  // Controls are needed here alone, since the gates on either side cancel when the `rz` does not
  // act.
  out.emplace_back(plain_gate("rz", {last}, {-2 * angle}, controls));
  // `i-- > 0` tests before it decrements, so the unsigned index runs from size - 2 down to 0 and
  // the loop ends without wrapping.
  for (std::size_t i = pairs.size() - 1; i-- > 0;) out.emplace_back(plain_gate("cx", {pairs[i].first, last}));
  // The basis changes are undone in reverse, also within one qubit: `sdg`, `h` is reversed by `h`,
  // `s`.
  for (std::size_t i = pairs.size(); i-- > 0;) {
    const auto [q, code] = pairs[i];
    if (code == 1) out.emplace_back(plain_gate("h", {q}));
    if (code == 2) {
      out.emplace_back(plain_gate("h", {q}));
      out.emplace_back(plain_gate("s", {q}));
    }
  }
}

}  // namespace

R<std::uint32_t> Runner::qubit(const V& value, std::string_view what) const {
  if (const auto* q = value.as<V::Qubit>()) return q->qubit;
  return qubit_refusal(what, "a qubit is expected", "Q713");
}

// Checks the operand count for the kind, then appends at most one statement to `out` for anything
// but a gate. Operations that keep the qubit hand it back as a result, and the caller goes on with
// that value.
R<Values> Runner::qubit_op(std::uint16_t kind, const Gate* gate_desc, Values inputs, Stmts& out,
                           std::string_view what) {
  // Gates leave before the count check below, because their number of inputs depends on the
  // descriptor.
  if (kind == 6) {
    if (gate_desc == nullptr) return qubit_refusal(what, "a gate with no gate", "Q700");
    return gate(*gate_desc, std::move(inputs), out, what);
  }
  if (kind > 6) {
    return qubit_refusal(what, "a qubit operation of kind " + std::to_string(kind) + ", which the schema does not have",
                         "Q700");
  }
  const std::size_t expected = kind == 0 ? 0 : 1;
  if (inputs.size() != expected) {
    return qubit_refusal(what,
                         "the operation takes " + std::to_string(expected) + " values and is given " +
                             std::to_string(inputs.size()),
                         "Q713");
  }
  Values results;
  if (kind == 0) {
    KIV_TRY(const std::uint32_t q, fresh_qubit(what));
    results.emplace_back(V::Qubit{q});
    return results;
  }
  KIV_TRY(const std::uint32_t q, qubit(inputs[0], what));
  // These two kinds use up the qubit: no statement is written and nothing is returned. The number
  // is not given back for a later allocation.
  if (kind == 1 || kind == 2) return results;
  if (kind == 5) {
    KIV_CHECK(wrote(what));
    out.emplace_back(emit::Stmt::Reset{q});
    results.emplace_back(V::Qubit{q});
    return results;
  }
  // Each measurement takes a new classical bit, so conditions made from earlier measurements keep
  // their meaning. Measuring one qubit twice writes to c[0] and then c[1].
  const std::uint32_t b = bits++;
  KIV_CHECK(wrote(what));
  out.emplace_back(emit::Stmt::Measure{q, b});
  // Kind 4 returns the qubit and then the outcome; kind 3 returns the outcome alone. The outcome
  // is a 1-bit integer whose value is a condition on bit `b`, as it is not known while reading.
  if (kind == 4) results.emplace_back(V::Qubit{q});
  results.emplace_back(V::Int{IntV::measured(std::make_shared<const emit::Cond>(emit::Cond::bit(b))), 1});
  return results;
}

// Inputs come as targets, then controls, then parameters. The variant decides how many targets and
// parameters there must be, the inputs are sorted into three lists, and one of three branches
// writes the statements. The results are the same qubits, targets before controls, without the
// parameters.
R<Values> Runner::gate(const Gate& g, Values inputs, Stmts& out, std::string_view what) {
  std::size_t target_count = 0;
  std::size_t param_count = 0;
  if (g.variant == Gate::Variant::WellKnown) {
    if (g.number >= kKnownGates.size()) {
      return qubit_refusal(what, "well-known gate " + std::to_string(g.number) + ", which the schema does not have",
                           "Q700");
    }
    target_count = kKnownGates[g.number].qubits;
    param_count = kKnownGates[g.number].params;
  } else if (g.variant == Gate::Variant::Custom) {
    target_count = g.qubits;
    param_count = g.params;
  } else {
    // A Pauli product has one target for each factor, identity factors included, and a single
    // angle.
    target_count = g.paulis.size();
    param_count = 1;
  }
  const std::size_t control_count = g.controls;
  // An exact match is required, since the loop below tells the roles apart by position alone.
  if (inputs.size() != target_count + control_count + param_count) {
    return qubit_refusal(what,
                         "the gate takes " + std::to_string(target_count) + " qubits, " +
                             std::to_string(control_count) + " controls and " + std::to_string(param_count) +
                             " parameters, and is given " + std::to_string(inputs.size()) + " values",
                         "Q713");
  }
  std::vector<std::uint32_t> targets;
  std::vector<std::uint32_t> controls;
  std::vector<double> params;
  for (std::size_t i = 0; i < inputs.size(); ++i) {
    // With 1 target, 3 controls and 3 parameters, input 0 is the target, 1 to 3 are controls and 4
    // to 6 are angles.
    if (i < target_count + control_count) {
      KIV_TRY(const std::uint32_t q, qubit(inputs[i], what));
      (i < target_count ? targets : controls).push_back(q);
      continue;
    }
    const auto* f = inputs[i].as<V::Float>();
    if (f == nullptr) return qubit_refusal(what, "a float is expected", "Q713");
    if (!std::isfinite(f->value)) return qubit_refusal(what, "an angle that is not finite", "Q714");
    params.push_back(f->value);
  }
  // Duplicates are looked for in a sorted copy, across targets and controls together. The two
  // lists keep their own order, which matters to gates such as `cx`.
  std::vector<std::uint32_t> all = targets;
  all.insert(all.end(), controls.begin(), controls.end());
  std::sort(all.begin(), all.end());
  if (std::adjacent_find(all.begin(), all.end()) != all.end()) {
    return qubit_refusal(what, "one qubit given to a gate twice", "Q713");
  }
  // Called once per gate, even when a rotation goes on to write several statements. The input
  // checks above come first, so a gate they refuse is not counted.
  KIV_CHECK(wrote(what));
  // Counted per parameter and on the angle as given, before any power or adjoint is applied.
  for (double theta : params) {
    if (!qir::dyadic_turn(theta)) ++odd_angles;
  }

  // A power of 0 is read as 1, the same as a gate with no power.
  const std::uint32_t pow = g.power == 0 ? 1 : g.power;
  if (g.variant == Gate::Variant::WellKnown) {
    // A controlled `U` is written as `cu`, whose fourth angle is a phase, set to 0 here. `cu`
    // holds one control itself, so the last control moves into its targets and the rest stay as
    // modifiers: controls 0, 1, 2 on target 3 become controls {0, 1} and targets {2, 3}.
    if (g.number == kWellKnownU && !controls.empty()) {
      std::vector<double> four = params;
      four.push_back(0.0);
      std::vector<std::uint32_t> cu_controls(controls.begin(), controls.end() - 1);
      out.emplace_back(Gst{"cu", std::move(four), std::move(cu_controls), {controls.back(), targets[0]}, pow,
                           g.adjoint});
    } else {
      out.emplace_back(Gst{kKnownGates[g.number].name, params, controls, targets, pow, g.adjoint});
    }
  } else if (g.variant == Gate::Variant::Custom) {
    // For a custom gate the number is an index into the module's strings.
    if (g.number >= module.strings.size()) {
      return qubit_refusal(what,
                           "a custom gate named by string " + std::to_string(g.number) +
                               ", which the module does not have",
                           "Q700");
    }
    const std::string& written = module.strings[g.number];
    const std::optional<std::string_view> standard = standard_name(written);
    const auto builtin = standard ? qasm::builtin(*standard) : std::nullopt;
    // The name alone is not enough: the declared qubits and parameters must match the library gate
    // as well, so `CNOT` declared with 3 qubits is refused. An unlisted name ends here too, as
    // `builtin` is then empty.
    if (!builtin || qasm::kind_arity(builtin->kind) != g.qubits || builtin->params != g.params) {
      return qubit_refusal(what,
                           "the custom gate `" + written + "` (" + std::to_string(g.qubits) + " qubits, " +
                               std::to_string(g.params) +
                               " parameters) is not a gate of the standard library with those qubits and parameters",
                           "Q710");
    }
    // Tallied under the spelling in the module, so `CNOT` and `cnot` are separate entries.
    ++gate_names[written];
    // A gate without modifiers may be replaced by the sequence `qir::portable` returns. Power,
    // adjoint and controls belong to a single statement, so a gate with one of them is written
    // whole under its standard name.
    if (g.power <= 1 && !g.adjoint && controls.empty()) {
      for (emit::Stmt& s : qir::portable(*standard, params, targets, false)) out.push_back(std::move(s));
    } else {
      out.emplace_back(Gst{*standard, params, controls, targets, pow, g.adjoint});
    }
  } else {
    ++rotations;
    // Powers and the adjoint of exp(iθP) only change the angle, so they are folded in and need no
    // modifiers: power 3 of 0.25, adjoint, is -0.75.
    const double turned = static_cast<double>(pow) * params[0];
    const double angle = g.adjoint ? -turned : turned;
    std::vector<std::pair<std::uint32_t, std::uint16_t>> pairs;
    for (std::size_t i = 0; i < g.paulis.size(); ++i) {
      const std::uint16_t code = g.paulis[i];
      if (code > 3) {
        return qubit_refusal(what, "Pauli " + std::to_string(code) + ", which the schema does not have", "Q700");
      }
      // Identity factors (code 0) are left out of the circuit, though their targets are still
      // returned below. Factors {1, 0, 2} on qubits 0, 1, 2 leave the pairs (0, 1) and (2, 2).
      if (code == 1 || code == 2 || code == 3) pairs.emplace_back(targets[i], code);
    }
    pauli_rotation(pairs, angle, controls, out);
  }

  Values results;
  results.reserve(targets.size() + controls.size());
  for (std::uint32_t q : targets) results.emplace_back(V::Qubit{q});
  for (std::uint32_t q : controls) results.emplace_back(V::Qubit{q});
  return results;
}

// Moves qubit numbers between slots and writes no statements. A slot is empty once its qubit has
// been taken out, and filling a filled slot is refused, so a qubit is not overwritten. Most kinds
// edit the first input in place and move it into the results.
R<Values> Runner::qureg_op(std::uint16_t kind, Values inputs, std::string_view what) {
  if (kind > 10) {
    return qubit_refusal(what,
                         "a register operation of kind " + std::to_string(kind) + ", which the schema does not have",
                         "Q700");
  }
  if (kind != 9) {
    // Indexed by kind, which the check above keeps at 10 or less. The 0 for kind 9 is not read,
    // because that kind takes any number of qubits.
    static constexpr std::array<std::size_t, 11> kTakes{1, 1, 2, 3, 3, 3, 1, 2, 2, 0, 1};
    if (inputs.size() != kTakes[kind]) {
      return qubit_refusal(what,
                           "the register operation takes " + std::to_string(kTakes[kind]) + " values and is given " +
                               std::to_string(inputs.size()),
                           "Q713");
    }
  }
  Values results;
  // Collects the given qubits in order; no inputs give an empty register.
  if (kind == 9) {
    V::Qureg made;
    for (const V& input : inputs) {
      KIV_TRY(const std::uint32_t q, qubit(input, what));
      made.slots.emplace_back(q);
    }
    results.emplace_back(std::move(made));
    return results;
  }
  if (kind == 0) {
    KIV_TRY(const std::uint64_t size, known_int(inputs[0], what, "a register's size"));
    KIV_TRY(V::Qureg made, fresh_register(size, what));
    results.emplace_back(std::move(made));
    return results;
  }
  auto* reg = inputs[0].as<V::Qureg>();
  if (reg == nullptr) return qubit_refusal(what, "a qubit register is expected", "Q713");
  // Refers into `inputs[0]`, so it must not be used once that value has been moved into the
  // results. `size` is a copy and can still be read then, which kind 6 does.
  auto& slots = reg->slots;
  const std::uint64_t size = slots.size();
  const auto filled_already = [&](std::uint64_t i) {
    return qubit_refusal(what, "slot " + std::to_string(i) + " of the register is filled already", "Q713");
  };
  const auto out_of_range = [&](std::uint64_t i) {
    return qubit_refusal(what, "index " + std::to_string(i) + " of a register of " + std::to_string(size), "Q107");
  };
  switch (kind) {
    case 1:
    // Both kinds end the register: it is checked to be one, and nothing is returned.
    case 10: return results;
    case 2: {
      KIV_TRY(const std::uint64_t index, known_int(inputs[1], what, "an index"));
      if (index >= size) return out_of_range(index);
      if (!slots[index]) {
        return qubit_refusal(what, "slot " + std::to_string(index) + " of the register is empty", "Q713");
      }
      const std::uint32_t q = *slots[index];
      // The slot is emptied as the qubit leaves, so the qubit is held in one place. The register
      // keeps its length.
      slots[index].reset();
      results.push_back(std::move(inputs[0]));
      results.emplace_back(V::Qubit{q});
      return results;
    }
    case 3: {
      KIV_TRY(const std::uint64_t index, known_int(inputs[1], what, "an index"));
      KIV_TRY(const std::uint32_t q, qubit(inputs[2], what));
      if (index >= size) return out_of_range(index);
      if (slots[index]) return filled_already(index);
      slots[index] = q;
      results.push_back(std::move(inputs[0]));
      return results;
    }
    case 4: {
      KIV_TRY(const std::uint64_t start, known_int(inputs[1], what, "a slice's start"));
      KIV_TRY(const std::uint64_t length, known_int(inputs[2], what, "a slice's length"));
      // Written without `start + length`, which could wrap for large values. `length > size` is
      // tested first so that the subtraction cannot wrap either: start 2 and length 3 in a
      // register of 4 give 2 > 1, a refusal.
      if (length > size || start > size - length) {
        return qubit_refusal(what,
                             "a slice [" + std::to_string(start) + ", " + std::to_string(start) + "+" +
                                 std::to_string(length) + ") of a register of " + std::to_string(size),
                             "Q107");
      }
      V::Qureg slice;
      slice.slots.reserve(length);
      for (std::uint64_t i = start; i < start + length; ++i) {
        // Empty slots are carried over as empty. The source keeps its size, with a gap where the
        // slice was.
        slice.slots.push_back(slots[i]);
        slots[i].reset();
      }
      results.push_back(std::move(inputs[0]));
      results.emplace_back(std::move(slice));
      return results;
    }
    case 5: {
      KIV_TRY(const std::uint64_t start, known_int(inputs[1], what, "a slice's start"));
      const auto* slice = inputs[2].as<V::Qureg>();
      if (slice == nullptr) return qubit_refusal(what, "a qubit register is expected", "Q713");
      const std::uint64_t length = slice->slots.size();
      if (length > size || start > size - length) {
        return qubit_refusal(what,
                             "a slice of " + std::to_string(length) + " at " + std::to_string(start) +
                                 " in a register of " + std::to_string(size),
                             "Q107");
      }
      for (std::uint64_t i = 0; i < length; ++i) {
        // An empty slot of the slice leaves the register's slot as it is, filled or not. A
        // conflict arises when both are filled.
        if (!slice->slots[i]) continue;
        if (slots[start + i]) return filled_already(start + i);
        slots[start + i] = slice->slots[i];
      }
      results.push_back(std::move(inputs[0]));
      return results;
    }
    case 6:
      results.push_back(std::move(inputs[0]));
      results.emplace_back(V::Int{IntV::known(size), 32});
      return results;
    case 7: {
      KIV_TRY(const std::uint64_t index, known_int(inputs[1], what, "an index"));
      // An index equal to the size is allowed and gives an empty tail.
      if (index > size) {
        return qubit_refusal(what,
                             "a split at " + std::to_string(index) + " of a register of " + std::to_string(size),
                             "Q107");
      }
      V::Qureg head;
      V::Qureg tail;
      head.slots.assign(slots.begin(), slots.begin() + static_cast<std::ptrdiff_t>(index));
      tail.slots.assign(slots.begin() + static_cast<std::ptrdiff_t>(index), slots.end());
      results.emplace_back(std::move(head));
      results.emplace_back(std::move(tail));
      return results;
    }
    // Kinds 0 and 9 have returned already and larger ones were refused, so 8 is what remains. The
    // second register's slots follow the first's, empty ones included.
    default: {  // 8: join
      const auto* second = inputs[1].as<V::Qureg>();
      if (second == nullptr) return qubit_refusal(what, "a qubit register is expected", "Q713");
      slots.insert(slots.end(), second->slots.begin(), second->slots.end());
      results.push_back(std::move(inputs[0]));
      return results;
    }
  }
}

}  // namespace kiv_zuverur::engine::formats::jeff
