// The checker of version 2 of the hybrid WebAssembly job protocol: the
// version 1 rules run on a version 1 view of the documents, and the rules
// version 2 changes or adds (its identifiers, its two methods, the state
// vector's qubits and work, the envelope and the energy) take their place.
#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

namespace kiv_zuverur::engine::wasmq2 {

using Json = nlohmann::ordered_json;

// The rule number a sentence begins with ("rule 18: ..." is 18); 4294967295
// for any other text, so closing lines sort last.
std::uint32_t rule_of(std::string_view sentence);

// The end of a version 2 answer: `sentences` sorted by rule number, stably
// (sentences of one rule keep their order), bounded by `wasmq::listed`, and
// the `dropped` sentences the version 1 answer had already left out added to
// its closing "and {} more" line, or given one.
std::vector<std::string> closed(std::vector<std::string> sentences, std::uint64_t dropped);

// Every way a version 2 request and result break the protocol's rules, as
// sentences sorted by rule number (stably) and bounded like every list of
// the checker; the sentences the version 1 answer dropped are counted into
// its closing "and {} more" line. Never fails.
std::vector<std::string> problems(const Json& request, const Json& result);

}  // namespace kiv_zuverur::engine::wasmq2
