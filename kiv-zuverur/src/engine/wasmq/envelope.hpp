// The size of a hybrid WebAssembly job's envelope, worked out from its
// contract and its result without building the envelope: a fixed part, the
// decimal widths of the qubits, shots and seed, the contract's canonical text
// and the bytes the contract declares for its program, modules and priors.
#pragma once

#include "engine/wasmq/form.hpp"

namespace kiv_zuverur::engine::wasmq {

struct Envelope {
  Wide total = 0;
  Wide payload = 0;  // the program's, modules' and priors' declared bytes
};

// `contract` is the request's "wasmq" member, null when the request has
// none. What is missing or not a count adds nothing; sums stop at
// 2^128 - 1. Never fails.
Envelope envelope_bytes(const Json* contract, const Json& result);

}  // namespace kiv_zuverur::engine::wasmq
