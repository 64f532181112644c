// The pulse method as the rest of the engine sees it: its description, its
// plan with the size of its result, and its run.
#pragma once

#include <nlohmann/json.hpp>

#include <array>
#include <cstdint>
#include <string>

#include "engine/catalog/catalog.hpp"
#include "engine/request/job_request.hpp"
#include "engine/pulse/opts.hpp"
#include "engine/pulse/prepare.hpp"
#include "result.hpp"

namespace kiv_zuverur::engine::pulse {

using Json = nlohmann::ordered_json;

// {"method", "accuracy", "circuits", "max_qubits", "answers", "options"}.
// The pulse method's identity digest covers it, so it never changes.
Json describe();

// A pulse plan with five byte counts of its result, in this order: the
// outcomes, 0, the notes (doubled), 0, and the rest of the document.
struct BoundedPlan {
  catalog::Plan plan;
  std::array<std::uint64_t, 5> sizes{};
};

// The pulse run's plan for a request within `memory_bytes`, or a refusal.
Result<catalog::Plan> plan(const Json& request, std::uint64_t memory_bytes);
// The plan of a prepared run: its memory estimate against `memory_bytes`
// (J005 past it), its work and the sentence that says why.
Result<catalog::Plan> plan_of(const Prepared& prepared, std::uint64_t memory_bytes);
// The same with the sizes of the result, or a refusal.
Result<BoundedPlan> plan_bound(const Json& request, std::uint64_t memory_bytes);
Result<BoundedPlan> plan_bound(const catalog::JobRequest& request, std::uint64_t memory_bytes);

// The `width` base-2 digits of `value`, most significant first.
std::string key(std::uint64_t value, std::uint32_t width);

}  // namespace kiv_zuverur::engine::pulse
