// Where a statevector job's state goes: the request's ask turned into a
// placement on the CPU, on a member a measured rule chose, on the certified
// members, or split over partitions; and the sentence that says so.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "engine/fabric/fabric.hpp"
#include "engine/fabric/measured.hpp"
#include "engine/fabric/members.hpp"
#include "numeric/gates.hpp"
#include "result.hpp"

namespace kiv_zuverur::engine::fabric::imp {

// A placement points into a registry of the process (or of the test that
// made it) and never outlives it.
struct Placed {
  struct Cpu {};
  // Auto placed the state on `member` because `rule` says it is faster at
  // this size.
  struct ByRule {
    const Accelerator* member = nullptr;
    fabric_measured::Rule rule;
    std::uint32_t qubits = 0;
  };
  // Accelerator (every qualifying member) or one named member, tried in order.
  struct Members {
    std::vector<const Accelerator*> members;
  };
  // One runner per partition in partition order; null is the CPU.
  struct Split {
    std::uint32_t per = 0;  // qubits inside each partition
    std::vector<const Accelerator*> partitions;
  };
  std::variant<Cpu, ByRule, Members, Split> form;
};

// The program's dense gates, built only when automatic placement has a
// measured rule to check against the launch count.
using GatesOnDemand = std::function<Result<std::vector<gates::Gate>>()>;

// Whether a member can take a job of `qubits` whose gates act on `width`
// qubits at once: it holds the state, and it runs gates wider than three
// only when certified bit-exact for them.
bool qualifies(const Accelerator& member, std::uint32_t qubits, std::uint64_t width);

// The placement of a statevector job, or a J013 refusal saying what to give
// instead. The registry is touched only for names other than the CPU's and
// when automatic placement gets as far as discovery.
Result<Placed> resolve(const Site& site, const Ask& ask, std::uint32_t qubits, std::uint64_t width,
                       std::uint64_t fusion, const GatesOnDemand& gates);

// The sentence the plan's why and the run report carry; none for the CPU
// under auto. `asked` is whether the ask was anything but auto.
std::optional<std::string> said(const Placed& placed, bool asked);

}  // namespace kiv_zuverur::engine::fabric::imp
