// The compile pipeline: the compile itself, its summary, what a pass is
// given and gives back, and the entry for the built-in passes. The options
// and the pass lists that steer it are compile_options'.
#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "engine/compile_options.hpp"
#include "qasm/program.hpp"
#include "result.hpp"

namespace kiv_zuverur::engine::compile {

// A compiled program with its compile certificate ("kiv.zuverur.compile/1").
struct Outcome {
  qasm::Program program;
  nlohmann::ordered_json certificate;
};

// Compiles a program under the options with the chosen passes; a failure is
// a message without a code (the request form refuses it as "compile: {}"
// with J006).
Result<Outcome> compile_in(const std::vector<registry::Entry>& passes, const qasm::Program& program,
                           const Options& options, const PassList& chosen);

// The JSON summary of a compile outcome.
nlohmann::ordered_json summary(const Outcome& outcome);

// What the pipeline hands every pass: the ops, the compile options, the part
// of the compile's ε that the passes before it have used, the qubit count.
struct PassInput {
  const std::vector<qasm::Op>* ops = nullptr;
  const Options* options = nullptr;
  double used = 0.0;
  std::uint32_t qubits = 0;
};

// What a pass gives back: the new ops and the record of its check.
struct PassOutput {
  std::vector<qasm::Op> ops;
  nlohmann::ordered_json check;
};

// The quarter-rotation test shared by the lowering and the passes: when θ is
// a whole multiple of π/4 within 1e-12 of π/4 (halves rounded away from
// zero), that multiple modulo 8, taken from the multiple as a signed 64-bit
// integer with saturation; none for any other angle, NaN and infinities
// included.
std::optional<std::uint8_t> quarter_multiple(double theta);

// Runs the built-in pass `name` (lower, simplify, phase_fold, resynth_1q,
// resynth_2q, approximate, twirl, dd) on its input.
Result<PassOutput> builtin_pass(std::string_view name, const PassInput& input);

}  // namespace kiv_zuverur::engine::compile
