#include "zuverur_sv/zuverur_sv.hpp"

#include <sys/mman.h>

#include <algorithm>
#include <atomic>
#include <bit>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>
#include <type_traits>
#include <utility>

#include "processors.hpp"
#include "splitmix.hpp"

// The kernels pass small vectors between always-inlined helpers only; the
// note about the calling convention of wide vectors does not apply to them.
#pragma GCC diagnostic ignored "-Wpsabi"

namespace kiv_zuverur::zuverur_sv {

using linalg::C;

thread_local bool ONE_THREAD = false;

namespace {

// ---------------------------------------------------------------------------
// Processors and kernel form

constexpr std::uint64_t kThreadAmplitudes = std::uint64_t{1} << 18;  // per thread at most
constexpr std::uint64_t kSerialBelow = std::uint64_t{1} << 14;       // no thread below
constexpr std::uint64_t kMaxChunks = 64;

thread_local std::size_t processor_override = 0;
// The form a test or benchmark forces (a KernelForm value), or -1 for the
// widest form the processor has.
std::atomic<int> forced_form{-1};

KernelForm widest_form() {
  static const KernelForm widest = [] {
    // libgcc's detection also checks that the system saves the wide registers.
    if (__builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512dq") &&
        __builtin_cpu_supports("avx512bw") && __builtin_cpu_supports("avx512vl"))
      return KernelForm::Avx512;
    if (__builtin_cpu_supports("avx2")) return KernelForm::Avx2;
    return KernelForm::Portable;
  }();
  return widest;
}

KernelForm current_form() {
  const int forced = forced_form.load(std::memory_order_relaxed);
  const KernelForm widest = widest_form();
  if (forced < 0) return widest;
  // A form the processor lacks falls back to the widest one it has.
  return std::min(static_cast<KernelForm>(forced), widest);
}

// Starts `count` scoped threads running work(0) … work(count-1) and waits
// for all of them. The calling thread computes nothing itself.
void run_threads(std::size_t count, const std::function<void(std::size_t)>& work) {
  std::vector<std::thread> threads;
  threads.reserve(count);
  for (std::size_t i = 0; i < count; ++i) {
    try {
      threads.emplace_back(work, i);
    } catch (const std::system_error&) {
      internal_fault("a worker thread could not be started");
    }
  }
  for (auto& t : threads) t.join();
}

std::uint64_t ceil_div(std::uint64_t a, std::uint64_t b) { return a / b + (a % b != 0 ? 1 : 0); }

// Inserts a zero bit at each of the ascending positions: the bits below a
// position stay, the bits from it upwards move up one place.
inline std::uint64_t insert_zeros(std::uint64_t g, const std::uint32_t* positions, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) {
    const std::uint32_t p = positions[i];
    const std::uint64_t low = g & ((std::uint64_t{1} << p) - 1);
    g = ((g >> p) << (p + 1)) | low;
  }
  return g;
}

bool is_zero(const C& c) { return c.re == 0.0 && c.im == 0.0; }
bool is_one(double re, double im) { return re == 1.0 && im == 0.0; }

// Diagonal: every entry off the diagonal is zero in both parts (-0.0 counts
// as zero, NaN does not). Rows are scanned in order.
bool is_diagonal(std::span<const C> matrix, std::uint64_t dim) {
  for (std::uint64_t r = 0; r < dim; ++r)
    for (std::uint64_t c = 0; c < dim; ++c)
      if (r != c && !is_zero(matrix[r * dim + c])) return false;
  return true;
}

// ---------------------------------------------------------------------------
// Lanes. Every kernel is written once over a lane type: a double, or a GCC
// vector of 2, 4 or 8 doubles whose operations act lane by lane with exactly
// the rounding of the scalar ones. The kernels are inlined into two entry
// points each, one compiled for AVX2 and one for the baseline instruction
// set; both perform the same operations in the same order on every lane.

typedef double V2 __attribute__((vector_size(16)));
typedef double V4 __attribute__((vector_size(32)));
typedef double V8 __attribute__((vector_size(64)));
typedef long long M4 __attribute__((vector_size(32)));

#define KIV_SV_INLINE inline __attribute__((always_inline))

template <class V>
struct Lane;
template <>
struct Lane<double> {
  static constexpr std::size_t width = 1;
  static KIV_SV_INLINE double load(const double* p) { return *p; }
  static KIV_SV_INLINE void store(double* p, double v) { *p = v; }
  static KIV_SV_INLINE double splat(double s) { return s; }
};
template <class V, std::size_t W>
struct VectorLane {
  static constexpr std::size_t width = W;
  static KIV_SV_INLINE V load(const double* p) {
    V v;
    std::memcpy(&v, p, sizeof v);
    return v;
  }
  static KIV_SV_INLINE void store(double* p, V v) { std::memcpy(p, &v, sizeof v); }
};
template <>
struct Lane<V2> : VectorLane<V2, 2> {
  static KIV_SV_INLINE V2 splat(double s) { return V2{s, s}; }
};
template <>
struct Lane<V4> : VectorLane<V4, 4> {
  static KIV_SV_INLINE V4 splat(double s) { return V4{s, s, s, s}; }
};
template <>
struct Lane<V8> : VectorLane<V8, 8> {
  static KIV_SV_INLINE V8 splat(double s) { return V8{s, s, s, s, s, s, s, s}; }
};

// The one formula of a dense gate: for each row r, starting from +0.0, add
// M[r][c]·x[c] for c = 0, 1, … in order, the product of m and x being
// (m.re·x.re − m.im·x.im, m.im·x.re + m.re·x.im). entry(r, c) gives M[r][c]
// as two lane vectors. D is the dimension when it is known at compile time
// (loops unrolled), 0 when it is given at run time.
template <std::size_t D, class V, class Entry>
KIV_SV_INLINE void rows_of(std::size_t dim, const Entry& entry, const V* xr, const V* xi, V* yr, V* yi) {
  using L = Lane<V>;
  if constexpr (D >= 4) {
    // Four rows at a time, so that every column loaded serves four rows;
    // each row still adds its columns one after another from +0.0.
    for (std::size_t r = 0; r < D; r += 4) {
      V ar[4], ai[4];
#pragma GCC unroll 4
      for (std::size_t q = 0; q < 4; ++q) {
        ar[q] = L::splat(0.0);
        ai[q] = L::splat(0.0);
      }
#pragma GCC unroll 32
      for (std::size_t c = 0; c < D; ++c) {
        const V x = xr[c], y = xi[c];
#pragma GCC unroll 4
        for (std::size_t q = 0; q < 4; ++q) {
          const auto [mr, mi] = entry(r + q, c);
          ar[q] = ar[q] + (mr * x - mi * y);
          ai[q] = ai[q] + (mi * x + mr * y);
        }
      }
#pragma GCC unroll 4
      for (std::size_t q = 0; q < 4; ++q) {
        yr[r + q] = ar[q];
        yi[r + q] = ai[q];
      }
    }
    return;
  }
  for (std::size_t r = 0; r < dim; ++r) {
    V ar = L::splat(0.0);
    V ai = L::splat(0.0);
#pragma GCC unroll 32
    for (std::size_t c = 0; c < dim; ++c) {
      const auto [mr, mi] = entry(r, c);
      ar = ar + (mr * xr[c] - mi * xi[c]);
      ai = ai + (mi * xr[c] + mr * xi[c]);
    }
    yr[r] = ar;
    yi[r] = ai;
  }
}

// The rows with the matrix as planes of doubles, each entry spread over the
// lanes as it is used.
template <std::size_t D, class V>
KIV_SV_INLINE void dense_rows(std::size_t dim_runtime, const double* mre, const double* mim, const V* xr,
                              const V* xi, V* yr, V* yi) {
  const std::size_t dim = D != 0 ? D : dim_runtime;
  rows_of<D, V>(
      dim,
      [&](std::size_t r, std::size_t c) __attribute__((always_inline)) {
        return std::pair<V, V>{Lane<V>::splat(mre[r * dim + c]), Lane<V>::splat(mim[r * dim + c])};
      },
      xr, xi, yr, yi);
}

// The rows with each entry already spread over the lanes of a vector
// (sre[r·D + c] holds M[r][c].re in every lane): the same products and sums,
// the entries read as whole vectors.
template <std::size_t D, class V>
KIV_SV_INLINE void dense_rows_spread(const V* sre, const V* sim, const V* xr, const V* xi, V* yr, V* yi) {
  rows_of<D, V>(
      D, [&](std::size_t r, std::size_t c) __attribute__((always_inline)) { return std::pair<V, V>{sre[r * D + c], sim[r * D + c]}; },
      xr, xi, yr, yi);
}

// The first `count` matrix entries, each spread over the lanes of a vector.
template <class V>
KIV_SV_INLINE void spread_entries(const double* mre, const double* mim, std::size_t count, V* sre, V* sim) {
  for (std::size_t e = 0; e < count; ++e) {
    sre[e] = Lane<V>::splat(mre[e]);
    sim[e] = Lane<V>::splat(mim[e]);
  }
}

// A one-qubit gate's four entries spread over the lanes of V.
template <class V>
struct Spread2 {
  V re[4], im[4];
};
template <class V>
KIV_SV_INLINE Spread2<V> spread2(const double* mre, const double* mim) {
  Spread2<V> s;
  spread_entries<V>(mre, mim, 4, s.re, s.im);
  return s;
}

// A one-qubit gate on `count` pairs (r0[i], r1[i]) of contiguous runs, its
// entries spread once by the caller (spreading them as they are used costs
// more than the arithmetic, measured).
template <class V>
KIV_SV_INLINE void pairs_spread(double* r0, double* i0, double* r1, double* i1, std::uint64_t count,
                                const Spread2<V>& m, const double* mre, const double* mim) {
  using L = Lane<V>;
  constexpr std::size_t w = L::width;
  std::uint64_t i = 0;
  for (; i + w <= count; i += w) {
    V xr[2] = {L::load(r0 + i), L::load(r1 + i)};
    V xi[2] = {L::load(i0 + i), L::load(i1 + i)};
    V yr[2], yi[2];
    dense_rows_spread<2, V>(m.re, m.im, xr, xi, yr, yi);
    L::store(r0 + i, yr[0]);
    L::store(r1 + i, yr[1]);
    L::store(i0 + i, yi[0]);
    L::store(i1 + i, yi[1]);
  }
  for (; i < count; ++i) {
    double xr[2] = {r0[i], r1[i]};
    double xi[2] = {i0[i], i1[i]};
    double yr[2], yi[2];
    dense_rows<2, double>(2, mre, mim, xr, xi, yr, yi);
    r0[i] = yr[0];
    r1[i] = yr[1];
    i0[i] = yi[0];
    i1[i] = yi[1];
  }
}
template <class V>
KIV_SV_INLINE void pairs_impl(double* r0, double* i0, double* r1, double* i1, std::uint64_t count, const double* mre,
                              const double* mim) {
  pairs_spread<V>(r0, i0, r1, i1, count, spread2<V>(mre, mim), mre, mim);
}

// A one-qubit gate of stride 1 or 2 over [0, len) (len a multiple of twice
// the stride): eight doubles are loaded and split into partners by shuffles.
KIV_SV_INLINE void one_split(V4 a, V4 b, std::uint64_t stride, V4& lo, V4& hi) {
  if (stride == 1) {
    lo = __builtin_shuffle(a, b, M4{0, 2, 4, 6});
    hi = __builtin_shuffle(a, b, M4{1, 3, 5, 7});
  } else {
    lo = __builtin_shuffle(a, b, M4{0, 1, 4, 5});
    hi = __builtin_shuffle(a, b, M4{2, 3, 6, 7});
  }
}
KIV_SV_INLINE void one_join(V4 lo, V4 hi, std::uint64_t stride, V4& a, V4& b) {
  if (stride == 1) {
    a = __builtin_shuffle(lo, hi, M4{0, 4, 1, 5});
    b = __builtin_shuffle(lo, hi, M4{2, 6, 3, 7});
  } else {
    a = __builtin_shuffle(lo, hi, M4{0, 1, 4, 5});
    b = __builtin_shuffle(lo, hi, M4{2, 3, 6, 7});
  }
}

template <class Wide>
KIV_SV_INLINE void k1_block_impl(double* re, double* im, std::uint64_t len, std::uint64_t stride, const double* mre,
                                 const double* mim) {
  if (stride >= Lane<Wide>::width) {
    const Spread2<Wide> m = spread2<Wide>(mre, mim);
    for (std::uint64_t s = 0; s < len; s += 2 * stride)
      pairs_spread<Wide>(re + s, im + s, re + s + stride, im + s + stride, stride, m, mre, mim);
    return;
  }
  if (stride >= 4) {
    const Spread2<V4> m = spread2<V4>(mre, mim);
    for (std::uint64_t s = 0; s < len; s += 2 * stride)
      pairs_spread<V4>(re + s, im + s, re + s + stride, im + s + stride, stride, m, mre, mim);
    return;
  }
  using L = Lane<V4>;
  const Spread2<V4> m = spread2<V4>(mre, mim);
  std::uint64_t i = 0;
  for (; i + 8 <= len; i += 8) {
    V4 xr[2], xi[2], yr[2], yi[2];
    one_split(L::load(re + i), L::load(re + i + 4), stride, xr[0], xr[1]);
    one_split(L::load(im + i), L::load(im + i + 4), stride, xi[0], xi[1]);
    dense_rows_spread<2, V4>(m.re, m.im, xr, xi, yr, yi);
    V4 a, b;
    one_join(yr[0], yr[1], stride, a, b);
    L::store(re + i, a);
    L::store(re + i + 4, b);
    one_join(yi[0], yi[1], stride, a, b);
    L::store(im + i, a);
    L::store(im + i + 4, b);
  }
  for (; i < len; i += 2 * stride)
    pairs_impl<double>(re + i, im + i, re + i + stride, im + i + stride, stride, mre, mim);
}

// The gate on groups g_begin … g_end-1: pattern j of group g lies at
// pr[j][base(g)] and pi[j][base(g)], base(g) being g with zero bits inserted
// at the ascending `positions`. Groups go B at a time (B lanes of V); B
// groups have consecutive bases when the first of them is a multiple of B and
// the lowest position is at least log2(B), and are then loaded as vectors.
template <std::size_t D, class V>
KIV_SV_INLINE void groups_impl(double* const* pr, double* const* pi, const std::uint32_t* positions,
                               std::size_t npos, std::uint64_t g_begin, std::uint64_t g_end, const double* mre,
                               const double* mim, std::size_t dim_runtime) {
  using L = Lane<V>;
  constexpr std::size_t B = L::width;
  const std::size_t dim = D != 0 ? D : dim_runtime;
  const bool consecutive = npos == 0 || positions[0] >= static_cast<std::uint32_t>(std::countr_zero(B));
  // Small gates keep their lanes on the stack, wider ones on the heap.
  constexpr std::size_t stack_dim = D != 0 ? D : 1;
  V sxr[stack_dim], sxi[stack_dim], syr[stack_dim], syi[stack_dim];
  // One aligned block of four lane arrays for wide gates (vector loads of
  // these lanes assume the alignment of V).
  std::unique_ptr<void, decltype(&std::free)> heap(nullptr, &std::free);
  V *xr = sxr, *xi = sxi, *yr = syr, *yi = syi;
  if constexpr (D == 0) {
    heap.reset(std::aligned_alloc(64, 4 * dim * sizeof(V)));
    if (!heap) internal_fault("scratch for a wide gate could not be allocated");
    xr = static_cast<V*>(heap.get());
    xi = xr + dim;
    yr = xi + dim;
    yi = yr + dim;
  }
  // Gates of 2 to 4 qubits read their entries spread over the lanes (at
  // most 32 KiB here): loading a whole vector per entry keeps the
  // multiplications fed better than spreading each entry as it is used
  // (measured). A call with few groups keeps the plain rows, which spare the
  // copy.
  constexpr bool spread_sizes = D >= 4 && D <= 16 && B > 1;
  constexpr std::size_t spread_count = spread_sizes ? D * D : 1;
  alignas(64) V sre[spread_count], sim[spread_count];
  const bool spread = spread_sizes && consecutive && g_end - g_begin >= 8 * dim;
  if (spread) spread_entries<V>(mre, mim, spread_count, sre, sim);
  std::uint64_t g = g_begin;
  // Groups before the first multiple of B and after the last full batch go
  // one at a time.
  std::vector<double> single;
  auto one = [&](std::uint64_t group) {
    single.resize(4 * dim);
    double* a = single.data();
    const std::uint64_t base = insert_zeros(group, positions, npos);
    for (std::size_t j = 0; j < dim; ++j) {
      a[j] = pr[j][base];
      a[dim + j] = pi[j][base];
    }
    dense_rows<0, double>(dim, mre, mim, a, a + dim, a + 2 * dim, a + 3 * dim);
    for (std::size_t j = 0; j < dim; ++j) {
      pr[j][base] = a[2 * dim + j];
      pi[j][base] = a[3 * dim + j];
    }
  };
  for (; g < g_end && (g % B) != 0; ++g) one(g);
  // Groups whose counter differs only below the lowest position have
  // consecutive bases: one run, its first base computed once.
  const std::uint64_t run_groups = npos == 0 ? 0 : std::uint64_t{1} << positions[0];
  std::uint64_t run_left = 0, run_base = 0;
  for (; g + B <= g_end; g += B) {
    if (consecutive) {
      if (run_left == 0) {
        run_base = insert_zeros(g, positions, npos);
        run_left = npos == 0 ? g_end - g : std::min(g_end - g, run_groups - (g & (run_groups - 1)));
      }
      const std::uint64_t base = run_base;
      run_base += B;
      run_left = run_left >= B ? run_left - B : 0;
#pragma GCC unroll 32
      for (std::size_t j = 0; j < dim; ++j) {
        xr[j] = L::load(pr[j] + base);
        xi[j] = L::load(pi[j] + base);
      }
      if constexpr (spread_sizes) {
        if (spread)
          dense_rows_spread<D, V>(sre, sim, xr, xi, yr, yi);
        else
          dense_rows<D, V>(dim, mre, mim, xr, xi, yr, yi);
      } else {
        dense_rows<D, V>(dim, mre, mim, xr, xi, yr, yi);
      }
#pragma GCC unroll 32
      for (std::size_t j = 0; j < dim; ++j) {
        L::store(pr[j] + base, yr[j]);
        L::store(pi[j] + base, yi[j]);
      }
    } else {
      std::uint64_t bases[B];
      for (std::size_t l = 0; l < B; ++l) bases[l] = insert_zeros(g + l, positions, npos);
      for (std::size_t j = 0; j < dim; ++j)
        for (std::size_t l = 0; l < B; ++l) {
          if constexpr (B == 1) {
            xr[j] = pr[j][bases[l]];
            xi[j] = pi[j][bases[l]];
          } else {
            xr[j][l] = pr[j][bases[l]];
            xi[j][l] = pi[j][bases[l]];
          }
        }
      dense_rows<D, V>(dim, mre, mim, xr, xi, yr, yi);
      for (std::size_t j = 0; j < dim; ++j)
        for (std::size_t l = 0; l < B; ++l) {
          if constexpr (B == 1) {
            pr[j][bases[l]] = yr[j];
            pi[j][bases[l]] = yi[j];
          } else {
            pr[j][bases[l]] = yr[j][l];
            pi[j][bases[l]] = yi[j][l];
          }
        }
    }
  }
  for (; g < g_end; ++g) one(g);
}

// The gate on groups g_begin … g_end-1 one group at a time, the rows of the
// matrix in the lanes: lane l of the accumulators of row block b is row
// b·W + l, and each column c adds M[r][c]·x[c] to it, x[c] the same in every
// lane. Each row thus adds its columns in order from +0.0 with the very
// products of `dense_rows`; only the grouping into vectors differs. Serves
// gates whose lowest position is too low for vectors of consecutive groups.
template <std::size_t D, class V>
KIV_SV_INLINE void rows_impl(double* const* pr, double* const* pi, const std::uint32_t* positions, std::size_t npos,
                             std::uint64_t g_begin, std::uint64_t g_end, const double* mre, const double* mim) {
  using L = Lane<V>;
  constexpr std::size_t W = L::width;
  constexpr std::size_t R = D / W;
  static_assert(R * W == D, "rows fill whole vectors");
  // The matrix by columns: column c's entries for rows 0 … D-1 follow one
  // another.
  alignas(64) double cre[D * D], cim[D * D];
  for (std::size_t r = 0; r < D; ++r)
    for (std::size_t c = 0; c < D; ++c) {
      cre[c * D + r] = mre[r * D + c];
      cim[c * D + r] = mim[r * D + c];
    }
  std::uint64_t gate_bits = 0;
  for (std::size_t i = 0; i < npos; ++i) gate_bits |= std::uint64_t{1} << positions[i];
  alignas(64) double xr[D], xi[D], yr[D], yi[D];
  std::uint64_t base = insert_zeros(g_begin, positions, npos);
  for (std::uint64_t g = g_begin; g < g_end; ++g) {
    for (std::size_t j = 0; j < D; ++j) {
      xr[j] = pr[j][base];
      xi[j] = pi[j][base];
    }
    V ar[R], ai[R];
#pragma GCC unroll 4
    for (std::size_t b = 0; b < R; ++b) {
      ar[b] = L::splat(0.0);
      ai[b] = L::splat(0.0);
    }
#pragma GCC unroll 32
    for (std::size_t c = 0; c < D; ++c) {
      const V x = L::splat(xr[c]), y = L::splat(xi[c]);
#pragma GCC unroll 4
      for (std::size_t b = 0; b < R; ++b) {
        const V mr = L::load(cre + c * D + b * W);
        const V mi = L::load(cim + c * D + b * W);
        ar[b] = ar[b] + (mr * x - mi * y);
        ai[b] = ai[b] + (mi * x + mr * y);
      }
    }
#pragma GCC unroll 4
    for (std::size_t b = 0; b < R; ++b) {
      L::store(yr + b * W, ar[b]);
      L::store(yi + b * W, ai[b]);
    }
    for (std::size_t j = 0; j < D; ++j) {
      pr[j][base] = yr[j];
      pi[j][base] = yi[j];
    }
    // The next base: one added to the bits outside the gate.
    base = ((base | gate_bits) + 1) & ~gate_bits;
  }
}

// A two-qubit gate whose lower position lies inside a vector of eight lanes
// (p0 < 3, positions ascending, pr[j] = pr[0] + the offset of pattern j), on
// groups g_begin … g_end-1, eight at a time: the vectors that hold them are
// loaded whole, each pattern's amplitudes moved into the lanes of one vector
// (lane l for group g + l), the rows computed as for groups in consecutive
// lanes, and the results moved back. Only moves are added, so every
// amplitude gets the products and sums of `dense_rows`.
KIV_SV_INLINE void low_lanes_4(double* const* pr, double* const* pi, const std::uint32_t* positions,
                               std::uint64_t g_begin, std::uint64_t g_end, const double* mre, const double* mim) {
  using L = Lane<V8>;
  typedef long long M8 __attribute__((vector_size(64)));
  const std::uint32_t p0 = positions[0], p1 = positions[1];
  const bool both_low = p1 < 3;
  const std::uint64_t Q = both_low ? 4 : 2;  // vectors holding one batch's groups
  const std::uint64_t G = 8 / Q;             // groups per vector
  const std::uint64_t low_gate = (std::uint64_t{1} << p0) | (both_low ? std::uint64_t{1} << p1 : 0);
  // Group s (0 … G-1) of a vector lies at elem[s]: the bits of s at the
  // lane bits that are not gate bits, ascending.
  std::uint64_t elem[4] = {0, 0, 0, 0};
  for (std::uint64_t s = 0; s < G; ++s) {
    std::uint64_t k = 0;
    for (std::uint32_t b = 0; b < 3; ++b)
      if (!((low_gate >> b) & 1)) elem[s] |= ((s >> k++) & 1) << b;
  }
  // Each pattern: its high part (0 or 1: whether it has bit p1 outside the
  // lanes) and its place among the patterns of that part, by its lane bits.
  std::size_t pattern_of[2][4] = {};
  M8 in_idx[4];
  for (std::size_t j = 0; j < 4; ++j) {
    const auto offset = static_cast<std::uint64_t>(pr[j] - pr[0]);
    const std::uint64_t b0 = (offset >> p0) & 1, b1 = (offset >> p1) & 1;
    if (both_low)
      pattern_of[0][b0 | (b1 << 1)] = j;
    else
      pattern_of[b1][b0] = j;
    for (std::uint64_t l = 0; l < 8; ++l) {
      const std::uint64_t i = l / G, s = l % G;
      in_idx[j][l] = static_cast<long long>(((i & 1) << 3) | elem[s] | (offset & low_gate));
    }
  }
  // Element e of loaded vector i comes back from pattern place pidx(e) of
  // its part, lane i·G + s(e); two places share each shuffle, and `pick`
  // joins the pairs when there are four.
  M8 out_idx[4];
  M8 pick;
  for (std::uint64_t e = 0; e < 8; ++e) {
    std::uint64_t pidx = (e >> p0) & 1, s = 0, k = 0;
    if (both_low) pidx |= ((e >> p1) & 1) << 1;
    for (std::uint32_t b = 0; b < 3; ++b)
      if (!((low_gate >> b) & 1)) s |= ((e >> b) & 1) << k++;
    for (std::uint64_t i = 0; i < Q; ++i) out_idx[i][e] = static_cast<long long>(((pidx & 1) << 3) | (i * G + s));
    pick[e] = static_cast<long long>(((pidx >> 1) << 3) | e);
  }
  const M8 halves = {0, 1, 2, 3, 12, 13, 14, 15};
  std::uint64_t part_step[4];
  for (std::size_t j = 0; j < 4; ++j)
    part_step[j] = both_low ? 0 : static_cast<std::uint64_t>(pr[j] - pr[0]) & (std::uint64_t{1} << p1);
  const std::uint64_t high_step = both_low ? 0 : std::uint64_t{1} << p1;
  const std::uint32_t vector_gap = both_low ? 64 : p1 - 3;  // the high gate bit among vector numbers
  alignas(64) V8 sre[16], sim[16];
  spread_entries<V8>(mre, mim, 16, sre, sim);
  double* const re = pr[0];
  double* const im = pi[0];
  std::uint64_t g = g_begin;
  const std::uint64_t head = std::min(g_end, (g_begin + 7) & ~std::uint64_t{7});
  if (g < head) groups_impl<4, double>(pr, pi, positions, 2, g, head, mre, mim, 4);
  g = head;
  for (; g + 8 <= g_end; g += 8) {
    std::uint64_t at[4];
    for (std::uint64_t i = 0; i < Q; ++i) {
      const std::uint64_t v = g / G + i;
      const std::uint64_t vb =
          vector_gap == 64 ? v : ((v >> vector_gap) << (vector_gap + 1)) | (v & ((std::uint64_t{1} << vector_gap) - 1));
      at[i] = vb * 8;
    }
    V8 xr[4], xi[4];
#pragma GCC unroll 4
    for (std::size_t j = 0; j < 4; ++j) {
      const double* r = re + part_step[j];
      const double* m = im + part_step[j];
      if (both_low) {
        xr[j] = __builtin_shuffle(__builtin_shuffle(L::load(r + at[0]), L::load(r + at[1]), in_idx[j]),
                                  __builtin_shuffle(L::load(r + at[2]), L::load(r + at[3]), in_idx[j]), halves);
        xi[j] = __builtin_shuffle(__builtin_shuffle(L::load(m + at[0]), L::load(m + at[1]), in_idx[j]),
                                  __builtin_shuffle(L::load(m + at[2]), L::load(m + at[3]), in_idx[j]), halves);
      } else {
        xr[j] = __builtin_shuffle(L::load(r + at[0]), L::load(r + at[1]), in_idx[j]);
        xi[j] = __builtin_shuffle(L::load(m + at[0]), L::load(m + at[1]), in_idx[j]);
      }
    }
    alignas(64) V8 yr[4], yi[4];
    dense_rows_spread<4, V8>(sre, sim, xr, xi, yr, yi);
    const std::size_t parts = both_low ? 1 : 2;
    for (std::size_t h = 0; h < parts; ++h) {
      const std::size_t* place = pattern_of[h];
      for (std::uint64_t i = 0; i < Q; ++i) {
        V8 outr, outi;
        if (both_low) {
          outr = __builtin_shuffle(__builtin_shuffle(yr[place[0]], yr[place[1]], out_idx[i]),
                                   __builtin_shuffle(yr[place[2]], yr[place[3]], out_idx[i]), pick);
          outi = __builtin_shuffle(__builtin_shuffle(yi[place[0]], yi[place[1]], out_idx[i]),
                                   __builtin_shuffle(yi[place[2]], yi[place[3]], out_idx[i]), pick);
        } else {
          outr = __builtin_shuffle(yr[place[0]], yr[place[1]], out_idx[i]);
          outi = __builtin_shuffle(yi[place[0]], yi[place[1]], out_idx[i]);
        }
        L::store(re + at[i] + h * high_step, outr);
        L::store(im + at[i] + h * high_step, outi);
      }
    }
  }
  if (g < g_end) groups_impl<4, double>(pr, pi, positions, 2, g, g_end, mre, mim, 4);
}

// Gates of 2 to 5 qubits: the widest lanes whose groups have consecutive
// bases (lowest position at least log2 of the lanes), else the rows in the
// lanes. The lane count changes only which values share a vector, never the
// operations on one amplitude.
template <std::size_t D, class Wide>
KIV_SV_INLINE void groups_sized(double* const* pr, double* const* pi, const std::uint32_t* positions,
                                std::size_t npos, std::uint64_t g_begin, std::uint64_t g_end, const double* mre,
                                const double* mim) {
  const std::uint32_t low = npos == 0 ? 64 : positions[0];
  if constexpr (D == 4 && std::is_same_v<Wide, V8>) {
    if (npos == 2 && low < 3 && g_end - g_begin >= 64) {
      low_lanes_4(pr, pi, positions, g_begin, g_end, mre, mim);
      return;
    }
  }
  // A 5-qubit gate's entries fill 16 KiB by columns, which stays in the
  // nearest cache, while groups in lanes would stream the whole matrix per
  // batch: the rows in the lanes are faster at every position (measured).
  constexpr bool rows_always = D >= 32;
  if (!rows_always && low >= static_cast<std::uint32_t>(std::countr_zero(Lane<Wide>::width))) {
    groups_impl<D, Wide>(pr, pi, positions, npos, g_begin, g_end, mre, mim, D);
    return;
  }
  if constexpr (D >= 2 * Lane<Wide>::width) {
    rows_impl<D, Wide>(pr, pi, positions, npos, g_begin, g_end, mre, mim);
  } else {
    // Blocks of four rows: with at least two blocks more sums are in flight
    // than with one wide block (measured: faster for 3 qubits).
    rows_impl<D, V4>(pr, pi, positions, npos, g_begin, g_end, mre, mim);
  }
}

template <class Wide>
KIV_SV_INLINE void groups_dispatch(std::size_t k, double* const* pr, double* const* pi,
                                   const std::uint32_t* positions, std::size_t npos, std::uint64_t g_begin,
                                   std::uint64_t g_end, const double* mre, const double* mim) {
  switch (k) {
    case 2: groups_sized<4, Wide>(pr, pi, positions, npos, g_begin, g_end, mre, mim); break;
    case 3: groups_sized<8, Wide>(pr, pi, positions, npos, g_begin, g_end, mre, mim); break;
    case 4: groups_sized<16, Wide>(pr, pi, positions, npos, g_begin, g_end, mre, mim); break;
    case 5: groups_sized<32, Wide>(pr, pi, positions, npos, g_begin, g_end, mre, mim); break;
    default:
      if (npos == 0 || positions[0] >= 3)
        groups_impl<0, V8>(pr, pi, positions, npos, g_begin, g_end, mre, mim, std::size_t{1} << k);
      else
        groups_impl<0, double>(pr, pi, positions, npos, g_begin, g_end, mre, mim, std::size_t{1} << k);
  }
}

// Multiplies amplitudes [0, len) by d: (d.re·re − d.im·im, d.im·re + d.re·im).
template <class V>
KIV_SV_INLINE void scale_impl(double* re, double* im, std::uint64_t len, double dre, double dim) {
  using L = Lane<V>;
  constexpr std::size_t w = L::width;
  const V vr = L::splat(dre), vi = L::splat(dim);
  std::uint64_t i = 0;
  for (; i + w <= len; i += w) {
    const V x = L::load(re + i), y = L::load(im + i);
    L::store(re + i, vr * x - vi * y);
    L::store(im + i, vi * x + vr * y);
  }
  for (; i < len; ++i) {
    const double x = re[i], y = im[i];
    re[i] = dre * x - dim * y;
    im[i] = dim * x + dre * y;
  }
}

// A diagonal gate over amplitudes [0, len) of the arrays, amplitude ℓ
// standing for index start + ℓ. Its diagonal entry is fixed plus, for each
// listed (bit position, shift), that bit of the index moved to the shift.
// Entries exactly 1 + 0i leave their amplitudes alone.
struct DiagBits {
  const std::uint32_t* pos;  // ascending
  const std::uint32_t* shift;
  std::size_t count;
  std::uint64_t fixed;
};
template <class Wide>
KIV_SV_INLINE void diag_impl(double* re, double* im, std::uint64_t start, std::uint64_t len, const DiagBits& bits,
                             const double* dre, const double* dim) {
  const std::uint64_t run = bits.count == 0 ? 0 : std::uint64_t{1} << bits.pos[0];
  std::uint64_t i = 0;
  while (i < len) {
    const std::uint64_t idx = start + i;
    std::uint64_t end = len;
    if (run != 0) end = std::min(len, i + (run - (idx & (run - 1))));
    std::uint64_t x = bits.fixed;
    for (std::size_t j = 0; j < bits.count; ++j) x |= ((idx >> bits.pos[j]) & 1) << bits.shift[j];
    if (!is_one(dre[x], dim[x])) scale_impl<Wide>(re + i, im + i, end - i, dre[x], dim[x]);
    i = end;
  }
}

// The kinds of a controlled step's 2×2 matrix.
enum class CtrlKind { Phase, Swap, General };

// A controlled step on `len` consecutive pairs: a0 at index i0 + t, a1 at
// i1 + t. u holds u00, u01, u10, u11 as (re, im) pairs.
template <class V>
KIV_SV_INLINE void ctrl_step(CtrlKind kind, double* re, double* im, std::uint64_t a, std::uint64_t b, const double* u) {
  using L = Lane<V>;
  const V x1 = L::load(re + b), y1 = L::load(im + b);
  if (kind == CtrlKind::Phase) {
    const V u11r = L::splat(u[6]), u11i = L::splat(u[7]);
    L::store(re + b, u11r * x1 - u11i * y1);
    L::store(im + b, x1 * u11i + y1 * u11r);
    return;
  }
  const V x0 = L::load(re + a), y0 = L::load(im + a);
  if (kind == CtrlKind::Swap) {
    L::store(re + a, x1);
    L::store(im + a, y1);
    L::store(re + b, x0);
    L::store(im + b, y0);
    return;
  }
  const V u00r = L::splat(u[0]), u00i = L::splat(u[1]), u01r = L::splat(u[2]), u01i = L::splat(u[3]);
  const V u10r = L::splat(u[4]), u10i = L::splat(u[5]), u11r = L::splat(u[6]), u11i = L::splat(u[7]);
  L::store(re + a, ((x0 * u00r - y0 * u00i) + x1 * u01r) - y1 * u01i);
  L::store(im + a, ((x0 * u00i + y0 * u00r) + y1 * u01r) + x1 * u01i);
  L::store(re + b, ((x0 * u10r - y0 * u10i) + x1 * u11r) - y1 * u11i);
  L::store(im + b, ((x0 * u10i + y0 * u10r) + y1 * u11r) + x1 * u11i);
}

template <class Wide>
KIV_SV_INLINE void ctrl_run_impl(CtrlKind kind, double* re, double* im, std::uint64_t i0, std::uint64_t i1,
                                 std::uint64_t len, const double* u) {
  constexpr std::size_t w = Lane<Wide>::width;
  std::uint64_t t = 0;
  for (; t + w <= len; t += w) ctrl_step<Wide>(kind, re, im, i0 + t, i1 + t, u);
  for (; t + 4 <= len; t += 4) ctrl_step<V4>(kind, re, im, i0 + t, i1 + t, u);
  for (; t < len; ++t) ctrl_step<double>(kind, re, im, i0 + t, i1 + t, u);
}

// ---------------------------------------------------------------------------
// The three compiled forms of every kernel, and the dispatch between them.
// The AVX-512 form uses vectors of eight doubles, the AVX2 and portable forms
// vectors of four (the portable form as pairs of baseline instructions). The
// forms are chosen at run time from what the processor reports, never from
// the build machine.

#define KIV_SV_AVX2 __attribute__((target("avx2")))
#define KIV_SV_AVX512 __attribute__((target("avx512f,avx512dq,avx512bw,avx512vl")))

// Defines name_avx512, name_avx2, name_base and the dispatching name, each
// calling body with the lane type Wide of its form.
#define KIV_SV_FORMS(name, params, args)                            \
  KIV_SV_AVX512 void name##_avx512 params { name##_body<V8> args; } \
  KIV_SV_AVX2 void name##_avx2 params { name##_body<V4> args; }     \
  void name##_base params { name##_body<V4> args; }                 \
  void name params {                                                \
    switch (current_form()) {                                       \
      case KernelForm::Avx512: name##_avx512 args; break;           \
      case KernelForm::Avx2: name##_avx2 args; break;               \
      default: name##_base args;                                    \
    }                                                               \
  }

template <class Wide>
KIV_SV_INLINE void pairs_body(double* r0, double* i0, double* r1, double* i1, std::uint64_t count, const double* mre,
                              const double* mim) {
  pairs_impl<Wide>(r0, i0, r1, i1, count, mre, mim);
}
KIV_SV_FORMS(pairs,
             (double* r0, double* i0, double* r1, double* i1, std::uint64_t count, const double* mre,
              const double* mim),
             (r0, i0, r1, i1, count, mre, mim))

template <class Wide>
KIV_SV_INLINE void k1_block_body(double* re, double* im, std::uint64_t len, std::uint64_t stride, const double* mre,
                                 const double* mim) {
  k1_block_impl<Wide>(re, im, len, stride, mre, mim);
}
KIV_SV_FORMS(k1_block,
             (double* re, double* im, std::uint64_t len, std::uint64_t stride, const double* mre, const double* mim),
             (re, im, len, stride, mre, mim))

template <class Wide>
KIV_SV_INLINE void groups_body(std::size_t k, double* const* pr, double* const* pi, const std::uint32_t* positions,
                               std::size_t npos, std::uint64_t g_begin, std::uint64_t g_end, const double* mre,
                               const double* mim) {
  groups_dispatch<Wide>(k, pr, pi, positions, npos, g_begin, g_end, mre, mim);
}
KIV_SV_FORMS(groups,
             (std::size_t k, double* const* pr, double* const* pi, const std::uint32_t* positions, std::size_t npos,
              std::uint64_t g_begin, std::uint64_t g_end, const double* mre, const double* mim),
             (k, pr, pi, positions, npos, g_begin, g_end, mre, mim))

template <class Wide>
KIV_SV_INLINE void diag_body(double* re, double* im, std::uint64_t start, std::uint64_t len, const DiagBits& bits,
                             const double* dre, const double* dim) {
  diag_impl<Wide>(re, im, start, len, bits, dre, dim);
}
KIV_SV_FORMS(diag,
             (double* re, double* im, std::uint64_t start, std::uint64_t len, const DiagBits& bits, const double* dre,
              const double* dim),
             (re, im, start, len, bits, dre, dim))

template <class Wide>
KIV_SV_INLINE void ctrl_run_body(CtrlKind kind, double* re, double* im, std::uint64_t i0, std::uint64_t i1,
                                 std::uint64_t len, const double* u) {
  ctrl_run_impl<Wide>(kind, re, im, i0, i1, len, u);
}
KIV_SV_FORMS(ctrl_run,
             (CtrlKind kind, double* re, double* im, std::uint64_t i0, std::uint64_t i1, std::uint64_t len,
              const double* u),
             (kind, re, im, i0, i1, len, u))

#undef KIV_SV_FORMS

// ---------------------------------------------------------------------------
// One dense gate, prepared: its matrix as planes of real and imaginary parts.

struct Planes {
  std::vector<double> re, im;
};
Planes planes_of(std::span<const C> matrix) {
  Planes p;
  p.re.resize(matrix.size());
  p.im.resize(matrix.size());
  for (std::size_t i = 0; i < matrix.size(); ++i) {
    p.re[i] = matrix[i].re;
    p.im[i] = matrix[i].im;
  }
  return p;
}

// `kernel_block` on planes: slices of `len` amplitudes holding whole blocks.
void block_planes(double* re, double* im, std::uint64_t len, std::size_t k, const double* mre, const double* mim,
                  const std::uint64_t* offsets, const std::uint32_t* sorted) {
  if (k == 0) internal_fault("a dense kernel called for a gate without qubits");
  if (k == 1) {
    k1_block(re, im, len, offsets[1], mre, mim);
    return;
  }
  const std::size_t dim = std::size_t{1} << k;
  const std::uint64_t count = len >> k;
  if (count == 0) return;
  std::uint64_t largest = 0;
  for (std::size_t j = 0; j < dim; ++j) largest = std::max(largest, offsets[j]);
  if (insert_zeros(count - 1, sorted, k) + largest >= len) internal_fault("a gate's group reaches past its slice");
  std::vector<double*> pr(dim), pi(dim);
  for (std::size_t j = 0; j < dim; ++j) {
    pr[j] = re + offsets[j];
    pi[j] = im + offsets[j];
  }
  groups(k, pr.data(), pi.data(), sorted, k, 0, count, mre, mim);
}

}  // namespace

