// Planning a provider job: what would be sent and what it would cost,
// worked out before anything is sent. The request is read and checked, the
// program is placed on the provider's own description of its device (or
// given the compiler's own layout when the description cannot be used),
// compiled to the device's native gates and checked bit-exactly, priced, and,
// under a contract, weighed by the route planner against the engine's own
// routes, whose reasoning is checked before anything leaves. Nothing is sent
// to the provider's queue and nothing is recorded.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "engine/planner/planner.hpp"
#include "engine/provider/provider.hpp"
#include "job.hpp"
#include "result.hpp"

namespace kiv_zuverur_qpu::job {

using Request = kiv_zuverur::engine::provider::Request;

// A planned provider job: what starting it needs, and the plan object the
// person is shown (and asked to confirm when the run is not free).
struct Plan {
  Request request;
  std::optional<QubitNames> qubit_names;
  Device device;
  Estimated estimate;
  NativeProgram compiled;
  Details details;
  std::string cost;  // "free", or "not free: " and the reason
  std::string description;
  Json json;       // the plan object
  Json placement;  // the placement block
  std::optional<Json> execution;
  std::optional<Json> planner;
  bool free = false;
  bool can_cancel = false;

  // This provider's route as the route planner weighs it.
  kiv_zuverur::engine::planner::Quote quote(std::string_view provider) const;
};

// The compiled block: the basis, the digest of the program's OpenQASM 3
// text and the text, its counts, its layouts, how it was checked, and the
// provider's qubit names when it gives them.
Json named_compiled(const NativeProgram& program, const std::optional<QubitNames>& names);

// The compiler's own layout, the fewest swaps, on the device's coupling map
// and basis, checked bit-exactly against the circuit; its placement block
// says why it was chosen.
struct Compiled {
  NativeProgram program;
  Json placement;
};
QpuResult<Compiled> compile_for(const Device& device, const Request& request, std::string reason);

// Plans `request` on the target through the wrapped provider, whose device
// was read when it was wrapped. Every error is the message form, free of the
// target's secrets.
kiv_zuverur::Result<Plan, JobError> plan_with(const Target& target, const QpuSampler& sampler, const Json& request);

}  // namespace kiv_zuverur_qpu::job
