// The background command landscape: one energy-landscape operation ("run",
// "sweep", "compare" or "replay") on a landscape job, answered with the job as
// read and its result sealed with the person's receipt.
#pragma once

#include <string>
#include <string_view>

namespace kiv_zuverur::sig {
class SigningKey;
}

namespace kiv_zuverur_desktop {

// Answers with the compact text of {"request", "result"}, the result stamped
// "kiv.zuverur.landscape/1" and carrying its "receipt" signed with `key`; or
// with the failure answer {"error"}: a request that is not JSON (told before
// `op` is looked at), another operation, or the job's refusal as plain text.
// Blocks while the job runs; Cancel does not reach it.
std::string landscape(std::string_view op, std::string_view request, const kiv_zuverur::sig::SigningKey& key);

}  // namespace kiv_zuverur_desktop
