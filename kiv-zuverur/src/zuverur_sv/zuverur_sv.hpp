// The dense floating-point state vector of at most 32 qubits.
//
// Layout: the real and the imaginary parts of the 2^n amplitudes live in two
// separate arrays; qubit q is bit n-1-q of an amplitude index (qubit 0 is the
// most significant bit). A dense gate lists its qubits with the first one as
// the most significant bit of its row-major matrix index.
//
// Reproducibility: every path of every kernel computes an amplitude with the
// same operations in the same order (the vector kernels do in each lane what
// the portable ones do per amplitude, never a fused multiply-add), and every
// sum over amplitudes goes through `chunked_sum`, whose chunking depends on
// the number of terms only. Results are therefore the same bits whatever the
// processor, the vector unit and the number of threads.
//
// Threads: the routines fan out on scoped threads inside one call (at most one
// per 2^18 amplitudes, none below 2^14); a thread on which `ONE_THREAD` is set
// runs all of them on itself, so that nothing started from it nests.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "numeric/gates.hpp"
#include "numeric/linalg.hpp"
#include "result.hpp"

namespace kiv_zuverur::zuverur_sv {

// Set by a worker that itself runs on a thread of its own (a trajectory
// worker): while true, every routine of this module runs on the calling
// thread alone. False on every thread when it starts.
extern thread_local bool ONE_THREAD;

// The processor count the routines of this module use on the calling thread:
// 1 with `ONE_THREAD` set, else the processors the process may run on.
std::size_t processor_count();

// For tests and benchmarks: while it lives, the calling thread reads
// `processors` as its available processor count (`ONE_THREAD` still wins).
class ProcessorOverride {
 public:
  explicit ProcessorOverride(std::size_t processors);
  ~ProcessorOverride();
  ProcessorOverride(const ProcessorOverride&) = delete;
  ProcessorOverride& operator=(const ProcessorOverride&) = delete;

 private:
  std::size_t previous_;
};

// The compiled forms of the kernels, narrowest first. Every form gives the
// same bits; the kernels run the widest one the processor has, chosen at run
// time.
enum class KernelForm : std::uint8_t { Portable, Avx2, Avx512 };

// Whether the processor (and its system) can run `form`.
bool kernel_form_available(KernelForm form);
// The form the kernels run now.
KernelForm kernel_form();

// For tests and benchmarks: while it lives, the kernels run `form`
// (process-wide); a form the processor lacks gives the widest one it has.
class ForcedKernels {
 public:
  explicit ForcedKernels(KernelForm form);
  ~ForcedKernels();
  ForcedKernels(const ForcedKernels&) = delete;
  ForcedKernels& operator=(const ForcedKernels&) = delete;

 private:
  int previous_;
};

// For tests: while it lives, the kernels take their portable form even where
// the processor has wider vectors (process-wide).
class PortableKernels {
 public:
  PortableKernels();
  ~PortableKernels();
  PortableKernels(const PortableKernels&) = delete;
  PortableKernels& operator=(const PortableKernels&) = delete;

 private:
  int previous_;
};

// Whether the kernels currently run a form wider than the portable one.
bool vector_kernels_active();

// The error of a state-vector operation. Its debug text ("TooLarge",
// "BadGate(4)") is the whole message callers give.
struct SvError {
  enum class Tag : std::uint8_t { TooLarge, BadGate };
  Tag tag = Tag::TooLarge;
  std::uint64_t index = 0;  // BadGate: the position of the failing step

  static SvError too_large() { return SvError{Tag::TooLarge, 0}; }
  static SvError bad_gate(std::uint64_t index) { return SvError{Tag::BadGate, index}; }
  std::string debug() const;
  // The error as the house error value, its message the debug text.
  Error to_error() const { return Error{debug()}; }
  bool operator==(const SvError&) const = default;
};

// A value or an `SvError`.
template <class T>
class [[nodiscard]] SvResult {
 public:
  SvResult(T value) : state_(std::in_place_index<0>, std::move(value)) {}
  SvResult(SvError error) : state_(std::in_place_index<1>, error) {}