// ---------------------------------------------------------------------------
// Processors, kernel form, errors

std::size_t processor_count() {
  if (ONE_THREAD) return 1;
  if (processor_override != 0) return processor_override;
  return available_processors();
}

ProcessorOverride::ProcessorOverride(std::size_t processors) : previous_(processor_override) {
  processor_override = std::max<std::size_t>(processors, 1);
}
ProcessorOverride::~ProcessorOverride() { processor_override = previous_; }

PortableKernels::PortableKernels() : previous_(forced_form.exchange(static_cast<int>(KernelForm::Portable))) {}
PortableKernels::~PortableKernels() { forced_form.store(previous_); }

ForcedKernels::ForcedKernels(KernelForm form) : previous_(forced_form.exchange(static_cast<int>(form))) {}
ForcedKernels::~ForcedKernels() { forced_form.store(previous_); }

bool kernel_form_available(KernelForm form) { return form <= widest_form(); }
KernelForm kernel_form() { return current_form(); }
bool vector_kernels_active() { return current_form() != KernelForm::Portable; }

std::string SvError::debug() const {
  if (tag == Tag::TooLarge) return "TooLarge";
  return "BadGate(" + std::to_string(index) + ")";
}

// ---------------------------------------------------------------------------
// Amplitude arrays

namespace {
// Arrays of at least this many bytes are mapped straight from the kernel:
// they come zero-filled without being written, and may use huge pages.
constexpr std::size_t kMapBytes = std::size_t{1} << 21;

[[noreturn]] void out_of_memory(std::size_t count) {
  std::fprintf(stderr, "out of memory: an array of %zu amplitudes could not be allocated\n", count);
  std::abort();
}
}  // namespace

