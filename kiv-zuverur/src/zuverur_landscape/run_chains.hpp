// The pieces of a run's chains: how many chains one member call takes,
// each chain's start, which chains of a call are audited and the audit
// itself, and the energy that picks a seed's best chain.
//
// A run numbers its chains seed-major: chain t is start t mod starts of the
// seed at position t / starts.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <vector>

#include "zuverur_landscape/run.hpp"
#include "zuverur_landscape/run_audit.hpp"

namespace kiv_zuverur::zuverur_landscape::run {

// The chains one member call takes: 2^20 / cells capped at 4096 (1 above
// 2^20 cells), then no more than the member's declared `chains_per_call`,
// and at least 1.
std::uint64_t chains_per_call(std::size_t cells, const capacity::Capacity& declared);

// Start `start` of `seed`: its chain seed is mix(seed + (start + 1) G), and
// its cells come from a SplitMix64 stream begun at the chain seed's
// complement, each (r mod 3) - 1.
std::uint64_t chain_seed(std::uint64_t seed, std::uint64_t start);
Chain chain_start(std::uint64_t seed, std::uint64_t start, std::size_t cells);

// The chains [first, end) of a run audits: for each seed the call touches,
// one of its chains in the call picked by `draw` of that seed, and the
// call's last chain; ascending, each once.
std::vector<std::uint64_t> audited_chains(std::uint64_t first, std::uint64_t end, std::uint32_t starts,
                                          std::span<const std::uint64_t> seeds,
                                          const std::function<std::uint64_t(std::uint64_t seed)>& draw);

// One member call of a run, as the chain audit sees it.
struct ChainCall {
  std::uint64_t first = 0;  // the run's number of the call's first chain
  std::span<const Chain> chains;
  std::span<const settle::Outcome> outcomes;
};

// The audit of one member call: its audited chains' start numbers go to
// their seeds' lists (`audited`, one list per seed), each is checked and run
// again on the reference; a refused or differing chain demotes the member
// and gives the refusal that ends the run.
std::optional<program::Refusal> audit_call(const Job& job, const member::Certified& member, const ChainCall& call,
                                           std::span<const std::uint64_t> seeds, std::uint32_t starts,
                                           std::span<const double> schedule,
                                           std::vector<std::vector<std::uint32_t>>& audited,
                                           const AuditHost& host = AuditHost::machine());

// The energy a workload gives a state, which picks a seed's best chain:
// sum of (cost |s_i| - h_i s_i), less half (toward zero) of the sum of
// s_i times its row's couplings; wrapping 64-bit.
std::int64_t workload_energy(const settle::Workload& workload, std::span<const std::int8_t> state);

}  // namespace kiv_zuverur::zuverur_landscape::run
