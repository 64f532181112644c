// The rules of the hybrid WebAssembly job protocol that tie a result's
// members to each other and to the contract (rules 20 to 35): the fuel of the
// calls and of making instances, where a fault can lie and what it may say,
// the size of the results, the host's work and the envelope, the callouts a
// shot may make, the priors against an instance's budget, the least a fault
// is charged, and the transcript of a run in which no call returned.
#pragma once

#include <nlohmann/json.hpp>

#include <string>
#include <vector>

namespace kiv_zuverur::engine::wasmq {

using Json = nlohmann::ordered_json;

// Appends one sentence to `problems` for each of rules 20 to 35 that the
// result breaks, in rule order. `contract` is the request's "wasmq" member
// (null when absent) and `has_contract` whether the request has one. Never
// fails: documents of any shape only change which sentences are appended.
void across(const Json& contract, bool has_contract, const Json& result, std::vector<std::string>& problems);

// The digest, in 64 lower-case hexadecimal digits, that the "transcript_blake3"
// of a run in which no call returned must hold: BLAKE3 of the transcript tag
// and, when the result stopped at a fault, "fault", the fault's shot, its
// reason and its fuel, the two numbers as 8 little-endian bytes.
std::string transcript_digest(const Json& result);

}  // namespace kiv_zuverur::engine::wasmq
