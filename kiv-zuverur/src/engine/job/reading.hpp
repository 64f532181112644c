// A sealed request read again as the engine reads a request of its kind
// today, so that a verifier says when a document it checks holds a request
// the engine would refuse to run: a member no table knows, one written
// twice, a number past the bound, shots past their limit, a method that does
// not exist, a program that no longer reads.
#pragma once

#include <nlohmann/json.hpp>

#include <optional>

#include "json.hpp"
#include "result.hpp"

namespace kiv_zuverur::engine::job {

// The refusal the engine gives `request` before it plans or runs it, read
// as a request of the kind `result` answers (by its "schema": a job's, a
// compile's or an error-correction operation's); none when it reads, and
// for a result of any other kind. A job's named method, or "auto", is
// planned by what the request asks alone; what depends on the computer that
// runs it (its memory, a GPU) is not judged here, and nothing runs. A number
// past the bound is quoted as `written` gives it when that is its place (as
// the text of the sealed document writes it), else as it is held.
std::optional<Error> reading_refusal(const nlohmann::ordered_json& request, const nlohmann::ordered_json& result,
                                     const json::WrittenNumber* written = nullptr);

}  // namespace kiv_zuverur::engine::job
