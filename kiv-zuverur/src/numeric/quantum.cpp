#include "quantum.hpp"

#include <immintrin.h>

#include <algorithm>
#include <atomic>
#include <bit>
#include <bitset>
#include <limits>
#include <optional>
#include <utility>

#include "domain_tags.hpp"
#include "large_pages.hpp"
#include "pool.hpp"
#include "splitmix.hpp"
#include "text.hpp"

namespace kiv_zuverur::quantum {

namespace {

using u64 = std::uint64_t;
using i128 = __int128;
using u128 = unsigned __int128;

constexpr std::array<std::string_view, 10> kBaseNames = {"I", "X", "Y", "Z", "H", "S", "Sdg", "T", "Tdg", "P"};

// 2^30·cos(2π/2^k) and 2^30·sin(2π/2^k), rounded to nearest, indexed by k
// (index 0 is unused).
constexpr std::array<Amplitude, kMaxPhaseExponent + 1> kPhase = {{
    {0, 0},
    {-1073741824, 0},
    {0, 1073741824},
    {759250125, 759250125},
    {992008094, 410903207},
    {1053110176, 209476638},
    {1068571464, 105245103},
    {1072448455, 52686014},
    {1073418433, 26350943},
    {1073660973, 13176464},
    {1073721611, 6588356},
    {1073736771, 3294193},
    {1073740561, 1647099},
    {1073741508, 823550},
    {1073741745, 411775},
    {1073741804, 205887},
    {1073741819, 102944},
    {1073741823, 51472},
    {1073741824, 25736},
    {1073741824, 12868},
    {1073741824, 6434},
    {1073741824, 3217},
    {1073741824, 1608},
    {1073741824, 804},
    {1073741824, 402},
    {1073741824, 201},
    {1073741824, 101},
    {1073741824, 50},
    {1073741824, 25},
    {1073741824, 13},
    {1073741824, 6},
    {1073741824, 3},
    {1073741824, 2},
}};

// Sums, differences and negation of amplitudes wrap around 2^64.
inline std::int64_t wadd(std::int64_t a, std::int64_t b) {
  return static_cast<std::int64_t>(static_cast<u64>(a) + static_cast<u64>(b));
}
inline std::int64_t wsub(std::int64_t a, std::int64_t b) {
  return static_cast<std::int64_t>(static_cast<u64>(a) - static_cast<u64>(b));
}
inline std::int64_t wneg(std::int64_t a) { return static_cast<std::int64_t>(u64{0} - static_cast<u64>(a)); }

inline std::int64_t fixed_mul(std::int64_t a, std::int64_t b) {
  const i128 p = static_cast<i128>(a) * static_cast<i128>(b) + (i128{1} << (kFractionBits - 1));
  return static_cast<std::int64_t>(static_cast<u64>(p >> kFractionBits));
}

// The matrix entry e times the amplitude a, each real product rounded alone.
inline Amplitude times(Amplitude e, Amplitude a) {
  return {wsub(fixed_mul(a.re, e.re), fixed_mul(a.im, e.im)), wadd(fixed_mul(a.re, e.im), fixed_mul(a.im, e.re))};
}

// The pairs of a gate are (amplitude i, amplitude i + 2^target) for every
// index i whose target bit is 0 and whose `controls` bits are all 1, numbered
// 0, 1, … in increasing order of i.
struct Pairs {
  u64 step;  // 2^target
  u64 controls;
  u64 free;   // the bits a pair's lower index may vary in
  u64 count;  // 2^(number of free bits)
};

Pairs pairs_of(unsigned n_qubits, unsigned target, u64 controls) {
  const u64 step = u64{1} << target;
  const u64 free = ((u64{1} << n_qubits) - 1) & ~controls & ~step;
  return Pairs{step, controls, free, u64{1} << std::popcount(free)};
}

// The bits of `ordinal` placed, lowest first, on the set bits of `mask`.
u64 deposit(u64 ordinal, u64 mask) {
  u64 out = 0;
  for (u64 m = mask; m != 0 && ordinal != 0; m &= m - 1, ordinal >>= 1) {
    if ((ordinal & 1) != 0) out |= m & (~m + 1);
  }
  return out;
}

// Calls f(a, b) for the pairs first … first + count − 1; where pairs lie
// side by side (no controls), runs of them go to run(a, b, length) instead,
// which must do to each pair what f does.
template <class F, class R>
void pairs_in(Amplitude* amps, const Pairs& p, u64 first, u64 count, F f, R run) {
  if (count == 0) return;
  if (p.controls == 0) {
    // Runs of consecutive lower indices, one per block of 2^target pairs.
    for (u64 ord = first, end = first + count; ord < end;) {
      const u64 low = ord & (p.step - 1);
      const u64 length = std::min(p.step - low, end - ord);
      Amplitude* a = amps + (((ord - low) << 1) | low);
      run(a, a + p.step, length);
      ord += length;
    }
    return;
  }
  // Walk the subsets of the free bits in increasing order.
  u64 x = deposit(first, p.free);
  for (u64 k = 0; k < count; ++k) {
    const u64 i = x | p.controls;
    f(amps[i], amps[i | p.step]);
    x = (x - p.free) & p.free;
  }
}

// The run kernel that calls f pair by pair.
template <class F>
auto pair_by_pair(F f) {
  return [f](Amplitude* a, Amplitude* b, u64 length) {
    for (u64 i = 0; i < length; ++i) f(a[i], b[i]);
  };
}

// Pairs handed to one worker at a time; a gate with fewer than two such
// shares runs on the calling thread alone.
constexpr u64 kPairShare = u64{1} << 13;

// Calls f(a, b) for every pair of the gate, spread over the pool's threads,
// runs of pairs side by side through `run` (see `pairs_in`). Pairs are
// disjoint and each is updated on its own, so any division of them gives
// the same amplitudes.
template <class F, class R>
void for_each_pair(Amplitude* amps, unsigned n_qubits, unsigned target, u64 controls, const pool::Pool& pool, F f,
                   R run) {
  const Pairs p = pairs_of(n_qubits, target, controls);
  const u64 shares = (p.count + kPairShare - 1) / kPairShare;
  if (shares < 2 || pool.threads < 2) {
    pairs_in(amps, p, 0, p.count, f, run);
    return;
  }
  pool.each(static_cast<std::size_t>(shares), [&](std::size_t j) {
    const u64 first = static_cast<u64>(j) * kPairShare;
    pairs_in(amps, p, first, std::min(kPairShare, p.count - first), f, run);
  });
}

template <class F>
void for_each_pair(Amplitude* amps, unsigned n_qubits, unsigned target, u64 controls, const pool::Pool& pool, F f) {
  for_each_pair(amps, n_qubits, target, controls, pool, f, pair_by_pair(f));
}

// Applies the gate to the pairs of a state of n qubits under the control
// bits `controls`.
void apply_pairs(Amplitude* amps, unsigned n_qubits, const Gate& gate, u64 controls, const pool::Pool& pool);

ZuverurError invalid(std::string text) { return ZuverurError{ZuverurError::Invalid{std::move(text)}}; }

}  // namespace

std::string_view base_name(BaseGate base) {
  const auto i = static_cast<std::size_t>(base);
  if (i >= kBaseNames.size()) internal_fault("not a base gate: " + std::to_string(i));
  return kBaseNames[i];
}

std::string ZuverurError::message() const {
  struct Visit {
    std::string operator()(const Malformed& e) const { return "malformed KQC: " + e.text; }
    std::string operator()(const Invalid& e) const { return "invalid circuit: " + e.text; }
    std::string operator()(const Contract& e) const { return "contract mismatch: " + e.text; }
    std::string operator()(const TooManyQubits& e) const { return "too many qubits: " + std::to_string(e.qubits); }
  };
  return std::visit(Visit{}, value);
}

std::string ZuverurError::debug() const {
  struct Visit {
    std::string operator()(const Malformed& e) const { return "Malformed(" + text::quoted(e.text) + ")"; }
    std::string operator()(const Invalid& e) const { return "Invalid(" + text::quoted(e.text) + ")"; }
    std::string operator()(const Contract& e) const { return "Contract(" + text::quoted(e.text) + ")"; }
    std::string operator()(const TooManyQubits& e) const { return "TooManyQubits(" + std::to_string(e.qubits) + ")"; }
  };
  return std::visit(Visit{}, value);
}

std::int64_t mul(std::int64_t a, std::int64_t b) { return fixed_mul(a, b); }

Result<Unit, ZuverurError> Circuit::validate() const {
  if (gates.size() > std::numeric_limits<std::uint32_t>::max()) {
    return invalid(std::to_string(gates.size()) + " ops, more than u32::MAX");
  }
  const std::string n = std::to_string(n_qubits);
  for (const Gate& g : gates) {
    if (g.target >= n_qubits) return invalid("target " + std::to_string(g.target) + " ≥ n_qubits " + n);
    if (g.controls.size() > 255) return invalid(std::to_string(g.controls.size()) + " controls, more than 255");
    std::bitset<256> seen;
    for (std::uint8_t c : g.controls) {
      if (c >= n_qubits) return invalid("control " + std::to_string(c) + " ≥ n_qubits " + n);
      if (c == g.target) return invalid("control " + std::to_string(c) + " equals target");
      if (seen[c]) return invalid("control " + std::to_string(c) + " repeated");
      seen[c] = true;
    }
    if (g.base == BaseGate::P) {
      if (g.k == 0 || g.k > kMaxPhaseExponent) {
        return invalid("P(k) with k=" + std::to_string(g.k) + " out of 1..=" + std::to_string(kMaxPhaseExponent));
      }
    } else if (g.k != 0) {
      return invalid(std::string(base_name(g.base)) + " with param " + std::to_string(g.k) + "; only P takes one");
    }
  }
  return Unit{};
}

Result<StateVector, ZuverurError> Circuit::simulate_from() const { return simulate_from(1); }

namespace {

// A chunk: 2^15 amplitudes (512 KiB), which stay in a core's cache while a
// group of gates acts on them.
constexpr unsigned kChunkBits = 15;
constexpr u64 kChunk = u64{1} << kChunkBits;
// Every chunk spans the lowest 6 qubits, so that its amplitudes are read in
// runs of at least 64 (1 KiB).
constexpr unsigned kRunBits = 6;

u64 control_mask(const Gate& g) {
  u64 controls = 0;
  for (std::uint8_t c : g.controls) controls |= u64{1} << c;
  return controls;
}

// The bits of `value` on the set bits of `mask`, packed together lowest first.
u64 compress(u64 value, u64 mask) {
  u64 out = 0;
  unsigned j = 0;
  for (u64 m = mask; m != 0; m &= m - 1, ++j) {
    if ((value & m & (~m + 1)) != 0) out |= u64{1} << j;
  }
  return out;
}

// The qubits a chunk of a group spans: the lowest kRunBits, the targets of
// the group's gates, then the lowest others until there are kChunkBits.
u64 chunk_qubits(u64 targets) {
  u64 spanned = targets | ((u64{1} << kRunBits) - 1);
  for (unsigned q = 0; std::popcount(spanned) < static_cast<int>(kChunkBits); ++q) spanned |= u64{1} << q;
  return spanned;
}

// One gate of a group as a chunk sees it: the target and the controls that
// lie inside the chunk renumbered as the chunk's own qubits; the controls
// outside it decide for a whole chunk at once.
struct ChunkGate {
  Gate gate;
  u64 inside = 0;   // controls, renumbered
  u64 outside = 0;  // controls, as qubits of the state
};

// Where a worker gathers a chunk that is not a contiguous block of the state.
thread_local std::vector<Amplitude> chunk_buffer;

// A group of consecutive gates whose targets all lie in `spanned`, applied
// chunk by chunk: the state splits into 2^(n − 15) chunks, one for each value
// of the qubits outside `spanned`, and every pair of every gate of the group
// lies inside one chunk. Each chunk sees the gates in their order, so each
// amplitude goes through the same updates as gate after gate over the whole
// state, and chunks are disjoint, so any division of them over the threads
// gives the same bits. A chunk whose qubits are the lowest 15 is a contiguous
// block and is updated where it lies; any other is gathered from its runs of
// consecutive amplitudes, updated and written back.
void apply_grouped(std::span<Amplitude> amplitudes, unsigned n_qubits, std::span<const Gate> group, u64 spanned,
                   const pool::Pool& pool) {
  const u64 outside_qubits = ((u64{1} << n_qubits) - 1) & ~spanned;
  std::vector<ChunkGate> gates;
  gates.reserve(group.size());
  for (const Gate& g : group) {
    ChunkGate local{g, compress(control_mask(g), spanned), control_mask(g) & outside_qubits};
    local.gate.target = static_cast<std::uint8_t>(std::popcount(spanned & ((u64{1} << g.target) - 1)));
    gates.push_back(std::move(local));
  }
  const bool contiguous = spanned == kChunk - 1;
  const u64 run = u64{1} << std::countr_one(spanned);
  const u64 runs_at = spanned & ~(run - 1);  // the chunk's qubits above its runs
  const auto one_chunk = [&](std::size_t c) {
    const u64 base = deposit(static_cast<u64>(c), outside_qubits);
    Amplitude* chunk = amplitudes.data() + base;
    if (!contiguous) {
      chunk_buffer.resize(kChunk);
      chunk = chunk_buffer.data();
      u64 x = 0;
      for (Amplitude* to = chunk;; to += run) {
        std::copy_n(amplitudes.data() + (base | x), run, to);
        x = (x - runs_at) & runs_at;
        if (x == 0) break;
      }
    }
    for (const ChunkGate& g : gates) {
      if ((g.outside & ~base) != 0) continue;
      apply_pairs(chunk, kChunkBits, g.gate, g.inside, pool::Pool{});
    }
    if (!contiguous) {
      u64 x = 0;
      for (const Amplitude* from = chunk;; from += run) {
        std::copy_n(from, run, amplitudes.data() + (base | x));
        x = (x - runs_at) & runs_at;
        if (x == 0) break;
      }
    }
  };
  const u64 chunks = amplitudes.size() >> kChunkBits;
  if (pool.threads < 2) {
    for (u64 c = 0; c < chunks; ++c) one_chunk(static_cast<std::size_t>(c));
  } else {
    pool.each(static_cast<std::size_t>(chunks), one_chunk);
  }
}

}  // namespace

Result<StateVector, ZuverurError> Circuit::simulate_from(std::size_t threads) const {
  KIV_CHECK(validate());
  if (n_qubits >= kQubitLimit) return ZuverurError{ZuverurError::TooManyQubits{n_qubits}};
  StateVector state;
  state.n_qubits = n_qubits;
  const std::size_t size = std::size_t{1} << n_qubits;
  state.amplitudes.reserve(size);
  advise_large_pages(state.amplitudes.data(), size * sizeof(Amplitude));
  state.amplitudes.assign(size, Amplitude{});
  state.amplitudes[0] = {kOne, 0};
  // Workers only for a state that gives each of them shares of pairs.
  const std::size_t workers = (std::size_t{1} << n_qubits) >= 4 * kPairShare ? threads : 1;
  pool::scoped(workers, [&](pool::Pool pool) {
    const std::span<const Gate> all(gates);
    for (std::size_t i = 0; i < all.size();) {
      // Consecutive gates whose targets fit in one chunk's qubits go over
      // the state once, not once each.
      std::size_t end = i;
      u64 targets = 0;
      while (n_qubits > kChunkBits && end < all.size()) {
        const u64 more = targets | (u64{1} << all[end].target);
        if (std::popcount(more | ((u64{1} << kRunBits) - 1)) > static_cast<int>(kChunkBits)) break;
        targets = more;
        ++end;
      }
      if (end - i >= 2) {
        apply_grouped(state.amplitudes, n_qubits, all.subspan(i, end - i), chunk_qubits(targets), pool);
        i = end;
      } else {
        apply(state.amplitudes, n_qubits, all[i], pool);
        ++i;
      }
    }
  });
  return state;
}

void apply(std::span<Amplitude> amplitudes, std::uint8_t n_qubits, const Gate& gate) {
  apply(amplitudes, n_qubits, gate, pool::Pool{});
}

void apply(std::span<Amplitude> amplitudes, std::uint8_t n_qubits, const Gate& gate, const pool::Pool& pool) {
  // Callers validate; these checks only keep a broken caller from writing
  // outside the state.
  if (n_qubits >= 64 || amplitudes.size() != (std::size_t{1} << n_qubits) || gate.target >= n_qubits) {
    internal_fault("a bit-exact gate applied outside its state");
  }
  for (std::uint8_t c : gate.controls) {
    if (c >= n_qubits || c == gate.target) internal_fault("a bit-exact gate applied with a bad control");
  }
  apply_pairs(amplitudes.data(), n_qubits, gate, control_mask(gate), pool);
}

namespace {

// The Hadamard on one pair, and a phase u11 on its upper amplitude.
inline void hadamard(Amplitude& a, Amplitude& b) {
  const std::int64_t s = kHalfSqrt2;
  const std::int64_t ar = fixed_mul(a.re, s), ai = fixed_mul(a.im, s);
  const Amplitude na{wadd(ar, fixed_mul(b.re, s)), wadd(ai, fixed_mul(b.im, s))};
  b = {wadd(ar, fixed_mul(b.re, -s)), wadd(ai, fixed_mul(b.im, -s))};
  a = na;
}
constexpr auto kHadamardPair = [](Amplitude& a, Amplitude& b) { hadamard(a, b); };

// Wide kernels: eight 64-bit lanes, four amplitudes, at a time. A part of an
// amplitude within [−2^32, 2^32) times an entry of at most 2^30 in magnitude,
// plus the rounding half, fits in 63 bits: the 64-bit product rounded and
// shifted is then exactly the 128-bit rule's result. Four amplitudes with any
// part outside that range (a state far from unit norm, or wrapped) take the
// 128-bit rule one pair at a time, so every bit is the rule's on any machine.
bool wide_kernels() {
  static const bool has = __builtin_cpu_supports("avx512f") != 0 && __builtin_cpu_supports("avx512dq") != 0;
  return has;
}

#define KIV_QUANTUM_WIDE __attribute__((target("avx512f,avx512dq")))

KIV_QUANTUM_WIDE inline __m512i wide_mul(__m512i x, __m512i entry) {
  const __m512i half = _mm512_set1_epi64(std::int64_t{1} << (kFractionBits - 1));
  // The zero-masked forms: the plain ones start from an undefined register,
  // which the compiler warns of.
  return _mm512_maskz_srai_epi64(0xFF, _mm512_add_epi64(_mm512_mullo_epi64(x, entry), half), kFractionBits);
}

KIV_QUANTUM_WIDE inline bool wide_fits(__m512i x) {
  const __m512i offset = _mm512_set1_epi64(std::int64_t{1} << 32);
  const __m512i limit = _mm512_set1_epi64(std::int64_t{1} << 33);
  return _mm512_cmplt_epu64_mask(_mm512_add_epi64(x, offset), limit) == 0xFF;
}

KIV_QUANTUM_WIDE void hadamard_run_wide(Amplitude* a, Amplitude* b, u64 length) {
  const __m512i s = _mm512_set1_epi64(kHalfSqrt2), minus_s = _mm512_set1_epi64(-kHalfSqrt2);
  u64 i = 0;
  for (; i + 4 <= length; i += 4) {
    const __m512i va = _mm512_loadu_si512(a + i), vb = _mm512_loadu_si512(b + i);
    if (!wide_fits(va) || !wide_fits(vb)) {
      for (u64 j = i; j < i + 4; ++j) hadamard(a[j], b[j]);
      continue;
    }
    const __m512i fa = wide_mul(va, s);
    _mm512_storeu_si512(a + i, _mm512_add_epi64(fa, wide_mul(vb, s)));
    _mm512_storeu_si512(b + i, _mm512_add_epi64(fa, wide_mul(vb, minus_s)));
  }
  for (; i < length; ++i) hadamard(a[i], b[i]);
}

// b = times(u11, b): lanes alternate real and imaginary parts, so the real
// lane takes re·u.re − im·u.im and the imaginary lane im·u.re + re·u.im.
KIV_QUANTUM_WIDE void phase_run_wide(Amplitude u11, Amplitude* b, u64 length) {
  const __m512i re = _mm512_set1_epi64(u11.re), im = _mm512_set1_epi64(u11.im);
  u64 i = 0;
  for (; i + 4 <= length; i += 4) {
    const __m512i vb = _mm512_loadu_si512(b + i);
    if (!wide_fits(vb)) {
      for (u64 j = i; j < i + 4; ++j) b[j] = times(u11, b[j]);
      continue;
    }
    const __m512i by_re = wide_mul(vb, re);
    const __m512i by_im = wide_mul(_mm512_maskz_shuffle_epi32(0xFFFF, vb, static_cast<_MM_PERM_ENUM>(0x4E)), im);
    _mm512_storeu_si512(b + i, _mm512_mask_sub_epi64(_mm512_add_epi64(by_re, by_im), 0x55, by_re, by_im));
  }
  for (; i < length; ++i) b[i] = times(u11, b[i]);
}

void apply_pairs(Amplitude* amps, unsigned n_qubits, const Gate& gate, u64 controls, const pool::Pool& pool) {
  const unsigned t = gate.target;
  const std::int64_t s = kHalfSqrt2;
  switch (gate.base) {
    case BaseGate::I:
      return;
    case BaseGate::X:
      for_each_pair(amps, n_qubits, t, controls, pool, [](Amplitude& a, Amplitude& b) { std::swap(a, b); });
      return;
    case BaseGate::Y:
      for_each_pair(amps, n_qubits, t, controls, pool, [](Amplitude& a, Amplitude& b) {
        const Amplitude na{b.im, wneg(b.re)};
        b = {wneg(a.im), a.re};
        a = na;
      });
      return;
    case BaseGate::Z:
      for_each_pair(amps, n_qubits, t, controls, pool, [](Amplitude&, Amplitude& b) { b = {wneg(b.re), wneg(b.im)}; });
      return;
    case BaseGate::H:
      // Runs of fewer than four pairs (targets 0 and 1) gain nothing from lanes.
      if (wide_kernels() && t >= 2) {
        for_each_pair(amps, n_qubits, t, controls, pool, kHadamardPair, hadamard_run_wide);
      } else {
        for_each_pair(amps, n_qubits, t, controls, pool, kHadamardPair);
      }
      return;
    case BaseGate::S:
      for_each_pair(amps, n_qubits, t, controls, pool, [](Amplitude&, Amplitude& b) { b = {wneg(b.im), b.re}; });
      return;
    case BaseGate::Sdg:
      for_each_pair(amps, n_qubits, t, controls, pool, [](Amplitude&, Amplitude& b) { b = {b.im, wneg(b.re)}; });
      return;
    case BaseGate::T:
    case BaseGate::Tdg:
    case BaseGate::P: {
      Amplitude u11;
      if (gate.base == BaseGate::T) {
        u11 = {s, s};
      } else if (gate.base == BaseGate::Tdg) {
        u11 = {s, -s};
      } else {
        if (gate.k == 0 || gate.k > kMaxPhaseExponent) internal_fault("a bit-exact P gate applied with a bad exponent");
        u11 = kPhase[gate.k];
      }
      const auto phase = [u11](Amplitude&, Amplitude& b) { b = times(u11, b); };
      if (wide_kernels() && t >= 2) {
        for_each_pair(amps, n_qubits, t, controls, pool, phase,
                      [u11](Amplitude*, Amplitude* b, u64 length) { phase_run_wide(u11, b, length); });
      } else {
        for_each_pair(amps, n_qubits, t, controls, pool, phase);
      }
      return;
    }
  }
  internal_fault("not a base gate: " + std::to_string(static_cast<unsigned>(gate.base)));
}

}  // namespace

namespace {

// Amplitudes whose probabilities one entry of the sampling table sums.
constexpr unsigned kSampleBlockBits = 6;
// Draws located together, between merges of the outcomes found.
constexpr u64 kDrawBatch = u64{1} << 16;

u128 probability(const Amplitude& a) {
  return static_cast<u128>(static_cast<i128>(a.re) * a.re) + static_cast<u128>(static_cast<i128>(a.im) * a.im);
}

// The running total of the probabilities at the end of each block of
// 2^kSampleBlockBits amplitudes, or nothing when the total reaches 2^127.
// Each probability is below 2^127 and every partial sum is checked before it
// grows further, so nothing wraps, whichever block a thread sums.
std::optional<std::vector<u128>> block_ends(std::span<const Amplitude> amplitudes, const pool::Pool& pool) {
  constexpr u128 kLimit = u128{1} << 127;
  const std::size_t block = std::size_t{1} << kSampleBlockBits;
  const std::size_t blocks = (amplitudes.size() + block - 1) / block;
  std::vector<u128> ends(blocks);
  std::atomic<bool> over{false};
  const auto sum_block = [&](std::size_t b) {
    u128 sum = 0;
    for (std::size_t i = b * block, end = std::min(amplitudes.size(), i + block); i < end; ++i) {
      sum += probability(amplitudes[i]);
      if (sum >= kLimit) {
        over.store(true, std::memory_order_relaxed);
        return;
      }
    }
    ends[b] = sum;
  };
  if (pool.threads < 2) {
    for (std::size_t b = 0; b < blocks; ++b) sum_block(b);
  } else {
    pool.each(blocks, sum_block);
  }
  if (over.load()) return std::nullopt;
  u128 total = 0;
  for (u128& end : ends) {
    total += end;
    if (total >= kLimit) return std::nullopt;
    end = total;
  }
  return ends;
}

// The first index whose running total exceeds the draw r (below the total).
u64 outcome_of(std::span<const Amplitude> amplitudes, std::span<const u128> ends, u128 r) {
  const std::size_t b = static_cast<std::size_t>(std::upper_bound(ends.begin(), ends.end(), r) - ends.begin());
  u128 running = b == 0 ? 0 : ends[b - 1];
  const std::size_t first = b << kSampleBlockBits;
  const std::size_t end = std::min(amplitudes.size(), first + (std::size_t{1} << kSampleBlockBits));
  for (std::size_t i = first; i < end; ++i) {
    running += probability(amplitudes[i]);
    if (running > r) return i;
  }
  return amplitudes.size() - 1;
}

}  // namespace

std::vector<std::pair<std::uint64_t, std::uint64_t>> StateVector::sample_outcomes(std::uint64_t seed,
                                                                                  std::uint64_t shots,
                                                                                  std::size_t threads) const {
  std::vector<std::pair<u64, u64>> found;
  if (amplitudes.empty() || shots == 0) return found;
  const std::size_t workers = amplitudes.size() >= (std::size_t{1} << 16) ? threads : 1;
  pool::scoped(workers, [&](pool::Pool pool) {
    const auto ends = block_ends(amplitudes, pool);
    if (!ends || ends->back() == 0) return;
    const u128 total = ends->back();
    splitmix::SplitMix64 rng(seed);
    std::vector<u128> draws;
    std::vector<u64> outcomes;
    std::vector<std::pair<u64, u64>> merged;
    for (u64 done = 0; done < shots;) {
      const u64 batch = std::min(kDrawBatch, shots - done);
      draws.resize(batch);
      for (u128& r : draws) r = static_cast<u128>(rng.next()) % total;
      outcomes.resize(batch);
      const auto locate = [&](std::size_t first, std::size_t end) {
        for (std::size_t j = first; j < end; ++j) outcomes[j] = outcome_of(amplitudes, *ends, draws[j]);
      };
      if (pool.threads < 2) {
        locate(0, batch);
      } else {
        pool.split(batch, pool.threads, locate);
      }
      // The batch's outcomes in order, counted, then merged with those
      // found before: only the outcomes drawn are ever held.
      std::sort(outcomes.begin(), outcomes.end());
      merged.clear();
      auto before = found.begin();
      for (std::size_t j = 0; j < outcomes.size();) {
        std::size_t k = j;
        while (k < outcomes.size() && outcomes[k] == outcomes[j]) ++k;
        for (; before != found.end() && before->first < outcomes[j]; ++before) merged.push_back(*before);
        u64 count = k - j;
        if (before != found.end() && before->first == outcomes[j]) count += (before++)->second;
        merged.emplace_back(outcomes[j], count);
        j = k;
      }
      merged.insert(merged.end(), before, found.end());
      found.swap(merged);
      done += batch;
    }
  });
  return found;
}

std::vector<std::uint64_t> StateVector::sample_shots(std::uint64_t seed, std::uint64_t shots) const {
  std::vector<std::uint64_t> counts(amplitudes.size(), 0);
  for (const auto& [index, count] : sample_outcomes(seed, shots, 1)) counts[index] = count;
  return counts;
}

namespace {

void put_le(std::uint8_t* out, std::int64_t v) {
  const u64 u = static_cast<u64>(v);
  for (int i = 0; i < 8; ++i) out[i] = static_cast<std::uint8_t>(u >> (8 * i));
}

// The canonical bytes of amplitudes [first, first + count) into out.
void write_canonical(const Amplitude* amps, std::size_t count, std::uint8_t* out) {
  for (std::size_t i = 0; i < count; ++i) {
    put_le(out + 16 * i, amps[i].re);
    put_le(out + 16 * i + 8, amps[i].im);
  }
}

}  // namespace

std::vector<std::uint8_t> StateVector::canonical_bytes() const {
  std::vector<std::uint8_t> out(16 * amplitudes.size());
  write_canonical(amplitudes.data(), amplitudes.size(), out.data());
  return out;
}

hash::Digest StateVector::statevector_hash() const {
  hash::Blake3Hasher h;
  h.update(std::span<const std::uint8_t>(domain_tags::kFixedState));
  h.update_u8(n_qubits);
  const std::uint8_t fraction_bits[4] = {kFractionBits, 0, 0, 0};
  h.update(std::span<const std::uint8_t>(fraction_bits, 4));
  // Hashed in slices so a large state is never copied whole.
  constexpr std::size_t kSlice = 4096;
  std::array<std::uint8_t, 16 * kSlice> buffer;
  for (std::size_t first = 0; first < amplitudes.size(); first += kSlice) {
    const std::size_t count = std::min(kSlice, amplitudes.size() - first);
    write_canonical(amplitudes.data() + first, count, buffer.data());
    h.update(std::span<const std::uint8_t>(buffer.data(), 16 * count));
  }
  return h.finish();
}

}  // namespace kiv_zuverur::quantum
