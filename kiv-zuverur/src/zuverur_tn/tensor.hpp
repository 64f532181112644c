// Dense tensors of the tensor-network method, its error, and the one
// arithmetic on tensors: contracting two of them over the legs they share,
// as a permutation of each operand followed by a complex matrix product.
//
// A tensor's entries are row-major over its legs: the first leg is the most
// significant index. Every leg's dimension comes from a table indexed by leg
// number (the network's `dims`).
//
// Reproducibility: every output entry of a product is the sum, in increasing
// order of the inner index and starting from zero, of its products (exactly
// zero entries of the left operand skipped), each product rounded as written
// below and never fused. How rows are spread over threads does not change it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "numeric/linalg.hpp"
#include "result.hpp"

namespace kiv_zuverur::zuverur_tn {

using Leg = std::uint32_t;
// One dimension per leg number.
using Dims = std::vector<std::uint64_t>;

struct Tensor {
  std::vector<Leg> legs;          // each leg at most once
  std::vector<linalg::C> data;    // product of the legs' dimensions entries

  bool operator==(const Tensor&) const = default;
};

// The error of the tensor-network method; `text()` is the whole message the
// method reports ("BadGate(3)", "BadOutput", "PlanMismatch").
// `Cancelled` ("cancelled") ends a contraction whose stop flag was set.
struct TnError {
  enum class Tag : std::uint8_t { BadGate, BadOutput, PlanMismatch, Cancelled };
  Tag tag = Tag::BadOutput;
  std::size_t index = 0;  // BadGate: the position of the gate in its list

  static TnError bad_gate(std::size_t index) { return {Tag::BadGate, index}; }
  static TnError bad_output() { return {Tag::BadOutput, 0}; }
  static TnError plan_mismatch() { return {Tag::PlanMismatch, 0}; }
  static TnError cancelled() { return {Tag::Cancelled, 0}; }
  std::string text() const;
  Error to_error() const { return Error{text()}; }
  bool operator==(const TnError&) const = default;
};

template <class T>
using TnResult = Result<T, TnError>;

// Exactly zero: both parts are zero (−0 included); a NaN part is not zero.
constexpr bool is_zero(linalg::C z) { return z.re == 0.0 && z.im == 0.0; }

// Whether the leg list holds the leg.
bool holds(std::span<const Leg> legs, Leg leg);

// The number of entries a tensor over `legs` holds.
std::size_t entry_count(std::span<const Leg> legs, std::span<const std::uint64_t> dims);

// The tensor's entries rearranged into row-major order over `order`, which
// holds exactly the tensor's legs, each once.
std::vector<linalg::C> permute(const Tensor& t, std::span<const Leg> order, std::span<const std::uint64_t> dims);

// Adds A·B into a block of rows of C: A is m×k and B k×n, both row-major;
// `c_rows` holds consecutive rows of C starting at row `first_row`.
// Columns go in blocks of 256 and the inner index in blocks of 16.
void matmul_into(std::span<const linalg::C> a, std::span<const linalg::C> b, std::span<linalg::C> c_rows,
                 std::size_t k, std::size_t n, std::size_t first_row);

// The threads one product of m rows fans out to with `parallelism` processors:
// m / 4 (remainder dropped), at most `parallelism`. Below 2 it stays on the
// calling thread.
std::size_t row_threads(std::size_t m, std::size_t parallelism);

// Contracts a and b over the legs of a that b also holds and that are not
// open. The result's legs are a's other legs, then b's legs that a lacks; a
// leg open in both stays once, at its place in a, each of its values pairing
// the entries of a and b that carry it.
Tensor contract(const Tensor& a, const Tensor& b, std::span<const std::uint64_t> dims, std::span<const Leg> open);

// Keeps the entries of t whose index on `leg` is `value`, in their order, and
// drops the leg (a tensor without it is left as it is).
void fix_leg(Tensor& t, Leg leg, std::uint64_t value, std::span<const std::uint64_t> dims);

}  // namespace kiv_zuverur::zuverur_tn