Amplitudes::Amplitudes(std::size_t count) : size_(count) {
  if (count == 0) return;
  if (count > SIZE_MAX / sizeof(double)) out_of_memory(count);
  const std::size_t bytes = count * sizeof(double);
  if (bytes >= kMapBytes) {
    void* p = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED) out_of_memory(count);
    // Large states are walked with big strides: huge pages spare the TLB.
    (void)madvise(p, bytes, MADV_HUGEPAGE);
    data_ = static_cast<double*>(p);
    mapped_bytes_ = bytes;
  } else {
    data_ = static_cast<double*>(std::calloc(count, sizeof(double)));
    if (data_ == nullptr) out_of_memory(count);
  }
}

Amplitudes::Amplitudes(const Amplitudes& other) : Amplitudes(other.size_) {
  if (size_ != 0) std::memcpy(data_, other.data_, size_ * sizeof(double));
}

Amplitudes::Amplitudes(Amplitudes&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)),
      size_(std::exchange(other.size_, 0)),
      mapped_bytes_(std::exchange(other.mapped_bytes_, 0)) {}

Amplitudes& Amplitudes::operator=(const Amplitudes& other) {
  if (this != &other) *this = Amplitudes(other);
  return *this;
}

Amplitudes& Amplitudes::operator=(Amplitudes&& other) noexcept {
  if (this != &other) {
    release();
    data_ = std::exchange(other.data_, nullptr);
    size_ = std::exchange(other.size_, 0);
    mapped_bytes_ = std::exchange(other.mapped_bytes_, 0);
  }
  return *this;
}

