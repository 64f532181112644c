// The background command compile: a compile request answered with the
// compile result, sealed with the person's receipt.
#pragma once

#include <nlohmann/json_fwd.hpp>

#include <string>
#include <string_view>

namespace kiv_zuverur::sig {
class SigningKey;
}

namespace kiv_zuverur_desktop {

// Answers the request text with {"request", "result"}, the result carrying
// its "receipt" signed with `key` over the request and the result without
// it; or with the failure answer {"error"}. Blocks while the compile runs.
std::string compile(std::string_view request, const kiv_zuverur::sig::SigningKey& key);

// The answer of a sealed job: `result` rounded as the receipt binds its
// numbers and sealed with `key` over `request`, written as the compact text
// of {"request", "result"}.
std::string sealed_answer(const kiv_zuverur::sig::SigningKey& key, nlohmann::ordered_json request,
                          nlohmann::ordered_json result);

}  // namespace kiv_zuverur_desktop
