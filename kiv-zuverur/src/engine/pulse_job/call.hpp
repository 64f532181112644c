// The pulse command's engine entry: "schedule" shows what a pulse program
// plays, "check" runs a host's sealed pulse job again and says whether its
// receipt, its program and its result hold. Both answers are stamped
// "kiv.zuverur.pulse/1".
#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <string_view>

#include "result.hpp"

namespace kiv_zuverur::engine::pulse {

inline constexpr std::string_view kPulseSchema = "kiv.zuverur.pulse/1";

// Answers the operation `name` on `document`. A check re-runs the job within
// `job_bytes`, the memory one job may take here; with `expected_signer` (a
// did:key) a job sealed by anyone else is refused.
Result<nlohmann::ordered_json> call(std::string_view name, const nlohmann::ordered_json& document,
                                    std::uint64_t job_bytes, std::optional<std::string_view> expected_signer = {});

}  // namespace kiv_zuverur::engine::pulse
