// The background command qec: one error-correction operation ("threshold",
// "code" or "decode") on a request, answered with the result stamped as a
// qec document and sealed with the person's receipt.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace kiv_zuverur::sig {
class SigningKey;
}

namespace kiv_zuverur_desktop {

// Answers the "args" text with {"request", "result"}, the result carrying
// "engine", "schema" and its "receipt" signed with `key` over the request as
// read and the result without it; or with the failure answer {"error"}. The
// request is read and its numbers checked before `op` is looked at; `op` is
// compared byte for byte. A decoding or a sweep holds at most `job_bytes`,
// the memory budget of one job. Blocks while the operation runs; run as a
// background body, it ends early when `cancel` reaches it and answers
// {"error":"cancelled"}.
std::string qec(std::string_view op, std::string_view args, const kiv_zuverur::sig::SigningKey& key,
                std::uint64_t job_bytes);

}  // namespace kiv_zuverur_desktop
