/*
 * Sizes member calls, derives each chain's seed and start from the run's seed, picks the chains to
 * audit and audits them, and computes a state's energy. `audit_call` ties the parts together:
 * `audited_chains` selects by run-wide number, the selected outcomes are checked, and `differs`
 * then re-runs them by their position in the call. Seeds and energies use unsigned 64-bit
 * arithmetic, so overflow wraps in a defined way.
 */
#include "zuverur_landscape/run_chains.hpp"

#include <algorithm>
#include <string>

#include "splitmix.hpp"
#include "zuverur_landscape/run_draw.hpp"

namespace kiv_zuverur::zuverur_landscape::run {
namespace {

// One member call holds about this many cells of starting states, and at
// most this many chains.
constexpr std::uint64_t kCallCells = std::uint64_t{1} << 20;
constexpr std::uint64_t kMostCallChains = 4096;

// Signed overflow is undefined in C++, while the unsigned product wraps and keeps the same low 64
// bits.
std::uint64_t wrapping_mul(std::int64_t a, std::int64_t b) {
  return static_cast<std::uint64_t>(a) * static_cast<std::uint64_t>(b);
}

}  // namespace

std::uint64_t chains_per_call(std::size_t cells, const capacity::Capacity& declared) {
  std::uint64_t batch = cells > kCallCells ? 1 : std::min(kMostCallChains, kCallCells / std::max<std::size_t>(cells, 1));
  if (declared.chains_per_call) batch = std::min(batch, *declared.chains_per_call);
  // The floor comes last, so a declared limit of 0 still gives a call of one chain.
  return std::max<std::uint64_t>(batch, 1);
}

std::uint64_t chain_seed(std::uint64_t seed, std::uint64_t start) {
  return splitmix::mix(seed + (start + 1) * splitmix::kIncrement);
}

Chain chain_start(std::uint64_t seed, std::uint64_t start, std::size_t cells) {
  Chain chain{settle::State(cells, 0), chain_seed(seed, start)};
  // The cells draw from the complement, so their stream does not begin at the seed that is handed
  // to the kernel.
  splitmix::SplitMix64 stream(~chain.seed);
  for (std::int8_t& cell : chain.start) cell = static_cast<std::int8_t>(static_cast<int>(stream.next() % 3) - 1);
  return chain;
}

// `seeds` is indexed by the seed's position in the run, so it must reach `(end - 1) / starts`.
// Chains 1 to 4 with two starts per seed split into [1, 2), [2, 4) and [4, 5); a draw of 1 for
// each picks 1, 3 and 4.
std::vector<std::uint64_t> audited_chains(std::uint64_t first, std::uint64_t end, std::uint32_t starts,
                                          std::span<const std::uint64_t> seeds,
                                          const std::function<std::uint64_t(std::uint64_t seed)>& draw) {
  std::vector<std::uint64_t> out;
  if (end <= first || starts == 0) return out;
  for (std::uint64_t k = first / starts; k <= (end - 1) / starts; ++k) {
    const std::uint64_t lo = std::max(k * starts, first);
    const std::uint64_t hi = std::min((k + 1) * starts, end);
    out.push_back(lo + draw(seeds[k]) % (hi - lo));
  }
  // The last chain may also be the one drawn for its seed, so the duplicate is removed below.
  out.push_back(end - 1);
  std::sort(out.begin(), out.end());
  out.erase(std::unique(out.begin(), out.end()), out.end());
  return out;
}

std::optional<program::Refusal> audit_call(const Job& job, const member::Certified& member, const ChainCall& call,
                                           std::span<const std::uint64_t> seeds, std::uint32_t starts,
                                           std::span<const double> schedule,
                                           std::vector<std::vector<std::uint32_t>>& audited,
                                           const AuditHost& host) {
  const std::uint64_t end = call.first + call.chains.size();
  const auto chosen = audited_chains(call.first, end, starts, seeds,
                                     [&](std::uint64_t seed) { return audit_draw(job, seed, kChainSelector); });
  std::vector<std::size_t> positions;
  positions.reserve(chosen.size());
  for (const std::uint64_t t : chosen) {
    // Recorded before the check, so a refused chain is listed among the audited starts too.
    audited[t / starts].push_back(static_cast<std::uint32_t>(t % starts));
    // The call's spans begin at 0 while `t` counts over the whole run: in a call whose first chain
    // is 4096, chain 4100 is at position 4.
    const std::size_t position = t - call.first;
    positions.push_back(position);
    if (const auto refused = member::check_chain(call.outcomes[position], job.workload, schedule)) {
      return demote(member, member::kSampleKernel, "gave a chain the host's checks refuse (" + *refused + ")");
    }
  }
  if (const auto position = differs(job.workload, call.chains, schedule, call.outcomes, positions, host)) {
    return demote(member, member::kSampleKernel,
                  "gave chain " + std::to_string(*position + 1) + " of a call of " +
                      std::to_string(call.chains.size()) + " other bits than the reference's");
  }
  return std::nullopt;
}

std::int64_t workload_energy(const settle::Workload& workload, std::span<const std::int8_t> state) {
  std::uint64_t own = 0;
  std::uint64_t coupled = 0;
  for (std::size_t i = 0; i < workload.n; ++i) {
    const std::int8_t s = state[i];
    // A zero cell adds nothing to either sum, so its row need not be read.
    if (s == 0) continue;
    own += wrapping_mul(workload.cost, s < 0 ? -s : s) - wrapping_mul(workload.fields[i], s);
    std::uint64_t row = 0;
    for (std::size_t k = workload.row_starts[i]; k < workload.row_starts[i + 1]; ++k) {
      row += wrapping_mul(workload.values[k], state[workload.columns[k]]);
    }
    coupled += wrapping_mul(s, static_cast<std::int64_t>(row));
  }
  // The sum is made signed before halving, because a wrapped -2 halved as unsigned would become
  // 2^63 - 1. Signed division drops the fraction toward zero, so -3 gives -1.
  return static_cast<std::int64_t>(own - static_cast<std::uint64_t>(static_cast<std::int64_t>(coupled) / 2));
}

}  // namespace kiv_zuverur::zuverur_landscape::run
