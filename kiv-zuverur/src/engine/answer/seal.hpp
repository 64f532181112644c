// Sealed answers: the receipt marker that ties an answer's text to the
// values the engine computed for its statements, and the check of an answer
// that carries one. Only the person's save action signs; checking never
// needs a key.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "engine/answer/evaluator.hpp"

namespace kiv_zuverur::engine::answer::eval {

// The marker line for the seal statement `statement` of the whole answer
// `text`: the statement is evaluated afresh and signed with the host's key.
Result<std::string> marker_line(std::string_view text, std::string_view statement, std::uint64_t job_bytes,
                                const sig::SigningKey& key, const Engine& engine = Engine::built());

// Evaluates the answer again without a key and checks its marker's receipt:
// {"valid", "key", "signer", "statement", "sealed"}. With `expected_signer`
// (a did:key), a receipt signed by anyone else is refused, naming both.
Result<Json> verify(std::string_view text, std::uint64_t job_bytes, std::optional<std::string_view> expected_signer,
                    const Engine& engine = Engine::built());

}  // namespace kiv_zuverur::engine::answer::eval
