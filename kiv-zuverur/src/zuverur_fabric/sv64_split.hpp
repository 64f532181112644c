// A state vector split into a power of two of partitions, selected by the
// top index bits, each partition owned by one runner. Launches are batched
// while their bits are local; a launch that needs a partition bit first runs
// the batch, then swaps that bit with a free local one across the state.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <vector>

#include "result.hpp"
#include "zuverur_fabric/sv64.hpp"
#include "zuverur_sv/zuverur_sv.hpp"

namespace kiv_zuverur::zuverur_fabric::sv64 {

// Applies launches whose bits all lie below m to one partition (two arrays
// of 2^m doubles); success or a message. Called from several threads at once
// on different partitions.
using PartKernel =
    std::function<Status(std::span<double> re, std::span<double> im, std::span<const Launch> launches)>;

// The reference runner as a partition kernel: `replay`, which cannot fail.
PartKernel replay_kernel();

// The final state in the standard layout, with how many batches ran over the
// partitions (segments) and how many times a partition bit was swapped with
// a local bit (exchanges).
struct Split {
  zuverur_sv::StateVector state;
  std::uint64_t segments = 0;
  std::uint64_t exchanges = 0;
};

// Runs the launches from |0…0⟩ of n qubits split into owners.size()
// partitions, partition p run by kernels[owners[p]]. Partial work is
// discarded on any message. Starts one thread per runner only while two or
// more runners own partitions.
Result<Split> run_split(std::uint32_t n, const std::vector<Launch>& launches, const std::vector<std::size_t>& owners,
                        const std::vector<PartKernel>& kernels);

}  // namespace kiv_zuverur::zuverur_fabric::sv64
