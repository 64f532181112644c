// The hybrid WebAssembly job protocol as its checker sees it: the sentences
// that say which of its numbered rules a request and its result break, and
// the bound on every list of sentences it gives.
#pragma once

#include <nlohmann/json.hpp>

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace kiv_zuverur::engine::wasmq {

using Json = nlohmann::ordered_json;

// The most sentences a list keeps, and the most bytes of one sentence.
inline constexpr std::size_t kMaxSentences = 64;
inline constexpr std::size_t kMaxSentenceBytes = 256;

// Every way the request and the result (its receipt included) break the
// protocol's rules, as sentences, bounded by `listed`; empty when every rule
// holds. A version 2 result is answered by `wasmq2::problems`. Never fails.
std::vector<std::string> problems(const Json& request, const Json& result);

// The path of the first number in `value`, depth first in document order,
// whose magnitude as a double is past 2^53 - 1: members add ".name" and
// elements "[i]", and the path's leading dots are dropped
// ("modules[0].bytes"). None when no number is past it.
std::optional<std::string> past_exact(const Json& value);

// The first 64 sentences, each longer than 256 bytes cut at the last
// character boundary within 256 bytes and ended with "…", then "and {} more"
// when sentences were left out.
std::vector<std::string> listed(std::vector<std::string> sentences);

}  // namespace kiv_zuverur::engine::wasmq
