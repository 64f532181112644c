// The mps method: the program on a matrix product state whose bonds stay
// within a limit, its work metered against one job's share, with counts,
// expectation values and amplitudes read from the chain.
#pragma once

#include <nlohmann/json.hpp>

#include <atomic>
#include <cstdint>

#include "result.hpp"

namespace kiv_zuverur::engine::catalog {
struct Request;
struct Plan;
}
namespace kiv_zuverur::zuverur_mpsim {
struct ChainReport;
}

namespace kiv_zuverur::engine::run {

// "cutoff": any number, clamped to 0 … 0.01; 1e-12 for anything else.
double mps_cutoff(const catalog::Request& form);

// The work the gates may spend of the job's price: the price less what its
// readings take at the least (every bond 1), 0 when they take it all.
std::uint64_t mps_run_budget(const catalog::Request& form, std::uint64_t priced);

// Writes "accuracy" ("exact" when nothing was truncated, else "heuristic"
// with the dropped weight and the fidelity estimate) and, for a truncated
// run whose estimate is below 0.9, the "warning".
void write_mps_accuracy(const zuverur_mpsim::ChainReport& report, std::uint64_t bond_limit,
                        nlohmann::ordered_json& document);

// The mps arm of the built-in dispatch: runs the gates within the run's
// budget of the plan's work (its price, or one job's share when it runs
// metered), then writes the accuracy, the counts members when shots are
// asked, "expectations" and "amplitudes". A run whose next step, or whose
// readings at the bonds it reached, could pass that work is refused with
// J011 and its figures, and `stop` ends it "cancelled"; nothing is then
// written.
Status mps(const catalog::Request& form, const catalog::Plan& plan, const std::atomic<bool>* stop,
           nlohmann::ordered_json& document);

}  // namespace kiv_zuverur::engine::run
