// The checks of a hybrid WebAssembly job's result against its contract,
// each on one member or one pair of values (rules 10 to 19): the receipt's
// canon, the members the result repeats from the contract, the qubits and
// transcript, the fuel report and its sums, the pinned modules, the fuel the
// instances could be given, the status with its fault, and the counts.
#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "engine/wasmq/contract.hpp"

namespace kiv_zuverur::engine::wasmq {

// Appends a sentence for each break of rules 10 to 19, in rule order.
// `contract` is the request's "wasmq" member (null when absent), `externs`
// its callouts' names. Never fails.
void result_form(const Json& contract, const Externs& externs, const Json& result, std::vector<std::string>& problems);

}  // namespace kiv_zuverur::engine::wasmq
