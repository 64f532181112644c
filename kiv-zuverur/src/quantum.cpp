#include "quantum.hpp"

#include <algorithm>
#include <bit>
#include <bitset>
#include <limits>
#include <utility>

#include "domain_tags.hpp"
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

// Calls f(a, b) for the pairs first … first + count − 1.
template <class F>
void pairs_in(Amplitude* amps, const Pairs& p, u64 first, u64 count, F f) {
  if (count == 0) return;
  if (p.controls == 0) {
    // Runs of consecutive lower indices, one per block of 2^target pairs.
    for (u64 ord = first, end = first + count; ord < end;) {
      const u64 low = ord & (p.step - 1);
      const u64 run = std::min(p.step - low, end - ord);
      Amplitude* a = amps + (((ord - low) << 1) | low);
      Amplitude* b = a + p.step;
      for (u64 i = 0; i < run; ++i) f(a[i], b[i]);
      ord += run;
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

// Pairs handed to one worker at a time; a gate with fewer than two such
// shares runs on the calling thread alone.
constexpr u64 kPairShare = u64{1} << 13;

// Calls f(a, b) for every pair of the gate, spread over the pool's threads.
// Pairs are disjoint and each is updated on its own, so any division of them
// gives the same amplitudes.
template <class F>
void for_each_pair(Amplitude* amps, unsigned n_qubits, unsigned target, u64 controls, const pool::Pool& pool, F f) {
  const Pairs p = pairs_of(n_qubits, target, controls);
  const u64 shares = (p.count + kPairShare - 1) / kPairShare;
  if (shares < 2 || pool.threads < 2) {
    pairs_in(amps, p, 0, p.count, f);
    return;
  }
  pool.each(static_cast<std::size_t>(shares), [&](std::size_t j) {
    const u64 first = static_cast<u64>(j) * kPairShare;
    pairs_in(amps, p, first, std::min(kPairShare, p.count - first), f);
  });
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

// A tile: 2^15 consecutive amplitudes (512 KiB), which stay in a core's
// cache while a run of gates acts on them.
constexpr unsigned kTileBits = 15;

u64 control_mask(const Gate& g) {
  u64 controls = 0;
  for (std::uint8_t c : g.controls) controls |= u64{1} << c;
  return controls;
}

// A run of gates, all with targets inside a tile, applied tile by tile: every pair of such a gate lies in one tile, and each tile sees the
// gates in their order, so each amplitude goes through the same updates as
// gate after gate over the whole state. A control above the tile makes the
// whole tile take part or not.
void apply_tiled(std::span<Amplitude> amplitudes, std::span<const Gate> run, const pool::Pool& pool) {
  constexpr u64 tile = u64{1} << kTileBits;
  constexpr u64 inside = tile - 1;
  const u64 tiles = amplitudes.size() >> kTileBits;
  const auto one_tile = [&](std::size_t t) {
    const u64 base = static_cast<u64>(t) << kTileBits;
    for (const Gate& g : run) {
      const u64 controls = control_mask(g);
      if ((controls & ~inside & base) != (controls & ~inside)) continue;
      apply_pairs(amplitudes.data() + base, kTileBits, g, controls & inside, pool::Pool{});
    }
  };
  if (pool.threads < 2) {
    for (u64 t = 0; t < tiles; ++t) one_tile(static_cast<std::size_t>(t));
  } else {
    pool.each(static_cast<std::size_t>(tiles), one_tile);
  }
}

}  // namespace

Result<StateVector, ZuverurError> Circuit::simulate_from(std::size_t threads) const {
  KIV_CHECK(validate());
  if (n_qubits >= kQubitLimit) return ZuverurError{ZuverurError::TooManyQubits{n_qubits}};
  StateVector state;
  state.n_qubits = n_qubits;
  state.amplitudes.assign(std::size_t{1} << n_qubits, Amplitude{});
  state.amplitudes[0] = {kOne, 0};
  // Workers only for a state that gives each of them shares of pairs.
  const std::size_t workers = (std::size_t{1} << n_qubits) >= 4 * kPairShare ? threads : 1;
  pool::scoped(workers, [&](pool::Pool pool) {
    const std::span<const Gate> all(gates);
    for (std::size_t i = 0; i < all.size();) {
      // Consecutive gates whose pairs stay inside a tile go over the state
      // once, not once each.
      std::size_t end = i;
      while (n_qubits > kTileBits && end < all.size() && all[end].target < kTileBits) ++end;
      if (end - i >= 2) {
        apply_tiled(state.amplitudes, all.subspan(i, end - i), pool);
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
      for_each_pair(amps, n_qubits, t, controls, pool, [s](Amplitude& a, Amplitude& b) {
        const std::int64_t ar = fixed_mul(a.re, s), ai = fixed_mul(a.im, s);
        const Amplitude na{wadd(ar, fixed_mul(b.re, s)), wadd(ai, fixed_mul(b.im, s))};
        b = {wadd(ar, fixed_mul(b.re, -s)), wadd(ai, fixed_mul(b.im, -s))};
        a = na;
      });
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
      for_each_pair(amps, n_qubits, t, controls, pool, [u11](Amplitude&, Amplitude& b) { b = times(u11, b); });
      return;
    }
  }
  internal_fault("not a base gate: " + std::to_string(static_cast<unsigned>(gate.base)));
}

}  // namespace

std::vector<std::uint64_t> StateVector::sample_shots(std::uint64_t seed, std::uint64_t shots) const {
  std::vector<std::uint64_t> counts(amplitudes.size(), 0);
  if (amplitudes.empty()) return counts;
  const u128 limit = u128{1} << 127;
  std::vector<u128> cumulative(amplitudes.size());
  u128 total = 0;
  for (std::size_t i = 0; i < amplitudes.size(); ++i) {
    const Amplitude& a = amplitudes[i];
    // Each square is below 2^126 and the running total stays below 2^127
    // before each step, so nothing wraps.
    total += static_cast<u128>(static_cast<i128>(a.re) * a.re) + static_cast<u128>(static_cast<i128>(a.im) * a.im);
    if (total >= limit) return counts;
    cumulative[i] = total;
  }
  if (total == 0) return counts;
  splitmix::SplitMix64 rng(seed);
  const std::size_t last = amplitudes.size() - 1;
  for (std::uint64_t shot = 0; shot < shots; ++shot) {
    const u128 r = static_cast<u128>(rng.next()) % total;
    auto found = std::upper_bound(cumulative.begin(), cumulative.end(), r);
    std::size_t outcome = static_cast<std::size_t>(found - cumulative.begin());
    ++counts[std::min(outcome, last)];
  }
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
