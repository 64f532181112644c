// The integration plan of a pulse run: how many substeps each sample gets so
// that the truncated series stays within the tolerance, the bound that
// states it, and the work the integration will take.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "qasm/pulse/pulse_schedule.hpp"
#include "result.hpp"
#include "zuverur_pulse/model.hpp"

namespace kiv_zuverur::zuverur_pulse {

inline constexpr std::uint32_t kOrder = 12;
inline constexpr std::uint32_t kMostSubsteps = 4096;
inline constexpr std::uint64_t kMostMultiplyAdds = 400000000000;

struct Plan {
  std::vector<std::uint32_t> qubits;
  std::uint32_t levels = 2;
  std::size_t dim = 1;
  std::uint64_t samples = 0;
  double dt_ns = 0.5;
  double step_ns = 0.5;
  std::uint64_t steps = 0;
  double norm_max = 0.0;
  double truncation_bound = 0.0;
  double rounding_estimate = 0.0;
  double tolerance = 0.0;
  std::uint64_t multiply_adds = 0;
  std::uint32_t substeps = 1;
  std::uint32_t order = kOrder;
  bool operator==(const Plan&) const = default;
};

// Each distinct generator norm of a sample (per ns) with how many samples
// have it, ascending.
using NormTable = std::map<double, std::uint64_t>;

// The norm of every sample's generator, as the plan bounds it.
NormTable sample_norms(const Model& model, const qasm::pulse::Schedule& schedule);

// (truncation bound, rounding estimate) of the integration with n substeps.
std::pair<double, double> plan_model(const NormTable& norms, double dt_ns, std::uint64_t samples, std::size_t dim,
                                     std::uint32_t n);

// Why a plan cannot be made. `integration` marks the failures where the
// integration error cannot be stated within the tolerance; the others are
// runs that cannot be done.
struct Failure {
  std::string message;
  bool integration = false;
};

// The estimated multiply-adds of `steps` integration steps on the model, or
// the refusal of more than kMostMultiplyAdds (an estimate that overflows is
// shown as the largest 64-bit value).
Result<std::uint64_t, Failure> work(std::uint64_t steps, const Model& model);

// The plan for the model under the tolerance, with the substeps the options
// fix (none: the plan chooses them).
Result<Plan, Failure> plan(const Model& model, const qasm::pulse::Schedule& schedule, double tolerance,
                           std::optional<std::uint32_t> substeps);

}  // namespace kiv_zuverur::zuverur_pulse
