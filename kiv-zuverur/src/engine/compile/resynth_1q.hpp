// The resynth_1q pass: each run of one-qubit gates on a wire written again
// when a shorter form exists. A Clifford+T run is multiplied out exactly and
// replaced by its normal form; any other run is rebuilt from its Euler
// angles in the compile basis and kept only within 1e-12 of its matrix.
#pragma once

#include "engine/compile/pass.hpp"
#include "result.hpp"

namespace kiv_zuverur::engine::compile {

// The ops with the improved runs written where each run's first op stood,
// the record {"how", "verdict", "exact_runs", "measured_runs", "distance"}
// and the largest measured distance. Never fails: a run that cannot be
// improved or checked stays as it is.
Result<PassOutput> resynth_1q_pass(const PassInput& input);

}  // namespace kiv_zuverur::engine::compile
