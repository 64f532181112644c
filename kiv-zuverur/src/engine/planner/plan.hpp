// Which method runs a job and why: a named method, or "auto" trying each in
// rank order; the memory the request's intent checks need beside the run; a
// contract goes to the route planner, a run on a device target to its
// target; the result's bound with the plan.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "engine/catalog/catalog.hpp"
#include "engine/request/bound.hpp"
#include "engine/request/job_request.hpp"
#include "result.hpp"

namespace kiv_zuverur::engine::catalog {

// A plan with the bound on its result where the planning made one.
struct Planned {
  Plan plan;
  std::optional<ResultBound> bound;
};

// The case by which "auto" orders the methods for a job.
registry::AutoCase auto_case(const Request& form);

// One method's plan of a job, with the checks that hold for every method:
// its noise (J061), the plan's method (J064) and each channel (J061).
Result<Plan> plan_one(const registry::Method& method, const registry::Job& job);

// The memory a request's intent checks need beside the run.
Result<std::uint64_t> intent_need(const registry::Registry& registry, const Json& request, bool noise,
                                  std::uint32_t qubits, std::uint64_t job_bytes);

// The planning of a request already read into its form and channel uses:
// the named method, "auto" or the fabric's placement, then the fabric's
// admission, the intents' memory and the result bound.
Result<Planned> plan_form(const registry::Registry& registry, const Json& request, std::uint64_t job_bytes,
                          const Request& form, std::span<const Use> uses);

// The planning of a request without a contract within `job_bytes`.
Result<Planned> plan_plain_bounded(const registry::Registry& registry, const Json& request, std::uint64_t job_bytes);
// The planning of any request: through the route planner under a contract.
Result<Planned> plan_bounded_in(const registry::Registry& registry, const Json& request, std::uint64_t job_bytes);
// The plan of one job request within `job_bytes`, on the process-wide
// registry.
Result<Plan> plan(const Json& request, std::uint64_t job_bytes);

Result<std::uint64_t> intent_need(const registry::Registry& registry, const JobRequest& request, bool noise,
                                  std::uint32_t qubits, std::uint64_t job_bytes);
// The planning of a request whose form is read: the method, the fabric's
// admission, the intents' memory and the result bound.
Result<Planned> plan_form(const registry::Registry& registry, const JobRequest& request, std::uint64_t job_bytes,
                          const Request& form, std::span<const Use> uses);
// The planning of a request without a contract; the form it reads stays in
// `request` for the run.
Result<Planned> plan_plain_bounded(const registry::Registry& registry, const JobRequest& request,
                                   std::uint64_t job_bytes);
// The planning of any request, through the route planner under a contract.
Result<Planned> plan_bounded_in(const registry::Registry& registry, const JobRequest& request, std::uint64_t job_bytes);
// The plan of one job request on the process-wide registry.
Result<Plan> plan(const JobRequest& request, std::uint64_t job_bytes);

// The refusal the method a request names, or "auto", gives it by what the
// request asks alone (a program it cannot take by its kind, noise it does
// not model, a limit of its own; for "auto", every method it tries refusing
// so, in the words "auto" gives here), planned as if a job's memory had no
// bound, so that nothing that depends on the computer's memory is judged;
// success when it plans. Nothing is judged of a contract, a device target, a
// placement on the fabric's members, a method on a GPU, one registered from
// outside (nor "auto" beside one) or one that reads its own program, whose
// plans depend on the computer or on what it holds.
Status plan_by_kind(const registry::Registry& registry, const JobRequest& request);

}  // namespace kiv_zuverur::engine::catalog

namespace kiv_zuverur::engine::verdict {

using Json = nlohmann::ordered_json;

// The bytes that checking one intent takes beside the run of a program of
// `qubits` qubits within `job_bytes` (0 for a need above it, or a sampled
// run that does not plan); `noise` says whether the request form holds a
// noise model, so that the exact distribution comes from a density matrix.
// It does not fail.
Result<std::uint64_t> intent_memory_in(const registry::Registry& registry, const Json& request, bool noise,
                                       std::uint32_t qubits, std::uint64_t job_bytes, const Json& intent);
Result<std::uint64_t> intent_memory_in(const registry::Registry& registry, const catalog::JobRequest& request,
                                       bool noise, std::uint32_t qubits, std::uint64_t job_bytes, const Json& intent);

}  // namespace kiv_zuverur::engine::verdict
