#include "zuverur_sv/zuverur_sv.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <complex>
#include <cstring>
#include <map>
#include <mutex>
#include <random>
#include <thread>
#include <tuple>

#include "numeric/random_gates.test.hpp"

namespace kiv_zuverur::zuverur_sv {
namespace {

using linalg::C;
using gates::Gate;

Gate gate(std::vector<std::uint32_t> qubits, std::vector<C> matrix) {
  Gate g;
  g.qubits = std::move(qubits);
  g.matrix = std::move(matrix);
  return g;
}

const double kH = 1.0 / std::sqrt(2.0);
const std::vector<C> kX = {{0, 0}, {1, 0}, {1, 0}, {0, 0}};
const std::vector<C> kHm = {{kH, 0}, {kH, 0}, {kH, 0}, {-kH, 0}};
const std::vector<C> kZ = {{1, 0}, {0, 0}, {0, 0}, {-1, 0}};
const std::vector<C> kS = {{1, 0}, {0, 0}, {0, 0}, {0, 1}};
std::vector<C> cx_matrix() {
  std::vector<C> m(16);
  m[0] = m[5] = m[11] = m[14] = C{1, 0};
  return m;
}

StateVector zero(std::uint32_t n) {
  auto s = StateVector::zero(n);
  EXPECT_TRUE(s.ok());
  return std::move(s).value();
}

// A state with every amplitude set from a seeded generator.
StateVector random_state(std::uint32_t n, std::uint64_t seed) {
  StateVector s = zero(n);
  std::mt19937_64 rng(seed);
  std::uniform_real_distribution<double> d(-1.0, 1.0);
  for (std::size_t i = 0; i < s.re.size(); ++i) {
    s.re[i] = d(rng);
    s.im[i] = d(rng);
  }
  return s;
}

using random_gates::random_unitary;

// The plain definition of a dense gate, accumulated in the one order every
// kernel uses: row r of each group from +0.0, columns in order.
void reference_apply(StateVector& s, const Gate& g) {
  const std::size_t k = g.qubits.size();
  const std::size_t dim = std::size_t{1} << k;
  const std::uint32_t n = s.n_qubits;
  std::uint64_t mask = 0;
  for (auto q : g.qubits) mask |= std::uint64_t{1} << (n - 1 - q);
  auto at = [&](std::uint64_t base, std::size_t pattern) {
    std::uint64_t i = base;
    for (std::size_t j = 0; j < k; ++j)
      if ((pattern >> (k - 1 - j)) & 1) i |= std::uint64_t{1} << (n - 1 - g.qubits[j]);
    return i;
  };
  std::vector<double> xr(dim), xi(dim);
  for (std::uint64_t base = 0; base < s.re.size(); ++base) {
    if (base & mask) continue;
    for (std::size_t c = 0; c < dim; ++c) {
      xr[c] = s.re[at(base, c)];
      xi[c] = s.im[at(base, c)];
    }
    for (std::size_t r = 0; r < dim; ++r) {
      double ar = 0.0, ai = 0.0;
      for (std::size_t c = 0; c < dim; ++c) {
        const C m = g.matrix[r * dim + c];
        ar = ar + (m.re * xr[c] - m.im * xi[c]);
        ai = ai + (m.im * xr[c] + m.re * xi[c]);
      }
      s.re[at(base, r)] = ar;
      s.im[at(base, r)] = ai;
    }
  }
}

double max_diff(const StateVector& a, const StateVector& b) {
  double m = 0;
  for (std::size_t i = 0; i < a.re.size(); ++i)
    m = std::max({m, std::abs(a.re[i] - b.re[i]), std::abs(a.im[i] - b.im[i])});
  return m;
}

bool same_bits(const StateVector& a, const StateVector& b) { return a.re == b.re && a.im == b.im; }

// ---------------------------------------------------------------------------
// Threaded slices and reductions

struct SliceRecord {
  std::uint64_t offset, length;
  bool operator<(const SliceRecord& o) const { return offset < o.offset; }
  bool operator==(const SliceRecord&) const = default;
};

std::vector<SliceRecord> slices_of(std::uint64_t n, std::uint64_t align, std::size_t processors) {
  std::vector<double> re(n), im(n);
  std::vector<SliceRecord> seen;
  std::mutex lock;
  ProcessorOverride p(processors);
  par_slices(re, im, align, [&](std::span<double> r, std::span<double> i, std::uint64_t off) {
    EXPECT_EQ(r.size(), i.size());
    EXPECT_EQ(r.data(), re.data() + off);
    std::lock_guard<std::mutex> g(lock);
    seen.push_back({off, r.size()});
  });
  std::sort(seen.begin(), seen.end());
  return seen;
}

TEST(ParSlices, CutsIntoAlignedSlicesPerThreadCount) {
  const std::uint64_t m = std::uint64_t{1} << 20;
  EXPECT_EQ(slices_of(m, 1, 3),
            (std::vector<SliceRecord>{{0, 349526}, {349526, 349526}, {699052, 349524}}));
  EXPECT_EQ(slices_of(m, 1, 8),
            (std::vector<SliceRecord>{{0, 1 << 18}, {1 << 18, 1 << 18}, {2 << 18, 1 << 18}, {3 << 18, 1 << 18}}));
  EXPECT_EQ(slices_of(m >> 1, 1, 2), (std::vector<SliceRecord>{{0, 1 << 18}, {1 << 18, 1 << 18}}));
  // Below 2^19 amplitudes, one processor, or fewer aligned units than threads:
  // one call on the whole arrays.
  EXPECT_EQ(slices_of(m >> 2, 1, 8), (std::vector<SliceRecord>{{0, 1 << 18}}));
  EXPECT_EQ(slices_of(m, 1, 1), (std::vector<SliceRecord>{{0, m}}));
  EXPECT_EQ(slices_of(m, m / 2, 2), (std::vector<SliceRecord>{{0, m / 2}, {m / 2, m / 2}}));
  EXPECT_EQ(slices_of(m, m / 2, 4), (std::vector<SliceRecord>{{0, m}}));  // 2 units, 4 threads
  EXPECT_EQ(slices_of(1, 1, 8), (std::vector<SliceRecord>{{0, 1}}));
}

TEST(ParSlices, OneThreadFlagKeepsEverythingOnTheCaller) {
  ONE_THREAD = true;
  const auto seen = slices_of(std::uint64_t{1} << 20, 1, 8);
  ONE_THREAD = false;
  EXPECT_EQ(seen, (std::vector<SliceRecord>{{0, 1 << 20}}));
}

// Terms of widely different magnitudes, so that any change of the order of
// additions changes the total.
double wild_term(std::uint64_t i) {
  const double scale = std::ldexp(1.0, static_cast<int>((i * 2654435761u) % 97) - 48);
  return scale * (1.0 + static_cast<double>(i % 7) / 3.0) * ((i % 3 == 0) ? -1.0 : 1.0);
}

TEST(ChunkedSum, SameBitsForEveryProcessorCount) {
  for (std::uint64_t n : {std::uint64_t{1}, std::uint64_t{32}, std::uint64_t{1} << 10, std::uint64_t{1} << 20}) {
    // The fixed order: min(n, 64) chunks of equal size, each from +0.0, then
    // the partial sums in chunk order from +0.0.
    const std::uint64_t chunks = std::min<std::uint64_t>(n, 64), size = n / chunks;
    double expected = 0.0;
    for (std::uint64_t c = 0; c < chunks; ++c) {
      double part = 0.0;
      for (std::uint64_t i = c * size; i < (c + 1) * size; ++i) part = part + wild_term(i);
      expected = expected + part;
    }
    for (std::size_t p : {1, 6, 64}) {
      ProcessorOverride o(p);
      const double got = StateVector::chunked_sum(n, wild_term);
      EXPECT_EQ(std::bit_cast<std::uint64_t>(got), std::bit_cast<std::uint64_t>(expected)) << n << " " << p;
    }
  }
}

TEST(ChunkedSum, SingleNegativeZeroTermGivesPositiveZero) {
  const double got = StateVector::chunked_sum(1, [](std::uint64_t) { return -0.0; });
  EXPECT_FALSE(std::signbit(got));
}

TEST(ChunkedSum, ThreadsOnlyForLargeSumsAndNeverUnderOneThread) {
  const auto caller = std::this_thread::get_id();
  auto threads_seen = [&](std::uint64_t n) {
    std::mutex lock;
    bool other = false;
    (void)StateVector::chunked_sum(n, [&](std::uint64_t) {
      if (std::this_thread::get_id() != caller) {
        std::lock_guard<std::mutex> g(lock);
        other = true;
      }
      return 1.0;
    });
    return other;
  };
  ProcessorOverride o(8);
  EXPECT_FALSE(threads_seen(std::uint64_t{1} << 18));
  EXPECT_TRUE(threads_seen(std::uint64_t{1} << 20));
  ONE_THREAD = true;
  EXPECT_FALSE(threads_seen(std::uint64_t{1} << 20));
  ONE_THREAD = false;
}

// ---------------------------------------------------------------------------
// The state and its checks

TEST(StateVector, ZeroStates) {
  auto big = StateVector::zero(33);
  ASSERT_FALSE(big.ok());
  EXPECT_EQ(big.error(), SvError::too_large());
  EXPECT_EQ(big.error().debug(), "TooLarge");
  EXPECT_EQ(SvError::bad_gate(4).debug(), "BadGate(4)");

  StateVector s0 = zero(0);
  ASSERT_EQ(s0.re.size(), 1u);
  EXPECT_EQ(s0.re[0], 1.0);
  EXPECT_EQ(s0.im[0], 0.0);

  StateVector s = zero(20);  // mapped zero-filled arrays
  EXPECT_EQ(s.re.size(), std::size_t{1} << 20);
  EXPECT_EQ(s.re[0], 1.0);
  EXPECT_EQ(s.norm2(), 1.0);
  StateVector copy = s;
  copy.re[5] = 2.0;
  EXPECT_EQ(s.re[5], 0.0);
}

TEST(StateVector, QubitZeroIsTheMostSignificantBit) {
  StateVector a = zero(3);
  ASSERT_TRUE(a.apply(gate({0}, kX)).ok());
  EXPECT_EQ(a.re[4], 1.0);
  EXPECT_EQ(a.re[0], 0.0);
  StateVector b = zero(3);
  ASSERT_TRUE(b.apply(gate({2}, kX)).ok());
  EXPECT_EQ(b.re[1], 1.0);
}

TEST(StateVector, CheckRefusesMalformedGates) {
  struct Case {
    std::vector<std::uint32_t> qubits;
    std::size_t entries;
    bool ok;
  };
  const std::vector<Case> cases = {
      {{}, 1, false},        {{1, 1}, 16, false}, {{4}, 4, false},  {{0, 1}, 15, false},
      {{3, 0}, 16, true},    {{2}, 4, true},      {{0, 1, 2}, 64, true}, {{0, 5}, 16, false},
  };
  for (const auto& c : cases) {
    const auto status = StateVector::check(4, gate(c.qubits, std::vector<C>(c.entries)), 7);
    EXPECT_EQ(status.ok(), c.ok) << c.qubits.size() << " " << c.entries;
    if (!c.ok) {
      EXPECT_EQ(status.error(), SvError::bad_gate(7));
    }
  }
  StateVector s = random_state(3, 1);
  const StateVector before = s;
  EXPECT_EQ(s.apply(gate({0, 3}, cx_matrix())).error(), SvError::bad_gate(0));
  EXPECT_TRUE(same_bits(s, before));
}

// ---------------------------------------------------------------------------
// Dense kernels

TEST(Kernels, DiagonalGatesTouchOnlyWhatTheyChange) {
  StateVector s = random_state(4, 2);
  const StateVector before = s;
  ASSERT_TRUE(s.apply(gate({1}, kZ)).ok());
  for (std::uint64_t i = 0; i < 16; ++i) {
    const bool set = (i & 4) != 0;
    EXPECT_EQ(s.re[i], set ? -before.re[i] : before.re[i]);
    EXPECT_EQ(s.im[i], set ? -before.im[i] : before.im[i]);
  }
  // S leaves the amplitudes of qubit 3 at 0 bit for bit, even an infinite one.
  StateVector t = random_state(4, 3);
  t.im[0] = INFINITY;
  t.re[2] = -0.0;
  const StateVector tb = t;
  ASSERT_TRUE(t.apply(gate({3}, kS)).ok());
  for (std::uint64_t i = 0; i < 16; i += 2) {
    EXPECT_EQ(std::bit_cast<std::uint64_t>(t.re[i]), std::bit_cast<std::uint64_t>(tb.re[i]));
    EXPECT_EQ(std::bit_cast<std::uint64_t>(t.im[i]), std::bit_cast<std::uint64_t>(tb.im[i]));
  }
  // Off-diagonal -0.0 still counts as diagonal (the infinite amplitude stays
  // untouched); a NaN there does not (the dense product spreads it).
  StateVector u = tb;
  std::vector<C> negzero = kZ;
  negzero[1] = C{-0.0, -0.0};
  ASSERT_TRUE(u.apply(gate({3}, negzero)).ok());
  EXPECT_EQ(u.im[0], INFINITY);
  EXPECT_EQ(u.re[0], tb.re[0]);
  StateVector v = tb;
  std::vector<C> nan = kZ;
  nan[2] = C{NAN, 0};
  ASSERT_TRUE(v.apply(gate({3}, nan)).ok());
  EXPECT_TRUE(std::isnan(v.re[1]));
}

TEST(Kernels, GateWithoutQubitsScalesEverything) {
  StateVector s = random_state(3, 4);
  const StateVector before = s;
  s.apply_unchecked(gate({}, {C{1, 0}}));
  EXPECT_TRUE(same_bits(s, before));
  s.apply_unchecked(gate({}, {C{0, 2}}));
  for (std::uint64_t i = 0; i < 8; ++i) {
    EXPECT_EQ(s.re[i], 0 * before.re[i] - 2 * before.im[i]);
    EXPECT_EQ(s.im[i], 2 * before.re[i] + 0 * before.im[i]);
  }
}

TEST(Kernels, QubitOrderOfTheMatrixMatters) {
  // CX listed on [1, 0]: qubit 1 controls, qubit 0 is the target.
  StateVector s = zero(2);
  ASSERT_TRUE(s.apply(gate({0}, kX)).ok());  // |10>: qubit 0 set
  ASSERT_TRUE(s.apply(gate({1, 0}, cx_matrix())).ok());
  EXPECT_EQ(s.re[2], 1.0);  // control qubit 1 is 0: unchanged
  StateVector t = zero(2);
  ASSERT_TRUE(t.apply(gate({1}, kX)).ok());  // |01>
  ASSERT_TRUE(t.apply(gate({1, 0}, cx_matrix())).ok());
  EXPECT_EQ(t.re[3], 1.0);
}

// A gate of random entries on `qubits` of an n-qubit state, applied with
// `processors` threads.
struct GateCase {
  std::uint32_t n;
  std::vector<std::uint32_t> qubits;
  std::size_t processors;
};

// Every path of the kernels (whole blocks, four stripes, half blocks, single
// call; lanes of 1, 2, 4 and 8; vector and portable forms) gives the plain
// definition bit for bit.
TEST(Kernels, EveryPathGivesThePlainDefinition) {
  std::mt19937_64 rng(11);
  const std::vector<GateCase> cases = {
      {20, {19}, 8},            // stride 1, whole blocks on threads
      {20, {18}, 8},            // stride 2
      {20, {0}, 8},             // one block: halves shared out
      {20, {0, 1}, 8},          // four stripes
      {20, {0, 5}, 8},          // halves with groups
      {20, {1, 0}, 8},          // four stripes, reversed order
      {20, {14, 19}, 8},        // whole blocks, lowest position 0
      {12, {3, 11, 7}, 1},      // k = 3 with lowest position 0
      {12, {3, 8, 7}, 1},       // k = 3 consecutive bases
      {12, {0, 4, 9, 11}, 1},   // k = 4, lowest position 0
      {12, {0, 4, 9, 10}, 1},   // k = 4, consecutive bases
      {12, {2, 6, 11, 1, 8}, 1},  // k = 5, lowest position 0
      {12, {2, 6, 10, 1, 8}, 1},  // k = 5
      {12, {3, 4, 5, 6, 7, 8}, 1},    // k = 6 at positions 3 … 8: eight lanes
      {12, {6, 7, 8, 9, 10, 11}, 1},  // k = 6 at positions 0 … 5: one group at a time
      {20, {0, 2, 4, 6, 8}, 8},       // k = 5, one block, halves
      {20, {0, 1, 2}, 8},             // k = 3, halves with groups
  };
  for (bool portable : {false, true}) {
    std::optional<PortableKernels> p;
    if (portable) p.emplace();
    for (const auto& c : cases) {
      ProcessorOverride o(c.processors);
      const Gate g = gate(c.qubits, random_unitary(std::size_t{1} << c.qubits.size(), rng));
      StateVector s = random_state(c.n, 5);
      StateVector ref = s;
      s.apply_unchecked(g);
      reference_apply(ref, g);
      EXPECT_TRUE(same_bits(s, ref)) << "portable " << portable << " qubits " << c.qubits.size() << " first "
                                     << c.qubits[0];
    }
  }
}

TEST(Kernels, KernelBlockOnASliceWithRelativePositions) {
  std::mt19937_64 rng(12);
  const Gate g = gate({1, 2}, random_unitary(4, rng));  // bits 1 and 0 of a 3-qubit state
  StateVector whole = random_state(3, 6);
  StateVector ref = whole;
  reference_apply(ref, g);
  // The same gate on two slices of 4 amplitudes, positions taken relative.
  const std::vector<std::uint64_t> offsets = {0, 1, 2, 3};
  const std::vector<std::uint32_t> sorted = {0, 1};
  for (std::size_t half = 0; half < 2; ++half)
    kernel_block(whole.re.span().subspan(half * 4, 4), whole.im.span().subspan(half * 4, 4), g.matrix, offsets,
                 sorted);
  EXPECT_TRUE(same_bits(whole, ref));
}

// ---------------------------------------------------------------------------
// Readings: probabilities, collapse, expectations, sampling

TEST(Readings, ProbabilityOne) {
  StateVector s = zero(2);
  s.re[0] = 0.0;
  s.re[1] = 1.0;  // qubit 1 set
  s.re[3] = 1.0;  // both set: squared norm 2
  EXPECT_EQ(s.probability_one(0), 1.0);
  EXPECT_EQ(s.probability_one(1), 2.0);  // not divided by the norm
  EXPECT_EQ(s.probability_one(2), 0.0);
  EXPECT_EQ(s.probability_one(99), 0.0);
}

TEST(Readings, Collapse) {
  StateVector s = zero(3);
  EXPECT_EQ(s.collapse(3, false).error(), SvError::bad_gate(0));
  const StateVector before = s;
  auto p = s.collapse(0, true);
  ASSERT_TRUE(p.ok());
  EXPECT_EQ(*p, 0.0);
  EXPECT_TRUE(same_bits(s, before));

  StateVector one = zero(1);
  one.re[0] = 0.6;
  one.re[1] = 0.8;
  auto q = one.collapse(0, false);
  ASSERT_TRUE(q.ok());
  EXPECT_NEAR(*q, 0.36, 1e-15);
  EXPECT_NEAR(one.re[0], 1.0, 1e-15);
  EXPECT_EQ(one.re[1], 0.0);

  // A larger state on threads: kept amplitudes scaled, the others cleared.
  ProcessorOverride o(3);
  StateVector big = random_state(20, 8);
  const StateVector orig = big;
  auto r = big.collapse(7, true);
  ASSERT_TRUE(r.ok());
  const double scale = 1.0 / std::sqrt(*r);
  const std::uint64_t mask = std::uint64_t{1} << 12;
  for (std::uint64_t i = 0; i < big.re.size(); i += 997) {
    EXPECT_EQ(big.re[i], (i & mask) ? orig.re[i] * scale : 0.0);
    EXPECT_EQ(big.im[i], (i & mask) ? orig.im[i] * scale : 0.0);
  }
  EXPECT_NEAR(big.norm2(), 1.0, 1e-12);
}

TEST(Readings, PauliExpectations) {
  using P = std::pair<std::uint32_t, char>;
  StateVector s = random_state(3, 9);
  EXPECT_EQ(s.expectation(std::vector<P>{}), s.norm2());
  EXPECT_EQ(s.expectation(std::vector<P>{{1, 'I'}}), s.norm2());

  StateVector z = zero(1);
  EXPECT_EQ(z.expectation(std::vector<P>{{0, 'Z'}}), 1.0);
  StateVector two = zero(2);
  two.re[0] = 0.0;
  two.re[2] = 1.0;
  EXPECT_EQ(two.expectation(std::vector<P>{{0, 'Z'}}), -1.0);
  EXPECT_EQ(two.expectation(std::vector<P>{{1, 'Z'}}), 1.0);

  StateVector y = zero(1);
  y.re[0] = kH;
  y.im[1] = kH;
  EXPECT_NEAR(y.expectation(std::vector<P>{{0, 'Y'}}), 1.0, 1e-15);
  EXPECT_NEAR(y.expectation(std::vector<P>{{0, 'X'}}), 0.0, 1e-15);
  StateVector x = zero(1);
  x.re[0] = kH;
  x.re[1] = kH;
  EXPECT_NEAR(x.expectation(std::vector<P>{{0, 'X'}}), 1.0, 1e-15);

  // Against the matrix definition on a random state: <ψ|X⊗Y⊗Z|ψ>.
  StateVector r = random_state(3, 10);
  StateVector applied = r;
  const std::vector<C> ym = {{0, 0}, {0, -1}, {0, 1}, {0, 0}};
  reference_apply(applied, gate({0}, kX));
  reference_apply(applied, gate({1}, ym));
  reference_apply(applied, gate({2}, kZ));
  double expected = 0;
  for (std::size_t i = 0; i < 8; ++i) expected += r.re[i] * applied.re[i] + r.im[i] * applied.im[i];
  EXPECT_NEAR(r.expectation(std::vector<P>{{0, 'X'}, {1, 'Y'}, {2, 'Z'}}), expected, 1e-13);
  const double yy = r.expectation(std::vector<P>{{0, 'Y'}, {2, 'Y'}});
  StateVector a2 = r;
  reference_apply(a2, gate({0}, ym));
  reference_apply(a2, gate({2}, ym));
  double e2 = 0;
  for (std::size_t i = 0; i < 8; ++i) e2 += r.re[i] * a2.re[i] + r.im[i] * a2.im[i];
  EXPECT_NEAR(yy, e2, 1e-13);
}

// The uniforms of the sampler, in shot order.
std::vector<double> uniforms(std::uint64_t shots, std::uint64_t seed) {
  std::vector<double> u;
  std::uint64_t state = seed;
  for (std::uint64_t s = 0; s < shots; ++s) {
    state += 0x9e3779b97f4a7c15ULL;
    std::uint64_t z = (state ^ (state >> 30)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
    z ^= z >> 31;
    u.push_back((static_cast<double>(z >> 11) + 0.5) * 0x1.0p-53);
  }
  return u;
}

TEST(Readings, SampleByShot) {
  StateVector s = zero(2);
  EXPECT_TRUE(s.sample(0, 1).empty());
  // |ψ|² = (0.25, 0.25, 0, 0.5): uniforms below 0.25 go to 0, below 0.5 to 1,
  // the rest to 3; entry s belongs to shot s.
  s.re[0] = 0.5;
  s.re[1] = 0.5;
  s.re[3] = std::sqrt(0.5);
  const auto u = uniforms(200, 42);
  const auto got = s.sample(200, 42);
  ASSERT_EQ(got.size(), 200u);
  const double total = s.norm2();
  const double c0 = (0.25) / total, c1 = c0 + 0.25 / total;
  for (std::size_t i = 0; i < 200; ++i) {
    const std::uint64_t expected = u[i] < c0 ? 0 : (u[i] < c1 ? 1 : 3);
    EXPECT_EQ(got[i], expected) << i;
  }
  EXPECT_EQ(s.sample(200, 42), got);
  // Twice the state: the same draws.
  StateVector twice = s;
  for (std::size_t i = 0; i < 4; ++i) twice.re[i] *= std::sqrt(2.0);
  EXPECT_EQ(twice.sample(200, 42), got);
  // Zero norm: every shot on the last index.
  StateVector none = zero(2);
  none.re[0] = 0.0;
  EXPECT_EQ(none.sample(5, 1), std::vector<std::uint64_t>(5, 3));
}

TEST(Readings, UniformOnABoundaryGoesToTheNextIndex) {
  // Find a seed whose first uniform u is the square of a double a; with b²
  // making the squared norm exactly 1, the cumulative sum after index 0 is
  // exactly u, and the shot must go to index 1.
  bool found = false;
  for (std::uint64_t seed = 1; seed < 1000 && !found; ++seed) {
    const double u = uniforms(1, seed)[0];
    double a = std::sqrt(u);
    for (int step = 0; step < 8 && a * a != u; ++step) a = std::nextafter(a, a * a < u ? 2.0 : 0.0);
    if (a * a != u) continue;
    const double b = std::sqrt(1.0 - u);
    if (a * a + b * b != 1.0) continue;
    found = true;
    StateVector s = zero(1);
    s.re[0] = a;
    s.re[1] = b;
    ASSERT_EQ(s.norm2(), 1.0);
    EXPECT_EQ(s.sample(1, seed), std::vector<std::uint64_t>{1});
  }
  EXPECT_TRUE(found);
}

// ---------------------------------------------------------------------------
// Controlled gates

SvOp::Controlled controlled(std::vector<std::uint32_t> controls, std::uint32_t target, std::vector<C> m) {
  SvOp::Controlled op;
  op.controls = std::move(controls);
  op.target = target;
  std::copy(m.begin(), m.end(), op.matrix.begin());
  return op;
}

TEST(Controlled, ToffoliSwapsTheLastTwoAmplitudesExactly) {
  StateVector s = random_state(3, 13);
  const StateVector before = s;
  ASSERT_TRUE(s.apply_controlled(controlled({0, 1}, 2, kX)).ok());
  for (int i = 0; i < 6; ++i) {
    EXPECT_EQ(s.re[i], before.re[i]);
    EXPECT_EQ(s.im[i], before.im[i]);
  }
  EXPECT_EQ(s.re[6], before.re[7]);
  EXPECT_EQ(s.im[6], before.im[7]);
  EXPECT_EQ(s.re[7], before.re[6]);
  EXPECT_EQ(s.im[7], before.im[6]);
}

TEST(Controlled, CheckRefusesRepeatsAndOutOfRange) {
  const std::vector<SvOp::Controlled> bad = {
      controlled({0, 0}, 2, kX), controlled({1}, 1, kX), controlled({3}, 0, kX), controlled({0}, 3, kX)};
  for (const auto& op : bad) {
    StateVector s = random_state(3, 14);
    const StateVector before = s;
    EXPECT_EQ(s.apply_controlled(op).error(), SvError::bad_gate(0));
    EXPECT_EQ(StateVector::check_controlled(3, op, 9).error(), SvError::bad_gate(9));
    EXPECT_TRUE(same_bits(s, before));
  }
  EXPECT_TRUE(StateVector::check_controlled(3, controlled({}, 2, kX), 0).ok());
}

TEST(Controlled, KindsAndSubspace) {
  // No controls: an ordinary one-qubit gate.
  std::mt19937_64 rng(15);
  const auto u = random_unitary(2, rng);
  StateVector a = random_state(5, 16), b = a;
  ASSERT_TRUE(a.apply_controlled(controlled({}, 2, u)).ok());
  reference_apply(b, gate({2}, u));
  EXPECT_LT(max_diff(a, b), 1e-15);

  // Controlled Z: only the amplitudes with controls and target at 1 change sign.
  StateVector z = random_state(4, 17);
  const StateVector zb = z;
  ASSERT_TRUE(z.apply_controlled(controlled({0, 3}, 1, kZ)).ok());
  for (std::uint64_t i = 0; i < 16; ++i) {
    const bool all = (i & 8) && (i & 4) && (i & 1);
    EXPECT_EQ(z.re[i], all ? -zb.re[i] : zb.re[i]);
    EXPECT_EQ(z.im[i], all ? -zb.im[i] : zb.im[i]);
  }

  // diag(1, e^{iφ}) takes the phase kind: the target-0 amplitude is not
  // touched even when infinite; with u00 = 1 + 1e-300i it is recomputed.
  const std::vector<C> phase = {{1, 0}, {0, 0}, {0, 0}, {std::cos(0.3), std::sin(0.3)}};
  StateVector p = zero(1);
  p.re[0] = INFINITY;
  p.re[1] = 0.5;
  ASSERT_TRUE(p.apply_controlled(controlled({}, 0, phase)).ok());
  EXPECT_EQ(p.re[0], INFINITY);
  EXPECT_EQ(p.im[0], 0.0);
  auto general = phase;
  general[0] = C{1, 1e-300};
  StateVector g = zero(1);
  g.re[0] = INFINITY;
  g.re[1] = 0.5;
  ASSERT_TRUE(g.apply_controlled(controlled({}, 0, general)).ok());
  EXPECT_EQ(g.im[0], INFINITY);

  // k = n - 1 controls: a single pair.
  StateVector one = random_state(4, 18);
  const StateVector ob = one;
  ASSERT_TRUE(one.apply_controlled(controlled({0, 1, 3}, 2, u)).ok());
  // Controls 0, 1, 3 at 1: the pair (13, 15).
  for (std::uint64_t i = 0; i < 16; ++i)
    if (i != 13 && i != 15) {
      EXPECT_EQ(one.re[i], ob.re[i]);
    }
  EXPECT_NE(one.re[15], ob.re[15]);
  EXPECT_NE(one.re[13], ob.re[13]);
}

TEST(Controlled, ThreadsGiveTheSameBits) {
  std::mt19937_64 rng(19);
  const auto u = random_unitary(2, rng);
  for (const auto& op : {controlled({3}, 17, u), controlled({19}, 0, u), controlled({5, 9}, 12, kX),
                         controlled({2}, 19, kZ)}) {
    StateVector serial = random_state(20, 20), threaded = serial, portable = serial;
    {
      ProcessorOverride o(1);
      StateVector::controlled_unchecked(serial, op);
    }
    {
      ProcessorOverride o(8);
      StateVector::controlled_unchecked(threaded, op);
    }
    {
      PortableKernels p;
      StateVector::controlled_unchecked(portable, op);
    }
    EXPECT_TRUE(same_bits(serial, threaded));
    EXPECT_TRUE(same_bits(serial, portable));
  }
}

// ---------------------------------------------------------------------------
// Fusion

// The product of a list applied to a state, by the plain definition.
StateVector run_plain(StateVector s, const std::vector<Gate>& list) {
  for (const auto& g : list) reference_apply(s, g);
  return s;
}

TEST(Fusion, Rules) {
  EXPECT_TRUE(fuse({}, 3).empty());
  const Gate h0 = gate({0}, kHm), cx01 = gate({0, 1}, cx_matrix()), x1 = gate({1}, kX);
  for (std::uint64_t w : {0, 1, 2}) {
    const auto f = fuse({h0, cx01, x1}, w);
    ASSERT_EQ(f.size(), 1u) << w;
    EXPECT_EQ(f[0].qubits, (std::vector<std::uint32_t>{0, 1}));
    const StateVector s = random_state(2, 21);
    EXPECT_LT(max_diff(run_plain(s, f), run_plain(s, {h0, cx01, x1})), 1e-15);
  }
  // One-qubit gates on a qubit no wider gate touches: one gate at the end.
  const auto g = fuse({gate({3}, kHm), cx01, gate({3}, kS)}, 2);
  ASSERT_EQ(g.size(), 2u);
  EXPECT_EQ(g[0].qubits, (std::vector<std::uint32_t>{0, 1}));
  EXPECT_EQ(g[1].qubits, (std::vector<std::uint32_t>{3}));
  // Width 3: blocks in the order the qubits are met.
  const Gate cx12 = gate({1, 2}, cx_matrix()), cx34 = gate({3, 4}, cx_matrix());
  const auto b = fuse({cx01, cx12, cx34}, 3);
  ASSERT_EQ(b.size(), 2u);
  EXPECT_EQ(b[0].qubits, (std::vector<std::uint32_t>{0, 1, 2}));
  EXPECT_EQ(b[1].qubits, (std::vector<std::uint32_t>{3, 4}));
  // A gate wider than the width stays alone; the next gate starts a block.
  std::mt19937_64 rng(22);
  const Gate wide = gate({0, 1, 2, 3}, random_unitary(16, rng));
  const Gate cx23 = gate({2, 3}, cx_matrix());
  const auto c = fuse({cx01, wide, cx12, cx23}, 3);
  ASSERT_EQ(c.size(), 3u);
  EXPECT_EQ(c[1].qubits.size(), 4u);
  EXPECT_EQ(c[2].qubits, (std::vector<std::uint32_t>{1, 2, 3}));
}

TEST(Fusion, KeepsTheProductOfRandomLists) {
  std::mt19937_64 rng(23);
  std::vector<Gate> list;
  for (int i = 0; i < 40; ++i) {
    const std::size_t k = 1 + rng() % 3;
    std::vector<std::uint32_t> qs;
    while (qs.size() < k) {
      const std::uint32_t q = static_cast<std::uint32_t>(rng() % 6);
      if (std::find(qs.begin(), qs.end(), q) == qs.end()) qs.push_back(q);
    }
    list.push_back(gate(qs, random_unitary(std::size_t{1} << k, rng)));
  }
  const StateVector s = random_state(6, 24);
  const StateVector expected = run_plain(s, list);
  for (std::uint64_t w = 0; w <= 6; ++w) EXPECT_LT(max_diff(run_plain(s, fuse(list, w)), expected), 1e-12) << w;
}

TEST(Fusion, EmbedPutsTheFirstBlockQubitOnTop) {
  const Gate x1 = gate({1}, kX);
  const std::vector<std::uint32_t> block = {1, 0};
  const auto m = embed(x1, block);
  // X ⊗ I: rows 0..3, ones at (0,2), (1,3), (2,0), (3,1).
  for (std::size_t r = 0; r < 4; ++r)
    for (std::size_t c = 0; c < 4; ++c) EXPECT_EQ(m[r * 4 + c].re, (r ^ c) == 2 ? 1.0 : 0.0) << r << c;
}

// ---------------------------------------------------------------------------
// Scheduled runs

std::vector<Gate> random_circuit(std::uint32_t n, int layers, std::uint64_t seed) {
  std::mt19937_64 rng(seed);
  std::vector<Gate> list;
  for (int l = 0; l < layers; ++l) {
    for (std::uint32_t q = 0; q < n; ++q) {
      if (rng() % 4 == 0) {
        const double a = static_cast<double>(rng() % 1000) / 100.0;
        list.push_back(gate({q}, {{1, 0}, {0, 0}, {0, 0}, {std::cos(a), std::sin(a)}}));  // a phase
      } else {
        list.push_back(gate({q}, random_unitary(2, rng)));
      }
    }
    for (std::uint32_t q = static_cast<std::uint32_t>(l % 2); q + 1 < n; q += 2) {
      const std::uint32_t other = static_cast<std::uint32_t>((q + 1 + rng() % (n - 1)) % n);
      const std::uint32_t p = other == q ? q + 1 : other;
      list.push_back(gate({q, p}, rng() % 3 == 0 ? cx_matrix() : random_unitary(4, rng)));
    }
    if (l % 2 == 1) list.push_back(gate({0, n / 2, n - 1}, random_unitary(8, rng)));
  }
  return list;
}

TEST(Scheduled, RandomCircuitMatchesGateByGateAndIgnoresThreadCount) {
  const std::uint32_t n = 20;
  const auto list = random_circuit(n, 2, 25);
  StateVector start = zero(n);
  {
    ProcessorOverride o(8);
    for (std::uint32_t q = 0; q < n; ++q) start.apply_unchecked(gate({q}, kHm));
  }
  StateVector plain = start;
  for (const auto& g : list) plain.apply_unchecked(g);
  for (std::uint64_t width = 1; width <= 5; ++width) {
    StateVector one = start, eight = start;
    {
      ProcessorOverride o(1);
      ASSERT_TRUE(one.run_scheduled(list, width).ok());
    }
    {
      ProcessorOverride o(8);
      ASSERT_TRUE(eight.run_scheduled(list, width).ok());
    }
    EXPECT_LT(max_diff(one, plain), 1e-12) << width;
    EXPECT_TRUE(same_bits(one, eight)) << width;
  }
}

TEST(Scheduled, PortableAndVectorKernelsGiveTheSameBits) {
  const std::uint32_t n = 14;
  const auto list = random_circuit(n, 4, 26);
  StateVector a = random_state(n, 27), b = a;
  ASSERT_TRUE(a.run_scheduled(list, 4).ok());
  {
    PortableKernels p;
    ASSERT_TRUE(b.run_scheduled(list, 4).ok());
  }
  EXPECT_TRUE(same_bits(a, b));
}

// The forms this processor can run, the portable one first.
std::vector<KernelForm> runnable_forms() {
  std::vector<KernelForm> forms;
  for (KernelForm f : {KernelForm::Portable, KernelForm::Avx2, KernelForm::Avx512})
    if (kernel_form_available(f)) forms.push_back(f);
  return forms;
}

TEST(KernelForms, ForcingAFormAndFallingBack) {
  EXPECT_TRUE(kernel_form_available(KernelForm::Portable));
  const KernelForm widest = kernel_form();
  {
    ForcedKernels f(KernelForm::Portable);
    EXPECT_EQ(kernel_form(), KernelForm::Portable);
    EXPECT_FALSE(vector_kernels_active());
    {
      // A form the processor lacks runs as the widest one it has.
      ForcedKernels g(KernelForm::Avx512);
      EXPECT_EQ(kernel_form(), kernel_form_available(KernelForm::Avx512) ? KernelForm::Avx512 : widest);
    }
    EXPECT_EQ(kernel_form(), KernelForm::Portable);
  }
  EXPECT_EQ(kernel_form(), widest);
  {
    PortableKernels p;
    EXPECT_EQ(kernel_form(), KernelForm::Portable);
  }
  EXPECT_EQ(kernel_form(), widest);
}

// Fused gates of 1 to 5 qubits at low and high positions, controlled steps,
// diagonal gates and whole circuits: every form gives the bytes of the
// portable one, with one and with eight threads; single dense gates also give
// the plain definition.
TEST(KernelForms, EveryFormGivesTheSameBytes) {
  const auto forms = runnable_forms();
  std::mt19937_64 rng(41);
  const std::vector<GateCase> gate_cases = {
      {12, {11}, 1},  {12, {10}, 1},  {12, {9}, 1},  {12, {8}, 1},  {12, {0}, 1},
      {12, {10, 11}, 1},  {12, {11, 9}, 1},  {12, {0, 6}, 1},  {12, {8, 7}, 1},
      // Two-qubit gates with their lower position inside a vector: both
      // positions there, or the upper one just above it or far from it.
      {12, {9, 10}, 1},  {12, {8, 9}, 1},  {12, {11, 5}, 1},  {12, {4, 10}, 1},  {20, {18, 19}, 8},
      {12, {3, 11, 7}, 1},  {12, {3, 8, 7}, 1},  {12, {9, 10, 11}, 1},  {12, {2, 1, 0}, 1},
      {12, {0, 4, 9, 11}, 1},  {12, {0, 4, 9, 10}, 1},  {12, {5, 6, 7, 8}, 1},  {12, {11, 10, 9, 8}, 1},
      {12, {2, 6, 11, 1, 8}, 1},  {12, {2, 6, 10, 1, 8}, 1},  {12, {7, 8, 9, 10, 11}, 1},  {12, {0, 1, 2, 3, 4}, 1},
      {12, {4, 5, 6, 7, 8}, 1},  {12, {3, 4, 5, 6, 7, 8}, 1},
      {20, {19}, 8},  {20, {16}, 8},  {20, {0}, 8},  {20, {0, 1}, 8},  {20, {1, 0}, 8},  {20, {0, 5}, 8},
      {20, {17, 18, 19}, 8},  {20, {0, 1, 2}, 8},  {20, {0, 1, 2, 3}, 8},  {20, {16, 17, 18, 19}, 8},
      {20, {12, 3, 15, 7}, 8},  {20, {0, 2, 4, 6, 8}, 8},  {20, {15, 16, 17, 18, 19}, 8},
      {20, {3, 9, 12, 14, 17}, 8},
      // One block whose halves are shared out, the lowest position 0.
      {20, {0, 19}, 8},  {20, {0, 17, 19}, 8},  {20, {0, 10, 17, 18, 19}, 8},
  };
  // Every gate starts from the same random state of its size: drawn once a size.
  std::map<std::uint32_t, StateVector> starts;
  for (const auto& c : gate_cases) {
    const std::size_t dim = std::size_t{1} << c.qubits.size();
    std::vector<C> m = random_unitary(dim, rng);
    std::vector<C> d(dim * dim);  // a diagonal of phases, some exactly 1
    for (std::size_t r = 0; r < dim; ++r) d[r * dim + r] = r % 3 == 0 ? C{1, 0} : m[r];
    if (!starts.contains(c.n)) starts.emplace(c.n, random_state(c.n, 42));
    for (const Gate& g : {gate(c.qubits, m), gate(c.qubits, d)}) {
      const StateVector& start = starts.at(c.n);
      StateVector ref = start;
      reference_apply(ref, g);
      for (KernelForm f : forms) {
        for (std::size_t processors : {std::size_t{1}, c.processors}) {
          ForcedKernels forced(f);
          ProcessorOverride o(processors);
          StateVector s = start;
          s.apply_unchecked(g);
          EXPECT_TRUE(same_bits(s, ref)) << "form " << static_cast<int>(f) << " processors " << processors
                                         << " qubits " << c.qubits.size() << " first " << c.qubits[0];
        }
      }
    }
  }
  const auto u = random_unitary(2, rng);
  const StateVector controlled_start = random_state(20, 43);
  for (const auto& op : {controlled({3}, 17, u), controlled({19}, 0, u), controlled({}, 19, u),
                         controlled({0, 1}, 18, u), controlled({5, 9}, 12, kX), controlled({2}, 19, kS)}) {
    const StateVector& start = controlled_start;
    StateVector ref = start;
    {
      ForcedKernels forced(KernelForm::Portable);
      ProcessorOverride o(1);
      StateVector::controlled_unchecked(ref, op);
    }
    for (KernelForm f : forms) {
      for (std::size_t processors : {1, 8}) {
        ForcedKernels forced(f);
        ProcessorOverride o(processors);
        StateVector s = start;
        StateVector::controlled_unchecked(s, op);
        EXPECT_TRUE(same_bits(s, ref)) << "form " << static_cast<int>(f) << " target " << op.target;
      }
    }
  }
  for (std::uint32_t n : {12u, 16u}) {
    const auto list = random_circuit(n, 6, 44 + n);
    const StateVector start = random_state(n, 45);
    for (std::uint64_t width = 1; width <= 5; ++width) {
      StateVector ref = start;
      {
        ForcedKernels forced(KernelForm::Portable);
        ProcessorOverride o(1);
        ASSERT_TRUE(ref.run_scheduled(list, width).ok());
      }
      for (KernelForm f : forms) {
        for (std::size_t processors : {1, 8}) {
          ForcedKernels forced(f);
          ProcessorOverride o(processors);
          StateVector s = start;
          ASSERT_TRUE(s.run_scheduled(list, width).ok());
          EXPECT_TRUE(same_bits(s, ref)) << "form " << static_cast<int>(f) << " processors " << processors
                                         << " n " << n << " width " << width;
        }
      }
    }
  }
}

TEST(Scheduled, RefusesBeforeApplyingAnything) {
  StateVector s = random_state(4, 28);
  const StateVector before = s;
  EXPECT_TRUE(s.run_scheduled({}, 3).ok());
  EXPECT_TRUE(same_bits(s, before));
  std::vector<Gate> list(5, gate({0}, kHm));
  list.push_back(gate({4}, kX));
  EXPECT_EQ(s.run_scheduled(list, 3).error(), SvError::bad_gate(5));
  EXPECT_TRUE(same_bits(s, before));
}

TEST(Scheduled, TileParameters) {
  const auto p1 = detail::schedule(9, {gate({0}, kHm)}, 1);
  EXPECT_TRUE(p1.plain);
  const auto p2 = detail::schedule(10, {gate({0}, kHm)}, 1);
  EXPECT_FALSE(p2.plain);
  EXPECT_EQ(std::tie(p2.t, p2.a, p2.cap), std::make_tuple(8u, 5u, 3u));
  ASSERT_EQ(p2.stages.size(), 1u);
  const auto g2 = detail::geometry(10, p2.a, p2.stages[0].high);
  EXPECT_EQ(g2.tiles, 4u);
  EXPECT_EQ(g2.tile_amplitudes, 256u);
  const auto p3 = detail::schedule(20, {gate({0}, kHm)}, 8);
  EXPECT_EQ(std::tie(p3.t, p3.a, p3.cap), std::make_tuple(15u, 5u, 10u));
  EXPECT_EQ(detail::geometry(20, p3.a, p3.stages[0].high).tiles, 32u);
  // Smallest tiled n per processor count.
  for (auto [p, n] : std::vector<std::pair<std::size_t, std::uint32_t>>{{2, 11}, {4, 12}, {8, 13}, {16, 14}, {64, 16}}) {
    EXPECT_TRUE(detail::schedule(n - 1, {}, p).plain) << p;
    EXPECT_FALSE(detail::schedule(n, {}, p).plain) << p;
  }
}

TEST(Scheduled, StageBuilding) {
  std::mt19937_64 rng(29);
  const std::uint32_t n = 10;  // P = 1: a = 5, cap = 3
  auto on_bits = [&](std::vector<std::uint32_t> bits) {
    std::vector<std::uint32_t> qs;
    for (auto b : bits) qs.push_back(n - 1 - b);
    return gate(qs, random_unitary(std::size_t{1} << bits.size(), rng));
  };
  // A gate with more than cap new high bits: a whole-vector stage, the
  // gates before it a stage of their own.
  const auto a = detail::schedule(n, {on_bits({6}), on_bits({5, 7, 8, 9})}, 1);
  ASSERT_EQ(a.stages.size(), 2u);
  EXPECT_FALSE(a.stages[0].whole);
  EXPECT_TRUE(a.stages[1].whole);
  // S = {6, 7, 8}, then a gate on 6 … 9: new stage with S = its four bits
  // (tiles of 2^9), and the next dense gate starts another stage.
  const auto b = detail::schedule(n, {on_bits({6, 7, 8}), on_bits({6, 7, 8, 9}), on_bits({0, 1})}, 1);
  ASSERT_EQ(b.stages.size(), 3u);
  EXPECT_EQ(b.stages[1].high, (std::vector<std::uint32_t>{6, 7, 8, 9}));
  EXPECT_EQ(detail::geometry(n, b.a, b.stages[1].high).tile_amplitudes, 512u);
  // Diagonal gates only: one stage, S filled from a upwards: contiguous tiles.
  const Gate z0 = gate({0}, kZ), s9 = gate({9}, kS);
  const auto c = detail::schedule(n, {z0, s9, z0}, 1);
  ASSERT_EQ(c.stages.size(), 1u);
  EXPECT_EQ(c.stages[0].high, (std::vector<std::uint32_t>{5, 6, 7}));
  const auto gc = detail::geometry(n, c.a, c.stages[0].high);
  EXPECT_EQ(gc.lo, 8u);
  EXPECT_TRUE(gc.hi.empty());
  // These cuttings still give the gate-by-gate result.
  for (const auto& list : {std::vector<Gate>{on_bits({6}), on_bits({5, 7, 8, 9}), z0, on_bits({9, 0})},
                           std::vector<Gate>{on_bits({6, 7, 8}), on_bits({6, 7, 8, 9}), s9, on_bits({0, 1, 9})}}) {
    ProcessorOverride o(1);
    StateVector s = random_state(n, 30), ref = s;
    ASSERT_TRUE(s.run_scheduled(list, 1).ok());
    for (const auto& g : list) ref.apply_unchecked(g);
    EXPECT_TRUE(same_bits(s, ref));
  }
}

TEST(RunOps, ChecksEveryStepFirstAndRunsInOrder) {
  StateVector s = random_state(4, 31);
  const StateVector before = s;
  EXPECT_TRUE(s.run_ops({}, 3).ok());
  std::vector<SvOp> steps;
  for (int i = 0; i < 5; ++i) steps.push_back(SvOp{SvOp::Dense{gate({1}, kHm)}});
  steps.push_back(SvOp{controlled({4}, 0, kX)});
  EXPECT_EQ(s.run_ops(steps, 3).error(), SvError::bad_gate(5));
  EXPECT_TRUE(same_bits(s, before));

  // Dense, controlled, dense: two scheduled runs around the controlled step.
  std::mt19937_64 rng(32);
  const Gate g1 = gate({0, 2}, random_unitary(4, rng)), g2 = gate({1}, random_unitary(2, rng));
  const auto ctrl = controlled({0, 2}, 3, random_unitary(2, rng));
  const std::vector<SvOp> ok = {SvOp{SvOp::Dense{g1}}, SvOp{ctrl}, SvOp{SvOp::Dense{g2}}};
  StateVector t = before, ref = before;
  ASSERT_TRUE(t.run_ops(ok, 3).ok());
  ref.apply_unchecked(g1);
  StateVector::controlled_unchecked(ref, ctrl);
  ref.apply_unchecked(g2);
  EXPECT_TRUE(same_bits(t, ref));
}

}  // namespace
}  // namespace kiv_zuverur::zuverur_sv