Amplitudes::~Amplitudes() { release(); }

void Amplitudes::release() {
  if (data_ == nullptr) return;
  if (mapped_bytes_ != 0)
    munmap(data_, mapped_bytes_);
  else
    std::free(data_);
  data_ = nullptr;
  size_ = 0;
  mapped_bytes_ = 0;
}

bool Amplitudes::operator==(const Amplitudes& other) const {
  return size_ == other.size_ && (size_ == 0 || std::memcmp(data_, other.data_, size_ * sizeof(double)) == 0);
}

// ---------------------------------------------------------------------------
// Threaded slices and reductions

void par_slices(std::span<double> re, std::span<double> im, std::uint64_t align, const SliceFn& f) {
  const std::uint64_t n = re.size();
  if (n < kSerialBelow) {
    f(re, im, 0);
    return;
  }
  const std::uint64_t cap = std::max<std::uint64_t>(1, n / kThreadAmplitudes);
  const std::uint64_t t = std::min<std::uint64_t>(cap, processor_count());
  const std::uint64_t units = align == 0 ? 0 : n / align;
  if (t < 2 || units < t) {
    f(re, im, 0);
    return;
  }
  const std::uint64_t slice = ceil_div(units, t) * align;
  const std::uint64_t count = ceil_div(n, slice);
  run_threads(count, [&](std::size_t i) {
    const std::uint64_t begin = i * slice;
    const std::uint64_t end = std::min(begin + slice, n);
    f(re.subspan(begin, end - begin), im.subspan(begin, end - begin), begin);
  });
}

