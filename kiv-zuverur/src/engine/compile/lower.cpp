#include "engine/compile/lower.hpp"

#include <bit>
#include <cmath>
#include <map>
#include <utility>

#include "engine/compile/compile.hpp"
#include "engine/synth/lower.hpp"
#include "numeric/tolerance.hpp"
#include "qasm/matrix.hpp"
#include "text.hpp"

namespace kiv_zuverur::engine::compile {

namespace {

using qasm::Kind;
using qasm::Op;

// The gates the basis already holds: copied as they stand, unchecked.
bool already_basis(const Op& op) {
  if (fixed_basis_kind(op.kind)) return true;
  if (op.kind != Kind::Rz) return false;
  // A quarter rotation becomes its exact gates; any other angle stays.
  if (op.params.empty()) internal_fault("an Rz without its angle");
  return !quarter_multiple(op.params[0]).has_value();
}

// Why the decomposition of the op does not stand, or nothing when its
// distance is within the bound.
std::optional<std::string> failed_check(const Op& op, double distance) {
  if (distance <= tolerance::kExactDistance) return std::nullopt;
  if (std::isnan(distance)) {
    // No matrix means no check; the refusal names the angle and the limit.
    Status angles = qasm::check_angles(op.kind, op.params);
    if (!angles) return std::move(angles).error().message;
  }
  return "the decomposition of " + std::string(qasm::kind_name(op.kind)) + " is " + text::shortest_exponent(distance) +
         " from its matrix";
}

}  // namespace

std::string gate_key(const Op& op) {
  std::string key(qasm::kind_name(op.kind));
  key += std::to_string(op.qubits.size());
  key += '[';
  for (std::size_t i = 0; i < op.params.size(); ++i) {
    if (i > 0) key += ", ";
    key += std::to_string(std::bit_cast<std::uint64_t>(op.params[i]));
  }
  key += ']';
  return key;
}

Result<PassOutput> lower_pass(const PassInput& input) {
  std::map<std::string, double> checks;
  PassOutput out;
  out.ops.reserve(input.ops.size());
  for (const Op& op : input.ops) {
    if (already_basis(op)) {
      out.ops.push_back(op);
      continue;
    }
    auto [place, fresh] = checks.try_emplace(gate_key(op), 0.0);
    if (fresh) place->second = synth::lower::check(op);
    if (std::optional<std::string> why = failed_check(op, place->second)) return Error{std::move(*why)};
    for (Op& part : synth::lower::lower(op)) out.ops.push_back(std::move(part));
  }
  double largest = 0.0;
  for (const auto& [key, distance] : checks) {
    if (distance > largest) largest = distance;
  }
  out.record = record("each kind of gate against its decomposition, on its own qubits", "exact");
  out.record["checked"] = checks.size();
  out.record["distance"] = record_number(largest);
  return out;
}

}  // namespace kiv_zuverur::engine::compile
