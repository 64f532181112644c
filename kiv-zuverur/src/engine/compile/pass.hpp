// What a compile pass is given and gives back, the records in which a pass
// says how it checked its output, and the one entry that runs a built-in
// pass by its name.
#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/compile/options.hpp"
#include "qasm/program.hpp"
#include "result.hpp"

namespace kiv_zuverur::engine::compile {

// What the pipeline hands every pass. The caller owns the ops and the
// options; a pass only reads them.
struct PassInput {
  std::span<const qasm::Op> ops;
  const Options* options = nullptr;
  // The part of the compile's ε that the passes accepted before this one
  // have used: the sum of their distances.
  double spent = 0.0;
  std::uint32_t qubits = 0;
};

// How many rotations a pass replaced by approximations, and the share of ε
// each was given.
struct Approximated {
  std::uint64_t count = 0;
  double each = 0.0;
};

// What a pass gives back when it does not fail.
struct PassOutput {
  std::optional<Approximated> approximated;
  std::vector<qasm::Op> ops;
  // Records of single approximated rotations, when the pass made any.
  std::optional<std::vector<nlohmann::ordered_json>> rotation_records;
  // {"how", "verdict", then the pass's own members}: what the certificate
  // shows as the pass's check.
  nlohmann::ordered_json record;
  // How far the output may be from the input in operator norm.
  double distance = 0.0;
};

// Whether the compile basis holds the kind whatever its parameters (its gate
// record's `basis_gate`): X, Y, Z, H, S, Sdg, T, Tdg, Cx, Cz and Swap. Rz,
// the basis's one rotation, is the caller's to judge by its angle.
bool fixed_basis_kind(qasm::Kind kind);

// A double as records write it: a number, or null when it is not finite.
nlohmann::ordered_json record_number(double value);

// The start of every record: {"how": how, "verdict": verdict}.
nlohmann::ordered_json record(std::string_view how, std::string_view verdict);

// The output of a pass that did not run: a copy of the ops, the record
// {"how": "none", "verdict": "skipped", "why": why}, distance 0.
PassOutput unchanged(std::span<const qasm::Op> ops, std::string why);

// Runs the built-in pass of exactly that name (lower, simplify, phase_fold,
// resynth_1q, resynth_2q, approximate, twirl, dd); any other name fails with
// "no pass {name}". An error ends the compile; a check the pass's output
// fails is a "rejected" record, not an error.
Result<PassOutput> builtin_pass(std::string_view name, const PassInput& input);

}  // namespace kiv_zuverur::engine::compile