namespace detail {
double chunked_sum_ranges(std::uint64_t n, const std::function<double(std::uint64_t, std::uint64_t)>& chunk) {
  const std::uint64_t chunks = std::min(n, kMaxChunks);
  if (chunks == 0) internal_fault("a sum over no terms");
  const std::uint64_t size = n / chunks;
  std::vector<double> partial(chunks, 0.0);
  std::uint64_t t = 1;
  if (n >= kSerialBelow) {
    t = std::max<std::uint64_t>(1, n / kThreadAmplitudes);
    t = std::min<std::uint64_t>(t, processor_count());
    t = std::min(t, chunks);
  }
  if (t <= 1) {
    for (std::uint64_t c = 0; c < chunks; ++c) partial[c] = chunk(c * size, (c + 1) * size);
  } else {
    // Each thread writes its own partial sums; their places are fixed by the
    // chunk numbers, so the list is the one the serial loop makes.
    const std::uint64_t per = ceil_div(chunks, t);
    const std::uint64_t threads = ceil_div(chunks, per);
    run_threads(threads, [&](std::size_t i) {
      const std::uint64_t first = i * per;
      const std::uint64_t last = std::min(first + per, chunks);
      for (std::uint64_t c = first; c < last; ++c) partial[c] = chunk(c * size, (c + 1) * size);
    });
  }
  double total = 0.0;
  for (double p : partial) total = total + p;
  return total;
}
}  // namespace detail

// ---------------------------------------------------------------------------
// Dense gates on the whole state

void kernel_block(std::span<double> re, std::span<double> im, std::span<const C> matrix,
                  std::span<const std::uint64_t> offsets, std::span<const std::uint32_t> sorted) {
  const std::size_t k = sorted.size();
  if (k == 0) internal_fault("a dense kernel called for a gate without qubits");
  if (re.size() != im.size()) internal_fault("kernel slices of unequal length");
  if (offsets.size() != (std::size_t{1} << k)) internal_fault("an offset table without 2^k entries");
  const Planes p = planes_of(matrix);
  block_planes(re.data(), im.data(), re.size(), k, p.re.data(), p.im.data(), offsets.data(), sorted.data());
}

