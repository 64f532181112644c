// Code-capacity decoders of a CSS code: from the syndrome of X flips on the
// data qubits (one byte per support of `checks`, perfect measurements) to a
// correction, one byte per qubit, 1 where the qubit is flipped. Everything
// is integer arithmetic, so results are the same on every machine.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "zuverur_qec/zuverur_qec.hpp"

namespace kiv_zuverur::zuverur_qec {

// Cluster growth and peeling on the graph whose vertices are the checks and
// one boundary vertex and whose edges are the qubits. None when a qubit lies
// in more than two checks: such a code has no such graph, and a wrong
// correction would be worse than none. A check is violated when its byte is
// exactly 1; checks past the end of the syndrome are satisfied.
std::optional<std::vector<std::uint8_t>> union_find_correct(const CssCode& code, std::span<const std::uint8_t> syndrome);

// The Tanner graph of `checks`: edges numbered check by check, and within a
// check in the order of its support.
struct Tanner {
  std::vector<std::uint32_t> edge_qubit;
  // For each check, the half-open range of its edges.
  std::vector<std::pair<std::uint32_t, std::uint32_t>> check_edges;
  // For each qubit, its edges in increasing order.
  std::vector<std::vector<std::uint32_t>> qubit_edges;
  std::size_t n = 0;
  std::size_t edges = 0;

  // A support member at or beyond n stops the program.
  static Tanner of(const CssCode& code);
};

// Messages are in units of 1/4096 of a log-likelihood ratio; a positive one
// favours leaving the qubit alone. Variable-to-check messages stay within
// plus or minus this.
inline constexpr std::int64_t kMessageLimit = 262144;

struct BpLegResult {
  std::vector<std::uint8_t> correction;
  std::uint32_t iterations = 0;
  bool converged = false;
  std::uint64_t messages = 0;
};

// At most 64 iterations of integer min-sum belief propagation with memory
// strengths `memory` (one per qubit), continuing from the variable-to-check
// messages `to_checks` and the check-to-variable messages `to_qubits`, both
// one per edge, both left as the leg ends them. Only the checks below the
// syndrome's length take part; a syndrome bit is its byte's lowest bit.
BpLegResult bp_leg(const Tanner& graph, std::span<const std::uint8_t> syndrome, std::span<const std::int64_t> memory,
                   std::span<std::int64_t> to_checks, std::span<std::int64_t> to_qubits);

struct RelayBpResult {
  // Of the last leg run.
  std::vector<std::uint8_t> correction;
  std::uint32_t legs = 0;
  // Summed over the legs.
  std::uint32_t iterations = 0;
  // Of the last leg run.
  bool converged = false;
  // Summed over the legs.
  std::uint64_t messages = 0;
};

// A plain first leg, then up to 15 relay legs with seeded memory strengths,
// each continuing from the messages of the one before, until one converges.
// The first leg never depends on the seed.
RelayBpResult relay_bp_correct(const CssCode& code, std::span<const std::uint8_t> syndrome, std::uint64_t seed);

}  // namespace kiv_zuverur::zuverur_qec
