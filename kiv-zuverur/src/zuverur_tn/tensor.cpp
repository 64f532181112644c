#include "zuverur_tn/tensor.hpp"

#include <algorithm>
#include <cstring>

#include "zuverur_tn/threads.hpp"

namespace kiv_zuverur::zuverur_tn {

using linalg::C;

std::string TnError::text() const {
  switch (tag) {
    case Tag::BadGate:
      return "BadGate(" + std::to_string(index) + ")";
    case Tag::BadOutput:
      return "BadOutput";
    case Tag::PlanMismatch:
      return "PlanMismatch";
    case Tag::Cancelled:
      return "cancelled";
  }
  internal_fault("unknown tensor-network error");
}

namespace {

std::uint64_t dim_of(Leg leg, std::span<const std::uint64_t> dims) {
  if (leg >= dims.size()) internal_fault("a leg number outside the dimension table");
  return dims[leg];
}

std::uint64_t times(std::uint64_t a, std::uint64_t b) {
  std::uint64_t out = 0;
  if (__builtin_mul_overflow(a, b, &out)) internal_fault("a tensor too large to count its entries");
  return out;
}

std::size_t position(std::span<const Leg> legs, Leg leg) {
  return static_cast<std::size_t>(std::find(legs.begin(), legs.end(), leg) - legs.begin());
}

// Row-major strides of a tensor over its own legs.
std::vector<std::uint64_t> strides_of(std::span<const Leg> legs, std::span<const std::uint64_t> dims) {
  std::vector<std::uint64_t> strides(legs.size(), 1);
  for (std::size_t i = legs.size(); i-- > 1;) strides[i - 1] = times(strides[i], dim_of(legs[i], dims));
  return strides;
}

// Writes, in row-major order over `counts`, the entries of `source` found at
// offset Σ index·stride: an odometer whose offset moves by one stride per step.
std::vector<C> gather(std::span<const C> source, std::span<const std::uint64_t> counts,
                      std::span<const std::uint64_t> strides, std::size_t total) {
  std::vector<C> out(total);
  if (total == 0) return out;
  std::vector<std::uint64_t> counter(counts.size(), 0);
  std::uint64_t offset = 0;
  for (std::size_t e = 0; e < total; ++e) {
    out[e] = source[offset];
    for (std::size_t p = counts.size(); p-- > 0;) {
      offset += strides[p];
      if (++counter[p] < counts[p]) break;
      counter[p] = 0;
      offset -= strides[p] * counts[p];
    }
  }
  return out;
}

// ---------------------------------------------------------------------------
// The product kernel. It is written once over GCC vectors of two complex
// numbers, whose operations act lane by lane with the rounding of the scalar
// ones, and compiled twice: for AVX2 and for the baseline instruction set.
// Both forms, and the scalar tail, perform the same operations in the same
// order on every entry.

typedef double V4 __attribute__((vector_size(32)));
typedef long long M4 __attribute__((vector_size(32)));

#define KIV_TN_INLINE inline __attribute__((always_inline))

constexpr std::size_t kColumnBlock = 256;
constexpr std::size_t kInnerBlock = 16;

// (x.re·y.re − x.im·y.im, x.re·y.im + x.im·y.re), added to *out afterwards.
KIV_TN_INLINE void add_product(C x, C y, C* out) {
  const double re = x.re * y.re - x.im * y.im;
  const double im = x.re * y.im + x.im * y.re;
  out->re += re;
  out->im += im;
}

KIV_TN_INLINE void kernel(const C* a, const C* b, C* c, std::size_t rows, std::size_t k, std::size_t n,
                          std::size_t first_row) {
  const V4 sign = {-1.0, 1.0, -1.0, 1.0};
  const M4 swap = {1, 0, 3, 2};
  for (std::size_t c0 = 0; c0 < n; c0 += kColumnBlock) {
    const std::size_t c1 = std::min(n, c0 + kColumnBlock);
    for (std::size_t l0 = 0; l0 < k; l0 += kInnerBlock) {
      const std::size_t l1 = std::min(k, l0 + kInnerBlock);
      for (std::size_t r = 0; r < rows; ++r) {
        const C* a_row = a + (first_row + r) * k;
        C* c_row = c + r * n;
        for (std::size_t l = l0; l < l1; ++l) {
          const C x = a_row[l];
          if (is_zero(x)) continue;
          const C* b_row = b + l * n;
          const V4 x_re = {x.re, x.re, x.re, x.re};
          const V4 x_im = {x.im, x.im, x.im, x.im};
          std::size_t col = c0;
          for (; col + 2 <= c1; col += 2) {
            V4 y;
            V4 acc;
            std::memcpy(&y, b_row + col, sizeof y);
            std::memcpy(&acc, c_row + col, sizeof acc);
            // Lane by lane: x.re·y.re + (−(x.im·y.im)), x.re·y.im + x.im·y.re,
            // which round exactly as the scalar difference and sum.
            const V4 crossed = x_im * __builtin_shuffle(y, swap);
            const V4 product = x_re * y + crossed * sign;
            acc = acc + product;
            std::memcpy(static_cast<void*>(c_row + col), &acc, sizeof acc);
          }
          for (; col < c1; ++col) add_product(x, b_row[col], c_row + col);
        }
      }
    }
  }
}

__attribute__((target("avx2"))) void kernel_avx2(const C* a, const C* b, C* c, std::size_t rows, std::size_t k,
                                                 std::size_t n, std::size_t first_row) {
  kernel(a, b, c, rows, k, n, first_row);
}

void kernel_base(const C* a, const C* b, C* c, std::size_t rows, std::size_t k, std::size_t n,
                 std::size_t first_row) {
  kernel(a, b, c, rows, k, n, first_row);
}

bool use_avx2() {
  static const bool has = __builtin_cpu_supports("avx2") != 0;
  return has;
}

constexpr unsigned __int128 kFanOutWork = 4194304;  // 2^22 multiply-adds

}  // namespace

bool holds(std::span<const Leg> legs, Leg leg) { return position(legs, leg) < legs.size(); }

std::size_t entry_count(std::span<const Leg> legs, std::span<const std::uint64_t> dims) {
  std::uint64_t count = 1;
  for (const Leg leg : legs) count = times(count, dim_of(leg, dims));
  return count;
}

std::vector<C> permute(const Tensor& t, std::span<const Leg> order, std::span<const std::uint64_t> dims) {
  const std::size_t total = entry_count(t.legs, dims);
  if (t.data.size() != total) internal_fault("tensor data does not match its dimensions");
  if (std::equal(order.begin(), order.end(), t.legs.begin(), t.legs.end())) return t.data;
  if (order.size() != t.legs.size()) internal_fault("a leg order that is not an arrangement of the tensor's legs");
  const auto own = strides_of(t.legs, dims);
  std::vector<std::uint64_t> counts(order.size());
  std::vector<std::uint64_t> strides(order.size());
  for (std::size_t i = 0; i < order.size(); ++i) {
    const std::size_t p = position(t.legs, order[i]);
    if (p == t.legs.size() || position(order, order[i]) != i)
      internal_fault("a leg order that is not an arrangement of the tensor's legs");
    counts[i] = dims[order[i]];
    strides[i] = own[p];
  }
  return gather(t.data, counts, strides, total);
}

void matmul_into(std::span<const C> a, std::span<const C> b, std::span<C> c_rows, std::size_t k, std::size_t n,
                 std::size_t first_row) {
  if (n == 0) return;
  const std::size_t rows = c_rows.size() / n;
  if (c_rows.size() % n != 0 || b.size() != k * n || a.size() < (first_row + rows) * k)
    internal_fault("matrix shapes of a product do not agree");
  if (use_avx2()) {
    kernel_avx2(a.data(), b.data(), c_rows.data(), rows, k, n, first_row);
  } else {
    kernel_base(a.data(), b.data(), c_rows.data(), rows, k, n, first_row);
  }
}

std::size_t row_threads(std::size_t m, std::size_t parallelism) { return std::min(m / 4, parallelism); }

Tensor contract(const Tensor& a, const Tensor& b, std::span<const std::uint64_t> dims, std::span<const Leg> open) {
  std::vector<Leg> contracted;
  std::vector<Leg> a_free;
  for (const Leg leg : a.legs) (holds(b.legs, leg) && !holds(open, leg) ? contracted : a_free).push_back(leg);
  std::vector<Leg> b_free;
  for (const Leg leg : b.legs)
    if (!holds(contracted, leg)) b_free.push_back(leg);

  const std::size_t m = entry_count(a_free, dims);
  const std::size_t k = entry_count(contracted, dims);
  const std::size_t n = entry_count(b_free, dims);

  std::vector<Leg> a_order = a_free;
  a_order.insert(a_order.end(), contracted.begin(), contracted.end());
  std::vector<Leg> b_order = contracted;
  b_order.insert(b_order.end(), b_free.begin(), b_free.end());
  const std::vector<C> a_matrix = permute(a, a_order, dims);
  const std::vector<C> b_matrix = permute(b, b_order, dims);

  std::vector<C> product(times(m, n));
  const std::size_t threads = INNER_WORKER ? 1 : row_threads(m, available_parallelism());
  const unsigned __int128 work = static_cast<unsigned __int128>(m) * k * n;
  if (threads >= 2 && work >= kFanOutWork) {
    const std::size_t chunk = m / threads + (m % threads != 0 ? 1 : 0);
    const std::size_t runs = m / chunk + (m % chunk != 0 ? 1 : 0);
    run_scoped(runs, false, [&](std::size_t run) {
      const std::size_t first = run * chunk;
      const std::size_t rows = std::min(chunk, m - first);
      matmul_into(a_matrix, b_matrix, std::span<C>(product).subspan(first * n, rows * n), k, n, first);
    });
  } else if (n > 0) {
    matmul_into(a_matrix, b_matrix, product, k, n, 0);
  }

  std::vector<Leg> legs = a_free;
  std::vector<Leg> b_only;
  for (const Leg leg : b_free)
    if (!holds(a_free, leg)) b_only.push_back(leg);
  legs.insert(legs.end(), b_only.begin(), b_only.end());
  if (b_only.size() == b_free.size()) return Tensor{std::move(legs), std::move(product)};

  // An open leg both operands hold appears twice among the product's indices;
  // keep the entries where its two indices agree, under a's copy.
  std::vector<Leg> product_legs = a_free;
  product_legs.insert(product_legs.end(), b_free.begin(), b_free.end());
  const auto own = strides_of(product_legs, dims);
  std::vector<std::uint64_t> counts(legs.size());
  std::vector<std::uint64_t> strides(legs.size());
  for (std::size_t i = 0; i < legs.size(); ++i) {
    counts[i] = dims[legs[i]];
    const std::size_t in_a = position(a_free, legs[i]);
    const std::size_t in_b = position(b_free, legs[i]);
    strides[i] = (in_a < a_free.size() ? own[in_a] : 0) + (in_b < b_free.size() ? own[a_free.size() + in_b] : 0);
  }
  const std::size_t total = entry_count(legs, dims);
  return Tensor{std::move(legs), gather(product, counts, strides, total)};
}

void fix_leg(Tensor& t, Leg leg, std::uint64_t value, std::span<const std::uint64_t> dims) {
  const std::size_t at = position(t.legs, leg);
  if (at == t.legs.size()) return;
  const std::uint64_t d = dim_of(leg, dims);
  if (value >= d) internal_fault("a leg fixed beyond its dimension");
  if (t.data.size() != entry_count(t.legs, dims)) internal_fault("tensor data does not match its dimensions");
  std::uint64_t block = 1;
  for (std::size_t i = at + 1; i < t.legs.size(); ++i) block = times(block, dims[t.legs[i]]);
  std::vector<C> kept;
  const std::size_t span = d * block;
  if (span != 0) {
    kept.reserve(t.data.size() / d);
    for (std::size_t start = 0; start < t.data.size(); start += span) {
      const auto from = t.data.begin() + static_cast<std::ptrdiff_t>(start + value * block);
      kept.insert(kept.end(), from, from + static_cast<std::ptrdiff_t>(block));
    }
  }
  t.data = std::move(kept);
  t.legs.erase(t.legs.begin() + static_cast<std::ptrdiff_t>(at));
}

}  // namespace kiv_zuverur::zuverur_tn