namespace {

void apply_diagonal(StateVector& sv, std::span<const std::uint32_t> qubits, std::span<const C> matrix) {
  const std::size_t k = qubits.size();
  const std::uint64_t dim = std::uint64_t{1} << k;
  std::vector<double> dre(dim), dim_(dim);
  for (std::uint64_t r = 0; r < dim; ++r) {
    dre[r] = matrix[r * dim + r].re;
    dim_[r] = matrix[r * dim + r].im;
  }
  // Bit positions ascending, each with the matrix-index bit it feeds.
  std::vector<std::pair<std::uint32_t, std::uint32_t>> order;
  for (std::size_t j = 0; j < k; ++j)
    order.emplace_back(sv.n_qubits - 1 - qubits[j], static_cast<std::uint32_t>(k - 1 - j));
  std::sort(order.begin(), order.end());
  std::vector<std::uint32_t> pos, shift;
  for (auto [p, s] : order) {
    pos.push_back(p);
    shift.push_back(s);
  }
  const DiagBits bits{pos.data(), shift.data(), k, 0};
  const std::uint64_t align = std::min<std::uint64_t>(sv.re.size(), 64);
  par_slices(sv.re.span(), sv.im.span(), align, [&](std::span<double> r, std::span<double> i, std::uint64_t off) {
    diag(r.data(), i.data(), off, r.size(), bits, dre.data(), dim_.data());
  });
}

// A dense gate that passed the gate check, its matrix given as planes.
void apply_dense(StateVector& sv, std::span<const std::uint32_t> qubits, const Planes& m) {
  const std::size_t k = qubits.size();
  const std::uint32_t n = sv.n_qubits;
  const std::uint64_t L = sv.re.size();
  const std::size_t dim = std::size_t{1} << k;
  std::vector<std::uint32_t> positions(k);
  for (std::size_t j = 0; j < k; ++j) positions[j] = n - 1 - qubits[j];
  std::vector<std::uint32_t> sorted = positions;
  std::sort(sorted.begin(), sorted.end());
  const std::uint32_t top = sorted.back();
  const std::uint64_t block = std::uint64_t{2} << top;
  std::vector<std::uint64_t> offsets(dim, 0);
  for (std::size_t x = 0; x < dim; ++x)
    for (std::size_t i = 0; i < k; ++i)
      if ((x >> (k - 1 - i)) & 1) offsets[x] |= std::uint64_t{1} << positions[i];

  const std::uint64_t T = processor_count();
  const std::uint64_t W = std::min<std::uint64_t>(T, std::max<std::uint64_t>(1, L / kThreadAmplitudes));
  const std::uint64_t blocks = L / block;
  double* re = sv.re.data();
  double* im = sv.im.data();
  if (blocks >= W || L < kSerialBelow || W == 1) {
    par_slices(sv.re.span(), sv.im.span(), block, [&](std::span<double> r, std::span<double> i, std::uint64_t) {
      block_planes(r.data(), i.data(), r.size(), k, m.re.data(), m.im.data(), offsets.data(), sorted.data());
    });
    return;
  }
  // Fewer blocks than threads: the work inside each block is shared out.
  std::vector<double*> pr(dim), pi(dim);
  if (k == 2 && sorted[1] == sorted[0] + 1 && (std::uint64_t{1} << sorted[0]) >= W) {
    // Four stripes of a quarter block each; a thread takes the same index
    // range of all four.
    const std::uint64_t quarter = std::uint64_t{1} << sorted[0];
    const std::uint64_t piece = ceil_div(quarter, W);
    for (std::uint64_t b = 0; b < blocks; ++b) {
      for (std::size_t j = 0; j < dim; ++j) {
        pr[j] = re + b * block + offsets[j];
        pi[j] = im + b * block + offsets[j];
      }
      run_threads(ceil_div(quarter, piece), [&](std::size_t t) {
        const std::uint64_t first = t * piece;
        groups(2, pr.data(), pi.data(), nullptr, 0, first, std::min(quarter, first + piece), m.re.data(),
               m.im.data());
      });
    }
    return;
  }
  const std::uint64_t sub = k == 1 ? 1 : std::uint64_t{2} << sorted[k - 2];
  const std::uint64_t half = block / 2;
  const std::uint64_t c = half / sub;
  if (c < W) {
    block_planes(re, im, L, k, m.re.data(), m.im.data(), offsets.data(), sorted.data());
    return;
  }
  // The lower half (bit top clear) and the upper half of each block are cut
  // into equal pieces; a thread takes the same piece of both halves.
  const std::uint64_t piece = ceil_div(c, W) * sub;
  for (std::uint64_t b = 0; b < blocks; ++b) {
    double* lr = re + b * block;
    double* li = im + b * block;
    for (std::size_t j = 0; j < dim; ++j) {
      pr[j] = lr + offsets[j];
      pi[j] = li + offsets[j];
    }
    run_threads(ceil_div(half, piece), [&](std::size_t t) {
      const std::uint64_t first = t * piece;
      const std::uint64_t last = std::min(half, first + piece);
      if (k == 1)
        pairs(lr + first, li + first, lr + half + first, li + half + first, last - first, m.re.data(), m.im.data());
      else
        groups(k, pr.data(), pi.data(), sorted.data(), k - 1, first >> (k - 1), last >> (k - 1), m.re.data(),
               m.im.data());
    });
  }
}

void apply_gate(StateVector& sv, const gates::Gate& gate) {
  const std::size_t k = gate.qubits.size();
  const std::uint64_t dim = std::uint64_t{1} << k;
  if (is_diagonal(gate.matrix, dim)) {
    apply_diagonal(sv, gate.qubits, gate.matrix);
    return;
  }
  apply_dense(sv, gate.qubits, planes_of(gate.matrix));
}

}  // namespace

// ---------------------------------------------------------------------------
// The state and its readings

SvResult<StateVector> StateVector::zero(std::uint32_t n) {
  if (n > 32) return SvError::too_large();
  StateVector sv;
  sv.n_qubits = n;
  sv.re = Amplitudes(std::size_t{1} << n);
  sv.im = Amplitudes(std::size_t{1} << n);
  sv.re[0] = 1.0;
  return sv;
}

SvStatus StateVector::check(std::uint32_t n, const gates::Gate& gate, std::uint64_t index) {
  const std::size_t k = gate.qubits.size();
  if (k == 0) return SvError::bad_gate(index);
  std::vector<std::uint32_t> sorted = gate.qubits;
  std::sort(sorted.begin(), sorted.end());
  for (std::size_t i = 1; i < k; ++i)
    if (sorted[i] == sorted[i - 1]) return SvError::bad_gate(index);
  if (sorted.back() >= n) return SvError::bad_gate(index);
  if (k >= 32 || gate.matrix.size() != (std::size_t{1} << (2 * k))) return SvError::bad_gate(index);
  return Unit{};
}

SvStatus StateVector::apply(const gates::Gate& gate) {
  auto status = check(n_qubits, gate, 0);
  if (!status) return status;
  apply_unchecked(gate);
  return Unit{};
}

void StateVector::apply_unchecked(const gates::Gate& gate) { apply_gate(*this, gate); }

double StateVector::norm2() const {
  const double* r = re.data();
  const double* i = im.data();
  return chunked_sum(re.size(), [r, i](std::uint64_t x) { return r[x] * r[x] + i[x] * i[x]; });
}

double StateVector::probability_one(std::uint32_t q) const {
  if (q >= n_qubits) return 0.0;
  const std::uint64_t mask = std::uint64_t{1} << (n_qubits - 1 - q);
  const double* r = re.data();
  const double* i = im.data();
  return chunked_sum(re.size(),
                     [r, i, mask](std::uint64_t x) { return (x & mask) != 0 ? r[x] * r[x] + i[x] * i[x] : 0.0; });
}

SvResult<double> StateVector::collapse(std::uint32_t q, bool outcome) {
  if (q >= n_qubits) return SvError::bad_gate(0);
  const std::uint64_t mask = std::uint64_t{1} << (n_qubits - 1 - q);
  const std::uint64_t want = outcome ? mask : 0;
  const double* r = re.data();
  const double* i = im.data();
  const double p = chunked_sum(
      re.size(), [r, i, mask, want](std::uint64_t x) { return (x & mask) == want ? r[x] * r[x] + i[x] * i[x] : 0.0; });
  if (!(p > 0.0)) return p;
  const double scale = 1.0 / std::sqrt(p);
  par_slices(re.span(), im.span(), 1, [&](std::span<double> sr, std::span<double> si, std::uint64_t off) {
    // Runs of `mask` amplitudes share the masked bit.
    std::uint64_t x = 0;
    const std::uint64_t len = sr.size();
    while (x < len) {
      const std::uint64_t idx = off + x;
      const std::uint64_t end = std::min(len, x + (mask - (idx & (mask - 1))));
      if ((idx & mask) == want) {
        for (std::uint64_t y = x; y < end; ++y) {
          sr[y] = sr[y] * scale;
          si[y] = si[y] * scale;
        }
      } else {
        std::fill(sr.begin() + static_cast<std::ptrdiff_t>(x), sr.begin() + static_cast<std::ptrdiff_t>(end), 0.0);
        std::fill(si.begin() + static_cast<std::ptrdiff_t>(x), si.begin() + static_cast<std::ptrdiff_t>(end), 0.0);
      }
      x = end;
    }
  });
  return p;
}

double StateVector::expectation(std::span<const std::pair<std::uint32_t, char>> pairs) const {
  std::uint64_t flip = 0, sign = 0, ys = 0;
  for (auto [q, letter] : pairs) {
    if (q >= n_qubits) internal_fault("an expectation names a qubit outside the state");
    const std::uint64_t bit = std::uint64_t{1} << (n_qubits - 1 - q);
    if (letter == 'X') {
      flip |= bit;
    } else if (letter == 'Y') {
      flip |= bit;
      sign |= bit;
      ++ys;
    } else if (letter == 'Z') {
      sign |= bit;
    }
  }
  const double* r = re.data();
  const double* i = im.data();
  const unsigned phase = static_cast<unsigned>(ys % 4);
  return chunked_sum(re.size(), [=](std::uint64_t x) {
    const std::uint64_t j = x ^ flip;
    double term;
    switch (phase) {
      case 0: term = r[j] * r[x] + i[j] * i[x]; break;
      case 1: term = -(r[j] * i[x] - i[j] * r[x]); break;
      case 2: term = -(r[j] * r[x] + i[j] * i[x]); break;
      default: term = r[j] * i[x] - i[j] * r[x]; break;
    }
    return (std::popcount(x & sign) & 1) != 0 ? -term : term;
  });
}

std::vector<std::uint64_t> StateVector::sample(std::uint64_t shots, std::uint64_t seed) const {
  std::vector<std::uint64_t> result(shots, 0);
  if (shots == 0) return result;
  std::vector<std::pair<double, std::uint64_t>> draws;
  draws.reserve(shots);
  splitmix::SplitMix64 gen(seed);
  for (std::uint64_t s = 0; s < shots; ++s) {
    const std::uint64_t x = gen.next();
    draws.emplace_back((static_cast<double>(x >> 11) + 0.5) * 0x1.0p-53, s);
  }
  std::sort(draws.begin(), draws.end());
  const double total = norm2();
  const std::uint64_t count = re.size();
  std::size_t cursor = 0;
  double cum = 0.0;
  for (std::uint64_t x = 0; x < count && cursor < draws.size(); ++x) {
    cum = cum + (im[x] * im[x] + re[x] * re[x]) / total;
    if (x + 1 == count) {
      for (; cursor < draws.size(); ++cursor) result[draws[cursor].second] = x;
    } else {
      while (cursor < draws.size() && draws[cursor].first < cum) result[draws[cursor++].second] = x;
    }
  }
  return result;
}

// ---------------------------------------------------------------------------
// Controlled gates

SvStatus StateVector::check_controlled(std::uint32_t n, const SvOp::Controlled& op, std::uint64_t index) {
  std::vector<std::uint32_t> all = op.controls;
  all.push_back(op.target);
  std::sort(all.begin(), all.end());
  for (std::size_t i = 1; i < all.size(); ++i)
    if (all[i] == all[i - 1]) return SvError::bad_gate(index);
  if (all.back() >= n) return SvError::bad_gate(index);
  return Unit{};
}

