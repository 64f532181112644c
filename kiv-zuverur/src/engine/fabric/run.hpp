// A placed statevector run: the state made on the CPU, on a member a rule
// chose (the CPU taking over when it fails), on the first of the certified
// members that succeeds, or split over partitions; with its run report.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/fabric/fabric.hpp"
#include "engine/fabric/resolve.hpp"
#include "numeric/gates.hpp"
#include "result.hpp"

namespace kiv_zuverur::engine::fabric::imp {

// Runs the gates from |0…0⟩ where `placed` says. A member placement whose
// every member fails, and any failure of a split run, is refused J013.
Result<Run> run(const Ask& ask, const Placed& placed, std::uint32_t qubits, const std::vector<gates::Gate>& gates,
                std::uint64_t fusion);

// The runners of a split: the distinct members in order of first
// appearance, the CPU (null) counting as one however many partitions it
// takes; and for each partition the index of its runner.
struct SplitRunners {
  std::vector<const Accelerator*> runners;
  std::vector<std::size_t> owners;
};
SplitRunners split_runners(const Placed::Split& split);

}  // namespace kiv_zuverur::engine::fabric::imp
