// The resynth_2q pass: the gates acting on one pair of qubits gathered into
// blocks, and each block that could save a CNOT written again from its KAK
// decomposition, kept when it needs fewer CNOTs and costs less.
#pragma once

#include "engine/compile/pass.hpp"
#include "result.hpp"

namespace kiv_zuverur::engine::compile {

// The ops with each replaced block's new gates written where its last op
// stood, the record {"how", "verdict": "exact", "blocks", "distance"} and
// the largest distance of a replaced block (at most 1e-9). Never fails: a
// block not worth trying, not decomposed or not cheaper stays as it is.
Result<PassOutput> resynth_2q_pass(const PassInput& input);

}  // namespace kiv_zuverur::engine::compile