void StateVector::controlled_unchecked(StateVector& state, const SvOp::Controlled& op) {
  const std::uint32_t n = state.n_qubits;
  const std::size_t k = op.controls.size();
  std::uint64_t cmask = 0;
  std::vector<std::uint32_t> positions;
  for (std::uint32_t c : op.controls) {
    cmask |= std::uint64_t{1} << (n - 1 - c);
    positions.push_back(n - 1 - c);
  }
  const std::uint64_t tbit = std::uint64_t{1} << (n - 1 - op.target);
  const std::uint64_t full = cmask | tbit;
  positions.push_back(n - 1 - op.target);
  std::sort(positions.begin(), positions.end());
  const std::uint64_t pairs_count = std::uint64_t{1} << (n - k - 1);

  const auto& u = op.matrix;
  const double uu[8] = {u[0].re, u[0].im, u[1].re, u[1].im, u[2].re, u[2].im, u[3].re, u[3].im};
  CtrlKind kind = CtrlKind::General;
  if (is_zero(u[1]) && is_zero(u[2]) && is_one(u[0].re, u[0].im))
    kind = CtrlKind::Phase;
  else if (is_zero(u[0]) && is_zero(u[3]) && is_one(u[1].re, u[1].im) && is_one(u[2].re, u[2].im))
    kind = CtrlKind::Swap;

  double* re = state.re.data();
  double* im = state.im.data();
  const std::uint64_t low_run = std::uint64_t{1} << positions[0];
  auto range = [&](std::uint64_t first, std::uint64_t last) {
    if (first >= last) return;
    std::uint64_t b = insert_zeros(first, positions.data(), positions.size());
    std::uint64_t left = last - first;
    while (left != 0) {
      // Pair numbers whose free bits below the lowest position count up give
      // consecutive bases: one run.
      const std::uint64_t len = std::min(left, low_run - (b & (low_run - 1)));
      ctrl_run(kind, re, im, b | cmask, b | full, len, uu);
      left -= len;
      b = (((b + len - 1) | full) + 1) & ~full;
    }
  };
  const std::uint64_t P = processor_count();
  const std::uint64_t touched = std::uint64_t{1} << (n - k);
  const std::uint64_t cap = std::max<std::uint64_t>(1, touched / kThreadAmplitudes);
  const std::uint64_t t = std::min({P, cap, pairs_count});
  if (t < 2) {
    range(0, pairs_count);
    return;
  }
  const std::uint64_t chunk = ceil_div(pairs_count, t);
  run_threads(t, [&](std::size_t i) { range(i * chunk, std::min(pairs_count, (i + 1) * chunk)); });
}

SvStatus StateVector::apply_controlled(const SvOp::Controlled& op) {
  auto status = check_controlled(n_qubits, op, 0);
  if (!status) return status;
  controlled_unchecked(*this, op);
  return Unit{};
}

// ---------------------------------------------------------------------------
// Gate fusion

std::vector<C> matmul(std::span<const C> a, std::span<const C> b, std::size_t n) {
  std::vector<C> c(n * n);
  for (std::size_t i = 0; i < n; ++i)
    for (std::size_t j = 0; j < n; ++j) {
      const C x = a[i * n + j];
      if (is_zero(x)) continue;
      for (std::size_t col = 0; col < n; ++col) {
        const C y = b[j * n + col];
        C& z = c[i * n + col];
        z.re = z.re + (x.re * y.re - x.im * y.im);
        z.im = z.im + (x.im * y.re + x.re * y.im);
      }
    }
  return c;
}

std::vector<C> embed(const gates::Gate& gate, std::span<const std::uint32_t> block) {
  const std::size_t k = gate.qubits.size();
  const std::size_t w = block.size();
  std::vector<std::uint32_t> place(k);
  std::uint64_t gate_bits = 0;
  for (std::size_t j = 0; j < k; ++j) {
    const auto it = std::find(block.begin(), block.end(), gate.qubits[j]);
    if (it == block.end()) internal_fault("a gate qubit missing from its fusion block");
    place[j] = static_cast<std::uint32_t>(w - 1 - static_cast<std::size_t>(it - block.begin()));
    gate_bits |= std::uint64_t{1} << place[j];
  }
  const std::uint64_t dim = std::uint64_t{1} << w;
  const std::uint64_t gdim = std::uint64_t{1} << k;
  const std::uint64_t spectators = (dim - 1) & ~gate_bits;
  auto gate_index = [&](std::uint64_t x) {
    std::uint64_t g = 0;
    for (std::size_t j = 0; j < k; ++j) g |= ((x >> place[j]) & 1) << (k - 1 - j);
    return g;
  };
  std::vector<C> out(dim * dim);
  for (std::uint64_t r = 0; r < dim; ++r)
    for (std::uint64_t c = 0; c < dim; ++c)
      if (((r ^ c) & spectators) == 0) out[r * dim + c] = gate.matrix[gate_index(r) * gdim + gate_index(c)];
  return out;
}

namespace {
// The later gate g merged after the earlier gate e.
gates::Gate merge_after(const gates::Gate& e, const gates::Gate& g) {
  gates::Gate m;
  m.qubits = e.qubits;
  for (std::uint32_t q : g.qubits)
    if (std::find(e.qubits.begin(), e.qubits.end(), q) == e.qubits.end()) m.qubits.push_back(q);
  m.matrix = matmul(embed(g, m.qubits), embed(e, m.qubits), std::size_t{1} << m.qubits.size());
  return m;
}
}  // namespace

std::vector<gates::Gate> fuse(const std::vector<gates::Gate>& list, std::uint64_t width) {
  std::size_t m = 0;
  for (const auto& g : list)
    for (std::uint32_t q : g.qubits) m = std::max<std::size_t>(m, std::size_t{q} + 1);
  std::vector<std::optional<gates::Gate>> pending(m);
  std::vector<std::optional<std::size_t>> last(m);
  std::vector<gates::Gate> out;
  // One-qubit gates wait on their qubit and are absorbed into the next wider
  // gate on it (they run before it).
  for (const auto& g : list) {
    if (g.qubits.size() == 1) {
      auto& slot = pending[g.qubits[0]];
      slot = slot ? merge_after(*slot, g) : g;
      continue;
    }
    gates::Gate wide = g;
    const std::size_t dim = std::size_t{1} << wide.qubits.size();
    for (std::uint32_t q : g.qubits) {
      if (!pending[q]) continue;
      wide.matrix = matmul(wide.matrix, embed(*pending[q], wide.qubits), dim);
      pending[q].reset();
    }
    for (std::uint32_t q : g.qubits) last[q] = out.size();
    out.push_back(std::move(wide));
  }
  // What is left waits after the last wider gate on its qubit, or stands
  // alone at the end.
  std::vector<gates::Gate> aside;
  for (std::size_t q = 0; q < m; ++q) {
    if (!pending[q]) continue;
    if (last[q]) {
      gates::Gate& target = out[*last[q]];
      target.matrix =
          matmul(embed(*pending[q], target.qubits), target.matrix, std::size_t{1} << target.qubits.size());
    } else {
      aside.push_back(std::move(*pending[q]));
    }
  }
  for (auto& g : aside) out.push_back(std::move(g));
  if (width < 3) return out;
  // Greedy blocks of at most `width` qubits; only the last block grows.
  std::vector<gates::Gate> blocks;
  for (auto& g : out) {
    if (!blocks.empty()) {
      const auto& b = blocks.back();
      std::size_t size = b.qubits.size();
      for (std::uint32_t q : g.qubits)
        if (std::find(b.qubits.begin(), b.qubits.end(), q) == b.qubits.end()) ++size;
      if (size <= width) {
        blocks.back() = merge_after(b, g);
        continue;
      }
    }
    blocks.push_back(std::move(g));
  }
  return blocks;
}

// ---------------------------------------------------------------------------
// Scheduled runs

namespace detail {

Schedule schedule(std::uint32_t n, const std::vector<gates::Gate>& list, std::size_t processors) {
  Schedule s;
  const std::uint64_t P = std::max<std::size_t>(processors, 1);
  const std::uint32_t b = static_cast<std::uint32_t>(std::bit_width(4 * P - 1));
  const std::uint32_t L = n >= b ? n - b : 0;
  s.t = std::min<std::uint32_t>(L, 15);
  s.a = std::min<std::uint32_t>(L, 5);
  s.cap = s.t - s.a;
  if (s.t < s.a + 3) {
    s.plain = true;
    return s;
  }
  Stage current;
  auto close = [&] {
    if (!current.gates.empty()) s.stages.push_back(std::move(current));
    current = Stage{};
  };
  auto in_s = [&](std::uint32_t bit) {
    return std::find(current.high.begin(), current.high.end(), bit) != current.high.end();
  };
  for (std::size_t gi = 0; gi < list.size(); ++gi) {
    const auto& g = list[gi];
    if (is_diagonal(g.matrix, std::uint64_t{1} << g.qubits.size())) {
      current.gates.push_back(gi);
      continue;
    }
    std::vector<std::uint32_t> fresh;
    for (std::uint32_t q : g.qubits) {
      const std::uint32_t bit = n - 1 - q;
      if (bit >= s.a && !in_s(bit)) fresh.push_back(bit);
    }
    std::sort(fresh.begin(), fresh.end());
    if (fresh.size() > s.cap) {
      close();
      Stage whole;
      whole.whole = true;
      whole.gates.push_back(gi);
      s.stages.push_back(std::move(whole));
    } else if (current.high.size() + fresh.size() > s.cap) {
      close();
      for (std::uint32_t q : g.qubits)
        if (n - 1 - q >= s.a) current.high.push_back(n - 1 - q);
      current.gates.push_back(gi);
    } else {
      current.high.insert(current.high.end(), fresh.begin(), fresh.end());
      current.gates.push_back(gi);
    }
  }
  close();
  for (auto& st : s.stages) {
    if (st.whole) continue;
    for (std::uint32_t bit = s.a; bit < n && st.high.size() < s.cap; ++bit)
      if (std::find(st.high.begin(), st.high.end(), bit) == st.high.end()) st.high.push_back(bit);
    std::sort(st.high.begin(), st.high.end());
  }
  return s;
}

TileGeometry geometry(std::uint32_t n, std::uint32_t a, const std::vector<std::uint32_t>& high) {
  TileGeometry g;
  g.lo = a;
  std::size_t i = 0;
  while (i < high.size() && high[i] == g.lo) {
    ++g.lo;
    ++i;
  }
  g.hi.assign(high.begin() + static_cast<std::ptrdiff_t>(i), high.end());
  for (std::uint32_t bit = g.lo; bit < n; ++bit)
    if (std::find(g.hi.begin(), g.hi.end(), bit) == g.hi.end()) g.outer.push_back(bit);
  g.tile_amplitudes = std::uint64_t{1} << (g.lo + g.hi.size());
  g.tiles = std::uint64_t{1} << g.outer.size();
  return g;
}

}  // namespace detail

