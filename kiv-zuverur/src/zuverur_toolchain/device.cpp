#include "zuverur_toolchain/device.hpp"

#include <limits>
#include <optional>

namespace kiv_zuverur::zuverur_toolchain::device {

namespace {

using Kind = StdGate::Kind;
using quantum::BaseGate;

bool append(std::vector<StdGate>& out, StdGate gate) {
  out.push_back(gate);
  return true;
}

// Appends one gate that acts on `t` when every control is 1. False when a
// controlled phase would need a turn finer than 2π/2^32.
bool lower_gate(std::vector<StdGate>& out, const quantum::Gate& gate) {
  const std::span<const std::uint8_t> controls = gate.controls;
  const std::uint8_t t = gate.target;
  const std::size_t h = controls.size();
  switch (gate.base) {
    case BaseGate::I:
      return true;
    case BaseGate::X:
      return mcx(out, controls, t);
    case BaseGate::Y:
      if (h == 0) return append(out, StdGate::one(Kind::Y, t));
      // Y = S·X·S†: the S's cancel wherever the X does not act.
      out.push_back(StdGate::one(Kind::Sdg, t));
      if (!mcx(out, controls, t)) return false;
      out.push_back(StdGate::one(Kind::S, t));
      return true;
    case BaseGate::Z:
      if (h == 0) {
        out.push_back(StdGate::one(Kind::Z, t));
      } else if (h == 1) {
        out.push_back(StdGate::two(Kind::Cz, controls[0], t));
      } else if (h == 2) {
        out.push_back(StdGate::one(Kind::H, t));
        out.push_back(StdGate::ccx(controls[0], controls[1], t));
        out.push_back(StdGate::one(Kind::H, t));
      } else {
        return mcphase(out, controls, t, false, 1);
      }
      return true;
    case BaseGate::H:
      if (h == 0) return append(out, StdGate::one(Kind::H, t));
      if (h == 1) return append(out, StdGate::two(Kind::Ch, controls[0], t));
      // Ry(π/4)·Z·Ry(−π/4) = H, and the rotations cancel where Z does not act.
      out.push_back(StdGate::ry(true, 3, t));
      if (!mcphase(out, controls, t, false, 1)) return false;
      out.push_back(StdGate::ry(false, 3, t));
      return true;
    case BaseGate::S:
      return h == 0 ? append(out, StdGate::one(Kind::S, t)) : mcphase(out, controls, t, false, 2);
    case BaseGate::Sdg:
      return h == 0 ? append(out, StdGate::one(Kind::Sdg, t)) : mcphase(out, controls, t, true, 2);
    case BaseGate::T:
      return h == 0 ? append(out, StdGate::one(Kind::T, t)) : mcphase(out, controls, t, false, 3);
    case BaseGate::Tdg:
      return h == 0 ? append(out, StdGate::one(Kind::Tdg, t)) : mcphase(out, controls, t, true, 3);
    case BaseGate::P:
      return mcphase(out, controls, t, false, gate.k);
  }
  internal_fault("a bit-exact gate of no known base");
}

}  // namespace

std::string DeviceError::message() const {
  struct Visit {
    std::string operator()(const Invalid& e) const { return "invalid circuit: " + e.error.debug(); }
    std::string operator()(const TooManyControls& e) const {
      return "op " + std::to_string(e.op) + " has " + std::to_string(e.controls) + " controls; at most " +
             std::to_string(kMostLoweredControls) + " are lowered";
    }
    std::string operator()(const TooFine& e) const {
      return "op " + std::to_string(e.op) + " would need a turn finer than 2π/2^" + std::to_string(kFinestExponent) +
             " to lower exactly";
    }
    std::string operator()(const Outcome& e) const { return "outcome " + e.text; }
  };
  return std::visit(Visit{}, value);
}

Result<std::vector<StdGate>, DeviceError> lower(const quantum::Circuit& circuit) {
  if (auto valid = circuit.validate(); !valid.ok()) return DeviceError{DeviceError::Invalid{valid.error()}};
  std::vector<StdGate> out;
  out.reserve(circuit.gates.size());
  for (std::size_t op = 0; op < circuit.gates.size(); ++op) {
    const quantum::Gate& gate = circuit.gates[op];
    if (gate.controls.size() > kMostLoweredControls) {
      return DeviceError{DeviceError::TooManyControls{op, gate.controls.size()}};
    }
    if (!lower_gate(out, gate)) return DeviceError{DeviceError::TooFine{op}};
  }
  return out;
}

bool mcx(std::vector<StdGate>& out, std::span<const std::uint8_t> controls, std::uint8_t t) {
  switch (controls.size()) {
    case 0:
      out.push_back(StdGate::one(Kind::X, t));
      return true;
    case 1:
      out.push_back(StdGate::two(Kind::Cx, controls[0], t));
      return true;
    case 2:
      out.push_back(StdGate::ccx(controls[0], controls[1], t));
      return true;
    default:
      // X = H·Z·H, and Z is the phase of half a turn.
      out.push_back(StdGate::one(Kind::H, t));
      if (!mcphase(out, controls, t, false, 1)) return false;
      out.push_back(StdGate::one(Kind::H, t));
      return true;
  }
}

bool mcphase(std::vector<StdGate>& out, std::span<const std::uint8_t> controls, std::uint8_t t, bool neg, unsigned k) {
  if (k > kFinestExponent) return false;
  // A phase θ under h controls is θ/2 under the last control, that control
  // flipped by the others, −θ/2 under it, the flip undone, and θ/2 under the
  // other h − 1 controls: each level halves the angle once.
  for (unsigned f = k;; ++f) {
    if (controls.empty()) {
      out.push_back(StdGate::p(neg, static_cast<std::uint8_t>(f), t));
      return true;
    }
    if (controls.size() == 1) {
      out.push_back(StdGate::cp(neg, static_cast<std::uint8_t>(f), controls[0], t));
      return true;
    }
    if (f >= kFinestExponent) return false;
    const std::uint8_t last = controls.back();
    const auto others = controls.first(controls.size() - 1);
    const auto half = static_cast<std::uint8_t>(f + 1);
    out.push_back(StdGate::cp(neg, half, last, t));
    if (!mcx(out, others, last)) return false;
    out.push_back(StdGate::cp(!neg, half, last, t));
    if (!mcx(out, others, last)) return false;
    controls = others;
  }
}

namespace {

DeviceError outcome_refusal(std::string text) { return DeviceError{DeviceError::Outcome{std::move(text)}}; }

std::optional<DeviceError> width_refusal(std::uint8_t width, unsigned most) {
  if (width != 0 && width <= most) return std::nullopt;
  return outcome_refusal("a " + std::to_string(width) + "-qubit register; counts are read for 1..=" +
                         std::to_string(most));
}

// Adds one reported count to the sum kept for its outcome.
std::optional<DeviceError> add_count(std::uint64_t& sum, std::uint64_t outcome, std::uint64_t count) {
  if (count > std::numeric_limits<std::uint64_t>::max() - sum) {
    return outcome_refusal("the count of " + std::to_string(outcome) + " overflows");
  }
  sum += count;
  return std::nullopt;
}

DeviceError outside_refusal(std::uint64_t outcome, std::uint8_t width) {
  return outcome_refusal(std::to_string(outcome) + " is outside a " + std::to_string(width) + "-bit register");
}

}  // namespace

Result<std::vector<std::uint64_t>, DeviceError> counts_from_integers(
    std::uint8_t width, std::vector<std::pair<std::uint64_t, std::uint64_t>> entries) {
  if (auto refused = width_refusal(width, kMostCountedWidth)) return *refused;
  std::vector<std::uint64_t> table(std::size_t{1} << width, 0);
  for (const auto& [outcome, count] : entries) {
    if (outcome >= table.size()) return outside_refusal(outcome, width);
    if (auto refused = add_count(table[outcome], outcome, count)) return *refused;
  }
  return table;
}

Result<SparseCounts, DeviceError> sparse_counts_from_integers(
    std::uint8_t width, const std::vector<std::pair<std::uint64_t, std::uint64_t>>& entries) {
  if (auto refused = width_refusal(width, 64)) return *refused;
  const std::uint64_t last = width == 64 ? std::numeric_limits<std::uint64_t>::max() : (std::uint64_t{1} << width) - 1;
  SparseCounts counts;
  for (const auto& [outcome, count] : entries) {
    if (outcome > last) return outside_refusal(outcome, width);
    if (auto refused = add_count(counts[outcome], outcome, count)) return *refused;
  }
  std::erase_if(counts, [](const auto& entry) { return entry.second == 0; });
  return counts;
}

}  // namespace kiv_zuverur::zuverur_toolchain::device
