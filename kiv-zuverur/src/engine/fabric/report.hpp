// The records a statevector run report is made of, besides the CPU's (in
// fabric.hpp): an accelerator member's, with its block for gates on more
// than three qubits, and a state split over partitions.
#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>

#include "engine/fabric/members.hpp"

namespace kiv_zuverur::engine::fabric::imp {

// A member's record, from the certificate of its own kernel; with "wide"
// when the run has a launch on more than three qubits.
nlohmann::ordered_json ran_json(const Accelerator& member, bool wide);

// The record of a split run: one record per partition in partition order,
// the qubits selecting a partition and inside one, the kernel's counts,
// and a bit-exact parity.
nlohmann::ordered_json split_json(nlohmann::ordered_json partitions, std::uint32_t partition_qubits,
                                  std::uint32_t local_qubits, std::uint64_t segments, std::uint64_t exchanges);

}  // namespace kiv_zuverur::engine::fabric::imp