namespace {

struct PreparedDense {
  std::size_t k = 0;
  std::vector<std::uint64_t> offsets;
  std::vector<std::uint32_t> sorted;
  Planes planes;
};
struct PreparedDiagonal {
  std::size_t k = 0;
  std::vector<double> dre, dim;
  std::vector<std::uint32_t> local_pos, local_shift;  // ascending positions
  std::vector<std::uint32_t> far_bit, far_shift;      // bits outside the tile
};
using Prepared = std::variant<PreparedDense, PreparedDiagonal>;

// Copies the runs of `run` doubles at re + offs[j] and im + offs[j] to the
// scratch arrays, run j at j·run (gather), or back (scatter). Short runs are
// copied with a size known here, so the copy is inlined: a library call per
// run of 256 bytes costs as much as the copy. The runs a few places ahead are
// prefetched, since they lie far apart in memory.
template <std::uint64_t Run>
inline void move_runs_sized(bool gather, double* sr, double* si, double* re, double* im, const std::uint64_t* offs,
                            std::size_t count, std::uint64_t run_runtime) {
  const std::uint64_t run = Run != 0 ? Run : run_runtime;
  constexpr std::size_t kAhead = 4;
  for (std::size_t j = 0; j < count; ++j) {
    if (Run != 0 && j + kAhead < count) {
      for (std::uint64_t line = 0; line < Run; line += 8) {
        __builtin_prefetch(re + offs[j + kAhead] + line);
        __builtin_prefetch(im + offs[j + kAhead] + line);
      }
    }
    double* far_re = re + offs[j];
    double* far_im = im + offs[j];
    if (gather) {
      std::memcpy(sr + j * run, far_re, run * sizeof(double));
      std::memcpy(si + j * run, far_im, run * sizeof(double));
    } else {
      std::memcpy(far_re, sr + j * run, run * sizeof(double));
      std::memcpy(far_im, si + j * run, run * sizeof(double));
    }
  }
}
void move_runs(bool gather, double* sr, double* si, double* re, double* im, const std::uint64_t* offs,
               std::size_t count, std::uint64_t run) {
  switch (run) {
    case 32: move_runs_sized<32>(gather, sr, si, re, im, offs, count, run); break;
    case 64: move_runs_sized<64>(gather, sr, si, re, im, offs, count, run); break;
    case 128: move_runs_sized<128>(gather, sr, si, re, im, offs, count, run); break;
    default: move_runs_sized<0>(gather, sr, si, re, im, offs, count, run);
  }
}

void tiled_pass(StateVector& sv, const std::vector<const gates::Gate*>& stage_gates,
                const std::vector<bool>& diagonal, const std::vector<std::uint32_t>& high, std::uint32_t a,
                std::uint64_t P) {
  const std::uint32_t n = sv.n_qubits;
  const detail::TileGeometry geo = detail::geometry(n, a, high);
  const std::uint32_t lo = geo.lo;
  const std::size_t h = geo.hi.size();
  std::vector<std::uint64_t> hioff(std::size_t{1} << h, 0);
  for (std::size_t j = 0; j < hioff.size(); ++j)
    for (std::size_t i = 0; i < h; ++i)
      if ((j >> i) & 1) hioff[j] |= std::uint64_t{1} << geo.hi[i];
  auto local_of = [&](std::uint32_t bit) -> std::optional<std::uint32_t> {
    if (bit < lo) return bit;
    const auto it = std::find(geo.hi.begin(), geo.hi.end(), bit);
    if (it == geo.hi.end()) return std::nullopt;
    return static_cast<std::uint32_t>(lo + (it - geo.hi.begin()));
  };

  std::vector<Prepared> prepared;
  for (std::size_t gi = 0; gi < stage_gates.size(); ++gi) {
    const gates::Gate& g = *stage_gates[gi];
    const std::size_t k = g.qubits.size();
    const std::size_t dim = std::size_t{1} << k;
    if (diagonal[gi]) {
      PreparedDiagonal d;
      d.k = k;
      d.dre.resize(dim);
      d.dim.resize(dim);
      for (std::size_t r = 0; r < dim; ++r) {
        d.dre[r] = g.matrix[r * dim + r].re;
        d.dim[r] = g.matrix[r * dim + r].im;
      }
      std::vector<std::pair<std::uint32_t, std::uint32_t>> local;
      for (std::size_t i = 0; i < k; ++i) {
        const std::uint32_t bit = n - 1 - g.qubits[i];
        const std::uint32_t shift = static_cast<std::uint32_t>(k - 1 - i);
        if (auto p = local_of(bit)) {
          local.emplace_back(*p, shift);
        } else {
          d.far_bit.push_back(bit);
          d.far_shift.push_back(shift);
        }
      }
      std::sort(local.begin(), local.end());
      for (auto [p, s] : local) {
        d.local_pos.push_back(p);
        d.local_shift.push_back(s);
      }
      prepared.emplace_back(std::move(d));
    } else {
      PreparedDense d;
      d.k = k;
      std::vector<std::uint32_t> pos(k);
      for (std::size_t i = 0; i < k; ++i) {
        const auto p = local_of(n - 1 - g.qubits[i]);
        if (!p) internal_fault("a dense gate on local bits");
        pos[i] = *p;
      }
      d.offsets.assign(dim, 0);
      for (std::size_t x = 0; x < dim; ++x)
        for (std::size_t i = 0; i < k; ++i)
          if ((x >> (k - 1 - i)) & 1) d.offsets[x] |= std::uint64_t{1} << pos[i];
      d.sorted = pos;
      std::sort(d.sorted.begin(), d.sorted.end());
      d.planes = planes_of(g.matrix);
      prepared.emplace_back(std::move(d));
    }
  }

  const std::uint64_t tile = geo.tile_amplitudes;
  const std::uint64_t run = std::uint64_t{1} << lo;
  double* re = sv.re.data();
  double* im = sv.im.data();
  auto process = [&](std::uint64_t u, double* sr, double* si) {
    std::uint64_t base = 0;
    for (std::size_t i = 0; i < geo.outer.size(); ++i)
      if ((u >> i) & 1) base |= std::uint64_t{1} << geo.outer[i];
    move_runs(true, sr, si, re + base, im + base, hioff.data(), hioff.size(), run);
    for (const auto& p : prepared) {
      if (const auto* d = std::get_if<PreparedDense>(&p)) {
        block_planes(sr, si, tile, d->k, d->planes.re.data(), d->planes.im.data(), d->offsets.data(),
                     d->sorted.data());
      } else {
        const auto& g = std::get<PreparedDiagonal>(p);
        std::uint64_t fixed = 0;
        for (std::size_t i = 0; i < g.far_bit.size(); ++i) fixed |= ((base >> g.far_bit[i]) & 1) << g.far_shift[i];
        const DiagBits bits{g.local_pos.data(), g.local_shift.data(), g.local_pos.size(), fixed};
        diag(sr, si, 0, tile, bits, g.dre.data(), g.dim.data());
      }
    }
    move_runs(false, sr, si, re + base, im + base, hioff.data(), hioff.size(), run);
  };

  const std::uint64_t tiles = geo.tiles;
  const std::uint64_t W = std::min<std::uint64_t>(P, tiles);
  if (W <= 1) {
    std::vector<double> sr(tile), si(tile);
    for (std::uint64_t u = 0; u < tiles; ++u) process(u, sr.data(), si.data());
    return;
  }
  const std::uint64_t chunk = std::max<std::uint64_t>(1, tiles / (8 * W));
  std::atomic<std::uint64_t> next{0};
  run_threads(W, [&](std::size_t) {
    std::vector<double> sr(tile), si(tile);
    for (;;) {
      const std::uint64_t first = next.fetch_add(chunk);
      if (first >= tiles) break;
      const std::uint64_t last = std::min(tiles, first + chunk);
      for (std::uint64_t u = first; u < last; ++u) process(u, sr.data(), si.data());
    }
  });
}

}  // namespace

SvStatus StateVector::run_scheduled(const std::vector<gates::Gate>& list, std::uint64_t width) {
  for (std::size_t i = 0; i < list.size(); ++i) {
    auto status = check(n_qubits, list[i], i);
    if (!status) return status;
  }
  std::vector<gates::Gate> fused;
  const std::vector<gates::Gate>* gates = &list;
  if (width >= 2) {
    fused = fuse(list, width);
    gates = &fused;
  }
  const std::uint64_t P = processor_count();
  const detail::Schedule plan = detail::schedule(n_qubits, *gates, P);
  if (plan.plain) {
    for (const auto& g : *gates) apply_gate(*this, g);
    return Unit{};
  }
  for (const auto& stage : plan.stages) {
    std::vector<const gates::Gate*> members;
    std::vector<bool> diagonal;
    for (std::size_t gi : stage.gates) {
      const gates::Gate& g = (*gates)[gi];
      members.push_back(&g);
      diagonal.push_back(is_diagonal(g.matrix, std::uint64_t{1} << g.qubits.size()));
    }
    if (stage.whole || (members.size() == 1 && (members[0]->qubits.size() < 3 || diagonal[0]))) {
      for (const auto* g : members) apply_gate(*this, *g);
      continue;
    }
    tiled_pass(*this, members, diagonal, stage.high, plan.a, P);
  }
  return Unit{};
}

SvStatus StateVector::run_ops(const std::vector<SvOp>& steps, std::uint64_t width) {
  if (steps.empty()) return Unit{};
  for (std::size_t i = 0; i < steps.size(); ++i) {
    SvStatus status = Unit{};
    if (const auto* d = std::get_if<SvOp::Dense>(&steps[i].step))
      status = check(n_qubits, d->gate, i);
    else
      status = check_controlled(n_qubits, std::get<SvOp::Controlled>(steps[i].step), i);
    if (!status) return status;
  }
  std::vector<gates::Gate> stretch;
  auto flush = [&]() -> SvStatus {
    if (stretch.empty()) return Unit{};
    auto status = run_scheduled(stretch, width);
    stretch.clear();
    return status;
  };
  for (const auto& step : steps) {
    if (const auto* d = std::get_if<SvOp::Dense>(&step.step)) {
      stretch.push_back(d->gate);
      continue;
    }
    auto status = flush();
    if (!status) return status;
    controlled_unchecked(*this, std::get<SvOp::Controlled>(step.step));
  }
  return flush();
}

}  // namespace kiv_zuverur::zuverur_sv
