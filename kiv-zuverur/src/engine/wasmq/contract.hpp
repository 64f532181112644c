// The checks of a hybrid WebAssembly job's contract on its own (rules 3 to
// 8): its members, its profile, the program, the modules and their priors,
// the callouts and the modules they name, and the run with its budgets.
#pragma once

#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <vector>

namespace kiv_zuverur::engine::wasmq {

using Json = nlohmann::ordered_json;

// The names under which the program calls its callouts: the "extern" strings
// of the contract's callouts.
using Externs = std::set<std::string, std::less<>>;

// Appends a sentence for each break of rules 3 to 8 by `contract` (the
// request's "wasmq" member, null when absent), each said of "the contract"
// ("rule 3: it has no `run`" becomes "rule 3: the contract: it has no
// `run`"), and gives the contract's externs. Never fails.
Externs contract_form(const Json& contract, std::vector<std::string>& problems);

}  // namespace kiv_zuverur::engine::wasmq
