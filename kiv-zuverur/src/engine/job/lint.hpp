// The editor's lint: one reading of the whole program answered as one JSON
// object, either its size and notes or the place of the first refusal. It
// is asked on every pause in typing, so it answers and never fails.
#pragma once

#include <atomic>
#include <string_view>

#include "json.hpp"
#include "qasm/elab/read.hpp"

namespace kiv_zuverur::engine::job {

// When the program reads: "ok" true, "qubits", "gates", "bits", "measured",
// "dynamic_steps" (null without a step list), then "operations" when some
// gate is held whole (and "gates" counts standard gates), then
// "diagnostics" when the reading has notes. When it does not: "ok" false,
// "error", "line" (null when not located), "code", and "column" and
// "length" when located. A `stop` seen set ends the reading early, and the
// answer is then the refusal "cancelled", which the caller that gave the
// flag does not show.
json::Json lint_with(std::string_view text, const qasm::Inputs& inputs, const std::atomic<bool>* stop = nullptr);

}  // namespace kiv_zuverur::engine::job
