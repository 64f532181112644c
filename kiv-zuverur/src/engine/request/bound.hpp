// Bounds on a job result's size in canonical JSON, made before running.
#pragma once

#include <array>
#include <cstdint>

#include "engine/catalog/catalog.hpp"

namespace kiv_zuverur::engine::catalog {

class JobRequest;

// Bytes of a job's result in canonical JSON: the counts, the verdict, the
// notes, a fourth count (0 in every bound made here) and the rest of the
// document with a sixteenth's margin.
using ResultBound = std::array<std::uint64_t, 5>;

// The length of a value's canonical JSON text, without writing it.
std::uint64_t canonical_len(const Json& value);
// The bound on the result of a job planned as `plan`.
ResultBound result_bound(const Json& request, const Request& form, const Plan& plan);

ResultBound result_bound(const JobRequest& request, const Request& form, const Plan& plan);

}  // namespace kiv_zuverur::engine::catalog
