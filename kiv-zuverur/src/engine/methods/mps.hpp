// The mps method: the program on a matrix product state whose bonds stay
// within a limit, its work metered against one job's share, with counts,
// expectation values and amplitudes read from the chain.
#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>

#include "result.hpp"

namespace kiv_zuverur::engine::catalog {
struct Request;
}
namespace kiv_zuverur::zuverur_mpsim {
struct ChainReport;
}

namespace kiv_zuverur::engine::run {

// "cutoff": any number, clamped to 0 … 0.01; 1e-12 for anything else.
double mps_cutoff(const catalog::Request& form);

// The work the gates may spend: what one job may take less the 2·n units
// each shot reserves, 0 when the shots reserve it all.
std::uint64_t mps_run_budget(std::uint32_t n, std::uint64_t shots);

// Writes "accuracy" ("exact" when nothing was truncated, else "heuristic"
// with the dropped weight and the fidelity estimate) and, for a truncated
// run whose estimate is below 0.9, the "warning".
void write_mps_accuracy(const zuverur_mpsim::ChainReport& report, std::uint64_t bond_limit,
                        nlohmann::ordered_json& document);

// The mps arm of the built-in dispatch: runs the gates within the run's
// budget, then writes the accuracy, the counts members when shots are asked,
// "expectations" and "amplitudes". A run or a sampling that would pass one
// job's work is refused with J011 and its figures; nothing is then written.
Status mps(const catalog::Request& form, nlohmann::ordered_json& document);

}  // namespace kiv_zuverur::engine::run
