// The quick command verify: the check of a sealed job or a sealed set given
// as text, with who signed it.
#pragma once

#include <nlohmann/json_fwd.hpp>

#include <cstddef>
#include <string>
#include <string_view>

#include "main/frame/at_once.hpp"

namespace kiv_zuverur_desktop {

// Answers the "job" text with one compact JSON object. For a job:
// {"valid", "reasons", "key", "form", then "provider", "planner", "wasmq",
// "landscape" and "request_number" where the check made them, "signer"}; for
// a signed set, the set verification {"valid", "signed", "derived", "items",
// "items_sealed", "root", "key", "reasons", "form", then "request_number"
// where made, "signer"}. "request_number" is the refusal of a request that
// holds a number past ±(2^53 − 1), which no job of it runs, naming where it
// stands; its reason is "request_number". "reasons" are the problem codes sorted
// by bytes. Text that does not read strictly is "unreadable"; nothing fails.
// Run as a blocking task, it ends between two values of a pass over the
// text, two passes or two items of a set once `cancel` reaches it, and
// answers {"error":"cancelled"}.
std::string verify(std::string_view job);

// The answer `verify` gives on the text of `job`, a job ({"request",
// "result"}) this application sealed and holds as a value: the check made on
// the value, not on its text written out and read again.
nlohmann::ordered_json sealed_job_check(const nlohmann::ordered_json& job);

// The largest "job" text `verify` checks at once: the text is read twice and
// hashed, and a sealed job of tens of megabytes takes seconds. Above it the
// check runs as a blocking task; within it, the text is also held to what
// any document argument may cost to read (`kReadingWorkAtOnce`), which a
// job's counts of many outcomes soon pass.
inline constexpr std::size_t kVerifyAtOnceBytes = 1'048'576;
Routing verify_route(std::string_view job);

}  // namespace kiv_zuverur_desktop