  bool ok() const { return state_.index() == 0; }
  explicit operator bool() const { return ok(); }
  T& value() & {
    if (!ok()) internal_fault("value taken from a failed state-vector result");
    return std::get<0>(state_);
  }
  const T& value() const& { return const_cast<SvResult*>(this)->value(); }
  T&& value() && { return std::move(value()); }
  T& operator*() & { return value(); }
  T* operator->() { return &value(); }
  const T* operator->() const { return &value(); }
  SvError error() const {
    if (ok()) internal_fault("error taken from a successful state-vector result");
    return std::get<1>(state_);
  }

 private:
  std::variant<T, SvError> state_;
};
using SvStatus = SvResult<Unit>;

// One step of a list run by `StateVector::run_ops`.
struct SvOp {
  // A dense gate over its listed qubits.
  struct Dense {
    gates::Gate gate;
    bool operator==(const Dense&) const = default;
  };
  // The one-qubit `matrix` (m00, m01, m10, m11) applied to `target` wherever
  // every control reads 1.
  struct Controlled {
    std::vector<std::uint32_t> controls;
    std::uint32_t target = 0;
    std::array<linalg::C, 4> matrix{};
    bool operator==(const Controlled&) const = default;
  };
  std::variant<Dense, Controlled> step;
  bool operator==(const SvOp&) const = default;
};

// One array of 2^n doubles, allocated zero-filled (large ones straight from
// the kernel, so untouched pages are never written). A plain value: copying
// copies the doubles. Its length is fixed when it is made.
class Amplitudes {
 public:
  Amplitudes() = default;
  explicit Amplitudes(std::size_t count);  // zero-filled
  Amplitudes(const Amplitudes& other);
  Amplitudes(Amplitudes&& other) noexcept;
  Amplitudes& operator=(const Amplitudes& other);
  Amplitudes& operator=(Amplitudes&& other) noexcept;
  ~Amplitudes();

  std::size_t size() const { return size_; }
  double* data() { return data_; }
  const double* data() const { return data_; }
  double* begin() { return data_; }
  double* end() { return data_ + size_; }
  const double* begin() const { return data_; }
  const double* end() const { return data_ + size_; }
  double& operator[](std::size_t i) { return data_[i]; }
  const double& operator[](std::size_t i) const { return data_[i]; }
  std::span<double> span() { return {data_, size_}; }
  std::span<const double> span() const { return {data_, size_}; }
  // Bitwise equality of the doubles (NaNs with the same bits are equal).
  bool operator==(const Amplitudes& other) const;

 private:
  void release();
  double* data_ = nullptr;
  std::size_t size_ = 0;
  std::size_t mapped_bytes_ = 0;  // nonzero when the block was mapped
};

// The routine `par_slices` runs: (real parts of a slice, imaginary parts of
// the same indices, index of the slice's first amplitude in the whole arrays).
using SliceFn = std::function<void(std::span<double>, std::span<double>, std::uint64_t)>;

// Runs `f` over disjoint slices of `re` and `im` (equal lengths, a power of
// two), one slice per thread; every slice starts at a multiple of `align` and
// holds a multiple of it. Returns when every call of `f` has ended.
void par_slices(std::span<double> re, std::span<double> im, std::uint64_t align, const SliceFn& f);

// Applies one dense gate (k >= 1 qubits) to every group of amplitudes in a
// stretch of whole blocks. `offsets` has 2^k entries (where matrix pattern j
// lies relative to its group's base), `sorted` the gate's bit positions
// ascending, both taken relative to the start of the slices.
void kernel_block(std::span<double> re, std::span<double> im, std::span<const linalg::C> matrix,
                  std::span<const std::uint64_t> offsets, std::span<const std::uint32_t> sorted);

// Fusion of dense gates (see zuverur_sv.cpp for the rules).
std::vector<gates::Gate> fuse(const std::vector<gates::Gate>& gates, std::uint64_t width);
// The gate's matrix on the block of qubits `block` (which holds all its
// qubits), the identity on the other block qubits.
std::vector<linalg::C> embed(const gates::Gate& gate, std::span<const std::uint32_t> block);
// The product A·B of two n×n row-major complex matrices.
std::vector<linalg::C> matmul(std::span<const linalg::C> a, std::span<const linalg::C> b, std::size_t n);

namespace detail {
// The reduction behind `chunked_sum`: `chunk(begin, end)` gives the partial
// sum of the terms begin … end-1 added from +0.0 in index order.
double chunked_sum_ranges(std::uint64_t n, const std::function<double(std::uint64_t, std::uint64_t)>& chunk);

// How `run_scheduled` cuts a (fused) gate list for P processors; exposed so
// that the cutting can be tested on its own.
struct Stage {
  bool whole = false;                // one gate applied to the whole vector
  std::vector<std::size_t> gates;    // positions in the list, in order
  std::vector<std::uint32_t> high;   // tiled: the local bits at or above a, ascending
};
struct Schedule {
  std::uint32_t t = 0;    // tile bits
  std::uint32_t a = 0;    // bits inside every tile
  std::uint32_t cap = 0;  // further local bits of a tiled stage
  bool plain = false;     // too small to tile: gates one after another
  std::vector<Stage> stages;
};
Schedule schedule(std::uint32_t n, const std::vector<gates::Gate>& list, std::size_t processors);

// The tiles of a tiled stage with local bits 0 … a-1 and `high`.
struct TileGeometry {
  std::uint32_t lo = 0;              // bits 0 … lo-1 are local and contiguous
  std::vector<std::uint32_t> hi;     // the other local bits, ascending
  std::vector<std::uint32_t> outer;  // the bits that number the tiles
  std::uint64_t tile_amplitudes = 0;
  std::uint64_t tiles = 0;
};
TileGeometry geometry(std::uint32_t n, std::uint32_t a, const std::vector<std::uint32_t>& high);
}  // namespace detail

struct StateVector {
  Amplitudes re;
  Amplitudes im;
  std::uint32_t n_qubits = 0;

