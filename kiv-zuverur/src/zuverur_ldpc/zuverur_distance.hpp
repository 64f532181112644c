// The distance of a CSS code proved by exhaustive search, the certificate
// that records the proof, and the search decoder that finds a lightest error
// with a given syndrome by the same branching rule.
//
// A sector search takes two families A and B: its logicals commute with every
// support of A and lie outside the span of B. Sector "x" takes A = `checks`,
// B = `stabs`; sector "z" the other way round.
#pragma once

#include <nlohmann/json_fwd.hpp>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "zuverur_qec/zuverur_qec.hpp"

namespace kiv_zuverur::zuverur_distance {

using zuverur_qec::Family;
using zuverur_qec::Support;

// Rows in fully reduced echelon form; their count is the rank of everything
// inserted. Callers pack vectors themselves, toggling bit q per member.
struct Span {
  std::vector<zuverur_qec::Gf2Row> rows;
  // Adds the vector when it is independent of the rows: whether it was.
  bool insert(std::span<const std::uint64_t> vector);
};

// ceil(n/64) words (1 when n is 0) with bit q toggled once per id q, so a
// repeated id cancels. An id beyond the words stops the program.
std::vector<std::uint64_t> packed(std::size_t n, std::span<const std::size_t> ids);

// The translations by x and by y of a bivariate bicycle code of shift orders
// l and m: two permutations of the 2lm qubits, each giving every qubit's
// image; both keep each block in place.
std::vector<std::vector<std::size_t>> bb_translations(std::uint32_t l, std::uint32_t m);

// The orbits of the n qubits under the generators (each a permutation giving
// every qubit's image): each orbit ascending, orbits ordered by their
// smallest qubit. No generators gives one orbit per qubit.
std::vector<std::vector<std::size_t>> orbits(std::size_t n, const std::vector<std::vector<std::size_t>>& generators);

// One vector per free column of the span of B, each commuting with every
// support of B, kept when independent of the span of A and what was kept
// before; each as its ascending support. These are the operators whose
// overlaps tell a sector search that a support leaves the span of B.
std::vector<Support> logicals(const Family& a, const Family& b, std::size_t n);

// The result of one sector search.
struct Sector {
  // A logical of weight at most the bound was found.
  bool found = false;
  // The lightest weight found; meaningful when `found`.
  std::size_t weight = 0;
  // A logical of that weight, ascending; empty when none was found.
  std::vector<std::size_t> witness;
  // Every logical of the sector has at least this weight: `weight` when
  // found, bound + 1 otherwise; none when the sector has no logical at all.
  std::optional<std::size_t> no_logical_below;
  // Search nodes visited.
  std::uint64_t nodes = 0;
  // The caller's stop flag ended the search early: the fields above then
  // prove nothing.
  bool stopped = false;
};

// The lightest logical of the A-B sector up to weight `bound`, seeding once
// per start group (the orbits of a symmetry group, or one group per qubit).
// An empty start group or a qubit at or beyond n stops the program.
// `stop`, when given, is read before every node; once it is set the search
// unwinds at once and the result is marked `stopped`.
Sector sector(const Family& a, const Family& b, std::size_t n, std::size_t bound,
              const std::vector<std::vector<std::size_t>>& starts, const std::atomic<bool>* stop = nullptr);

// The canonical bytes of both families for hashing: tag and version, n, then
// `checks` and `stabs`, each as its count of supports and every support as
// its length and members; every integer little-endian.
std::vector<std::uint8_t> families_bytes(const zuverur_qec::CssCode& code);

// The proof of a code's distance, written as "kiv.zuverur.distance/1".
struct DistanceCertificate {
  Sector x;
  Sector z;
  // Both sectors found a logical within the bound.
  bool found = false;
  // The smaller of the two sectors' weights.
  std::size_t distance = 0;
  std::string code;
  // BLAKE3 of `families_bytes`, 64 lower-case hexadecimal digits.
  std::string families;
  std::size_t n = 0;
  std::size_t k = 0;
  // Symmetry generators used.
  std::size_t symmetries = 0;
  // Start groups searched.
  std::size_t orbits = 0;
  // The largest weight searched.
  std::size_t bound = 0;

  // A sector search was stopped: the certificate proves nothing.
  bool stopped() const { return x.stopped || z.stopped; }

  nlohmann::ordered_json to_json() const;
};

// Searches both sectors of the code up to `bound`, seeding once per orbit of
// the symmetry generators, and records the result. `stop` as for `sector`.
DistanceCertificate certify(const zuverur_qec::CssCode& code, const std::vector<std::vector<std::size_t>>& symmetries,
                            std::size_t bound, const std::atomic<bool>* stop = nullptr);

// A lightest error (ascending) whose syndrome under `checks` is `syndrome`
// (one byte per check, nonzero meaning violated, missing bytes 0, bytes past
// the checks ignored), of weight at most `max_weight`; none when there is no
// such error. Among equally light errors the first found is the answer.
std::optional<Support> lightest_with_syndrome(const Family& checks, std::size_t n,
                                              std::span<const std::uint8_t> syndrome, std::size_t max_weight);

}  // namespace kiv_zuverur::zuverur_distance
