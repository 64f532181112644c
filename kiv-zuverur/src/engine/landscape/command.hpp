// The desktop's landscape job: an operation and a request text answered
// with the request as read and the job's result, stamped as a landscape
// answer and sealed with the person's key. The desktop never lists the
// examples through it.
#pragma once

#include <string_view>

#include "json.hpp"
#include "result.hpp"

namespace kiv_zuverur::sig {
class SigningKey;
}

namespace kiv_zuverur::engine::landscape_command {

// {"request", "result"}, the result's "receipt" last; or the failure's
// message: the request's reading fault, an operation other than run, sweep,
// compare and replay, or the job's refusal as plain text. Runs on the
// reference member over the process's demotions.
Result<json::Json> answer(std::string_view op, std::string_view request_text, const sig::SigningKey& key);

// A landscape request checked against the members a landscape job reads
// ("protocol", "program", "parity", "seed", "temperature", "seeds",
// "temperatures"): a member of another name, a misspelt "sed" among them, is
// refused [J003] naming it, never run as its default.
Status read_members(const json::Json& request);

}  // namespace kiv_zuverur::engine::landscape_command