  // |0…0⟩ of n qubits; more than 32 is `TooLarge`.
  static SvResult<StateVector> zero(std::uint32_t n);

  // Whether a dense gate fits n qubits: at least one qubit, none twice, all
  // below n, 4^k matrix entries. Fails with BadGate(index).
  static SvStatus check(std::uint32_t n, const gates::Gate& gate, std::uint64_t index);
  SvStatus apply(const gates::Gate& gate);
  // Applies a gate that passed `check`.
  void apply_unchecked(const gates::Gate& gate);

  double norm2() const;
  // The weight of the basis states where qubit q reads 1 (0.0 when q >= n);
  // neither divided by the norm nor clamped.
  double probability_one(std::uint32_t q) const;
  // Projects qubit q on `outcome` and renormalises; returns the outcome's
  // probability before the projection. With a probability of 0 or less the
  // state is left as it was. q >= n is BadGate(0).
  SvResult<double> collapse(std::uint32_t q, bool outcome);
  // The real expectation of a Pauli product given as (qubit, letter) pairs:
  // 'X', 'Y', 'Z'; any other letter is the identity. Qubits must be below n
  // and distinct (not checked).
  double expectation(std::span<const std::pair<std::uint32_t, char>> pairs) const;
  // `shots` basis indices drawn from the state (entry s is shot s's).
  std::vector<std::uint64_t> sample(std::uint64_t shots, std::uint64_t seed) const;

  // Sum of term(0) … term(n-1) in a chunking fixed by n alone (n a power of
  // two, at least 1): the same double for every processor count.
  template <class Term>
  static double chunked_sum(std::uint64_t n, const Term& term) {
    return detail::chunked_sum_ranges(n, [&term](std::uint64_t begin, std::uint64_t end) {
      double sum = 0.0;
      for (std::uint64_t i = begin; i < end; ++i) sum = sum + term(i);
      return sum;
    });
  }

  // Controlled steps: valid when the target and the controls are all
  // different and below n.
  static SvStatus check_controlled(std::uint32_t n, const SvOp::Controlled& op, std::uint64_t index);
  static void controlled_unchecked(StateVector& state, const SvOp::Controlled& op);
  SvStatus apply_controlled(const SvOp::Controlled& op);

  // Applies dense gates fused up to `width` qubits and tiled over threads;
  // BadGate(i) names the first gate of the list that fails `check`, before
  // anything is applied.
  SvStatus run_scheduled(const std::vector<gates::Gate>& gates, std::uint64_t width);
  // Runs a list of steps: stretches of dense steps through `run_scheduled`,
  // controlled steps through their kernel. Every step is checked first.
  SvStatus run_ops(const std::vector<SvOp>& steps, std::uint64_t width);
};

}  // namespace kiv_zuverur::zuverur_sv
