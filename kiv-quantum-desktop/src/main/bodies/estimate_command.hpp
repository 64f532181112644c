// The background commands estimate and estimate_verify: a resource estimate
// with one resource receipt per frontier point and the job receipt over the
// whole answer, and the check of such an answer.
#pragma once

#include <string>
#include <string_view>

#include "json.hpp"
#include "main/frame/json_argument.hpp"

namespace kiv_zuverur::sig {
class SigningKey;
}

namespace kiv_zuverur_desktop {

// Answers the request text with {"request", "result"}: the evaluation's
// document with the headline's receipt under "estimate", "headline": true on
// its frontier entry and a receipt hung under the headline's on every other
// entry, stamped and sealed with `key`; or with {"error"}. Run as a
// background body, it ends between two rotations synthesised or two model
// runs once `cancel` reaches it, and answers {"error":"cancelled"}.
std::string estimate(std::string_view request, const kiv_zuverur::sig::SigningKey& key);

// Answers a saved estimate answer with {"valid", "signed", "receipts",
// "reproduced", "rerun_error", "key", "signer", "estimates"}, or with
// {"error"} when the body is not a sealed job or not an estimate. The form
// that takes the text answers as a call with that text does.
std::string estimate_verify(JsonDocument body);
std::string estimate_verify(std::string_view body);

// The "body" text of `estimate_verify`: "not JSON: {cause} [J001]" when it
// does not read; when a member of its request is written twice, the
// verification's answer, invalid with the estimate's refusal of it.
ArgumentReading<kiv_zuverur::json::Json> estimate_verify_body(std::string_view body);

}  // namespace kiv_zuverur_desktop
