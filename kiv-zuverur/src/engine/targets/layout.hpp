// The native cost model of a device target: which of the native compiler's
// gate families the target's gates make, which of the target's gates each
// native gate counts as, what one gate and one interaction between two places
// cost in errors, and a compiled program's expected success, carried as its
// natural logarithm.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/targets/mod.hpp"
#include "result.hpp"
#include "zuverur_toolchain/coupling.hpp"
#include "zuverur_toolchain/native.hpp"

namespace kiv_zuverur::engine::targets::layout {

// A native gate's published name and the physical places it acts on, in the
// gate's own order, as the cost model and the noise derivation read it.
struct GateOn {
  std::string_view name;
  std::array<std::uint16_t, 2> places{};
  std::size_t count = 1;
  std::span<const std::uint16_t> qubits() const { return std::span(places).first(count); }
};

GateOn gate_on(const zuverur_toolchain::native::NativeGate& gate);

using zuverur_toolchain::native::Coupling;
using zuverur_toolchain::native::ln1m;
using zuverur_toolchain::native::NativeProgram;
using zuverur_toolchain::native::Place;

struct NativeEntry {
  std::string gate;  // rz sx x prx cz gpi gpi2 zz xx or move
  // The target's gate this one counts as; nothing for a free gate (a Z
  // rotation as a change of frame, a two-qubit gate with nothing coupled).
  std::optional<std::string> costed_as;
  bool operator==(const NativeEntry&) const = default;
};

struct GateCost {
  std::optional<double> error;
  std::optional<double> duration_ns;
  std::optional<std::string> costed_as;
  bool operator==(const GateCost&) const = default;
};

// A target's native family and how each of its gates is costed.
struct Native {
  std::vector<NativeEntry> entries;  // the family's gates in order, then move on a target with a resonator
  std::vector<std::string> notes;
  bool exact = false;  // the target's gates hold the family itself
  std::uint8_t basis = zuverur_toolchain::native::kRzSxXCz;

  // The target's figures for a native gate on one or two places: of the two
  // calibrated directions of a pair, the one with the lower error ((a, b)
  // among equals).
  GateCost cost(const Target& target, std::string_view gate, std::span<const std::uint16_t> qubits) const;

  // The reported error, else the qubits' relaxation over the reported
  // duration as an average gate infidelity, else 0.
  double error_of(const Target& target, std::string_view gate, std::span<const std::uint16_t> qubits) const;

  // The error of making a and b interact once: the family's two-qubit gate
  // when they are coupled, else the cheapest route through a computational
  // resonator (move in, cz, move back); 0 when neither exists.
  double reach_error(const Target& target, const Coupling& coupling, Place a, Place b) const;

  bool operator==(const Native&) const = default;
};

// Whether the target lists the gate `name` on the places a and b, in either
// order.
bool offers(const Target& target, std::string_view name, Place a, Place b);

// The family's one-qubit reference gate (sx, prx, gpi2, prx) and two-qubit
// gate (cz, cz, zz, xx).
std::string_view reference_gate(std::uint8_t basis);
std::string_view two_qubit_gate(std::uint8_t basis);

// The target's family and costing, or why the compiler cannot cost it.
Result<Native> native_of(const Target& target);

// The natural logarithm of the program's expected success: ln(1 − error)
// over its gates, then ln(1 − mean assignment error) over the places the
// measured logical qubits end on. 0 or less; −∞ when an error is 1 or more.
double log_expected_success(const Target& target, const Native& native, const NativeProgram& program,
                            std::span<const std::uint32_t> measured);

// Whether the name is one of the published two-qubit gate names.
bool is_two_qubit(std::string_view name);

}  // namespace kiv_zuverur::engine::targets::layout
