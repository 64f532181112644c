/*
 * Simulates cycle benchmarking of a known Pauli noise model and fits a model back from the
 * simulated shots. The learning path turns the true rates into one fidelity per Pauli with
 * exp_neg, draws shots at several depths, takes logarithms with log_of, fits a slope, and maps
 * that slope through exp_neg and half_log to a linear equation in the generator rates. A fixed
 * number of multiplicative updates then solves those equations. After the true rates are quantized
 * everything is integer arithmetic, so the order of operations and each rounding direction are
 * part of the result and of the model's hash.
 */
#include "zuverur_noise.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <limits>

#include "domain_tags.hpp"
#include "hash.hpp"
#include "splitmix.hpp"

namespace kiv_zuverur::zuverur_noise {

namespace {

using I128 = __int128;

// ln 2 in Q20.
constexpr I128 kLn2 = 726817;
// Beyond this exponent e^−x is 0 in Q20.
constexpr I128 kLargestExponent = 45062653;
// The decay estimates' floor, so that every logarithm is finite.
constexpr std::int64_t kFloor = 1048;
// The starting rate of every generator, about 0.01.
constexpr std::int64_t kStartRate = 10485;
// The solver runs this many rounds with no convergence test, so the count itself affects the
// learned rates.
constexpr int kRounds = 200;
// The line fit in learn writes this array's length as a literal 5, so the two must change
// together.
constexpr std::array<std::uint32_t, 5> kDepths = {1, 2, 4, 8, 16};

// A Q20 product, rounded toward minus infinity.
I128 times(I128 a, I128 b) { return (a * b) >> 20; }

// The parity of the qubits where the two Paulis differ in kind: X and Z give 1, so they
// anticommute; XX and ZZ give 2, so they commute.
bool anticommute(std::uint32_t x1, std::uint32_t z1, std::uint32_t x2, std::uint32_t z2) {
  return ((std::popcount(x1 & z2) + std::popcount(z1 & x2)) & 1) == 1;
}

// t + Σ trunc(p_k / k) over k = 3, 5, …, 23, with p_1 = t and
// p_{k+2} = ⌊p_k·⌊t²/2^20⌋ / 2^20⌋: the series of 2·atanh to the 23rd power.
I128 atanh_series(I128 t) {
  const I128 w = times(t, t);
  I128 p = t, sum = t;
  for (int k = 3; k <= 23; k += 2) {
    p = times(p, w);
    // This division truncates toward zero while times rounds down, so the result for −t need not
    // be the exact negative of that for t.
    sum += p / k;
  }
  return sum;
}

// A true rate in Q20: not below 0, rounded half away from zero, NaN as 0,
// saturating at the signed 64-bit range.
std::int64_t quantized(double rate) {
  if (std::isnan(rate) || rate <= 0) return 0;
  const double scaled = std::round(rate * static_cast<double>(kOne));
  // The bound is 2^63; casting a double at or above it to a signed 64-bit integer would be
  // undefined. Infinity also ends here.
  if (scaled >= 9223372036854775808.0) return std::numeric_limits<std::int64_t>::max();
  return static_cast<std::int64_t>(scaled);
}

// The +1 shots among `shots` draws of one stream, each the top 20 bits of an
// output compared with p.
std::uint64_t plus_shots(std::uint64_t seed, std::uint32_t shots, std::int64_t p) {
  splitmix::SplitMix64 random(seed);
  std::uint64_t plus = 0;
  for (std::uint32_t i = 0; i < shots; ++i) {
    // The draw lies in 0 … 2^20 − 1, so p = kOne makes every shot +1.
    if (static_cast<std::int64_t>(random.next() >> 44) < p) ++plus;
  }
  return plus;
}

}  // namespace

// Splits x into k·ln 2 + r, expands e^−r to third order and shifts right by k. For x = 1048576, k
// is 1 and r is 321759; the series gives 771134, and the shift leaves 385567. The cutoff keeps k
// at 61 or less.
std::int64_t exp_neg(I128 x) {
  if (x <= 0) return kOne;
  if (x > kLargestExponent) return 0;
  const I128 k = x / kLn2;
  const I128 r = x - kLn2 * k;
  const I128 r2 = times(r, r);
  const I128 r3 = times(r2, r);
  const I128 f = (kOne - r + r2 / 2 - r3 / 6) >> static_cast<int>(k);
  return f < 0 ? 0 : static_cast<std::int64_t>(f);
}

// Uses ln m = −2·atanh((1 − m) / (1 + m)). For m = 524288, t is 349525, about one third, and the
// result is −726814.
std::int64_t log_of(std::int64_t m) {
  const I128 t = ((I128{1} << 40) - I128{kOne} * m) / (I128{m} + kOne);
  return static_cast<std::int64_t>(2 * atanh_series(-t));
}

std::int64_t half_log(std::int64_t f) {
  // Zero has no finite logarithm, so the result is fixed at 10.0.
  if (f == 0) return 10 * kOne;
  const I128 t = (I128{kOne} * f - (I128{1} << 40)) / (I128{f} + kOne);
  return static_cast<std::int64_t>(-atanh_series(t));
}

// For n = 1 or 2 this yields every non-identity Pauli, 3 or 15 of them. The order fixes the
// columns of learn's tables and the order of the returned rates.
std::vector<Generator> generators(std::uint32_t n) {
  // X, Z, Y as masks on one qubit.
  constexpr std::array<std::pair<std::uint32_t, std::uint32_t>, 3> kLetters = {{{1, 0}, {0, 1}, {1, 1}}};
  std::vector<Generator> out;
  for (std::uint32_t q = 0; q < n; ++q) {
    for (const auto& [x, z] : kLetters) out.push_back(Generator{x << q, z << q, 0});
  }
  if (n == 2) {
    for (const auto& [x0, z0] : kLetters) {
      for (const auto& [x1, z1] : kLetters) out.push_back(Generator{x0 | (x1 << 1), z0 | (z1 << 1), 0});
    }
  }
  return out;
}

std::uint32_t pauli_index(std::uint32_t n, std::uint32_t x, std::uint32_t z) {
  std::uint32_t index = 0;
  for (std::uint32_t q = 0; q < n; ++q) {
    const std::uint32_t xb = (x >> q) & 1U, zb = (z >> q) & 1U;
    const std::uint32_t digit = xb != 0 ? (zb != 0 ? 2 : 1) : (zb != 0 ? 3 : 0);
    index = 4 * index + digit;
  }
  return index;
}

std::vector<std::uint8_t> NoiseModel::canonical_bytes() const {
  std::vector<std::pair<std::uint64_t, std::int64_t>> keyed;
  keyed.reserve(generators.size());
  for (const Generator& g : generators) keyed.emplace_back((std::uint64_t{g.x} << 32) | g.z, g.rate);
  // Sorting makes the bytes independent of generator order; stability keeps generators with equal
  // keys in their given order.
  std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<std::uint8_t> bytes(domain_tags::kNoiseModel.begin(), domain_tags::kNoiseModel.end());
  const auto little_endian = [&bytes](std::uint64_t v) {
    for (int i = 0; i < 8; ++i) bytes.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
  };
  for (const auto& [key, rate] : keyed) {
    little_endian(key);
    little_endian(static_cast<std::uint64_t>(rate));
  }
  return bytes;
}

std::string NoiseModel::hash() const { return hash::hex(hash::blake3(canonical_bytes())); }

LearnResult learn(std::uint32_t n, std::span<const double> true_rates, std::uint32_t learn_shots, std::uint64_t seed) {
  LearnResult result;
  result.truth.generators = generators(n);
  // The highest index read is 4^n − 1, so true_rates must hold 4^n entries.
  for (Generator& g : result.truth.generators) g.rate = quantized(true_rates[pauli_index(n, g.x, g.z)]);
  const std::vector<Generator>& truth = result.truth.generators;

  // The benchmarked Paulis, by x then z, and which generators each
  // anticommutes with.
  const std::uint32_t masks = std::uint32_t{1} << n;
  std::vector<std::pair<std::uint32_t, std::uint32_t>> benchmarked;
  for (std::uint32_t x = 0; x < masks; ++x) {
    for (std::uint32_t z = 0; z < masks; ++z) {
      if (x != 0 || z != 0) benchmarked.emplace_back(x, z);
    }
  }
  const std::size_t count = benchmarked.size(), gens = truth.size();
  // One row per benchmarked Pauli, one column per generator; both the simulation and the solver
  // read this table.
  std::vector<std::uint8_t> flips(count * gens);
  for (std::size_t a = 0; a < count; ++a) {
    for (std::size_t g = 0; g < gens; ++g) {
      flips[a * gens + g] = anticommute(benchmarked[a].first, benchmarked[a].second, truth[g].x, truth[g].z) ? 1 : 0;
    }
  }

  // Each benchmarked Pauli's decay, simulated and fitted, as b_a = −½·ln f̂.
  std::vector<I128> b(count);
  for (std::size_t a = 0; a < count; ++a) {
    I128 x = 0;
    for (std::size_t g = 0; g < gens; ++g) {
      if (flips[a * gens + g] != 0) x += truth[g].rate;
    }
    // Only anticommuting generators damp a Pauli, each by e^(−2·rate), so their rates add in the
    // exponent.
    const I128 fidelity = exp_neg(2 * x);
    I128 sum_x = 0, sum_y = 0, sum_xy = 0, sum_xx = 0;
    for (std::size_t j = 0; j < kDepths.size(); ++j) {
      I128 decay = kOne;
      for (std::uint32_t d = 0; d < kDepths[j]; ++d) decay = times(decay, fidelity);
      const auto p = static_cast<std::int64_t>((kOne + decay) >> 1);
      // Gives each Pauli and depth its own stream seed, wrapping modulo 2^64. Changing this
      // formula changes the learned models.
      const std::uint64_t stream_seed = (static_cast<std::uint64_t>(a) * 40503 + seed) * 16777217 + 1 + j;
      const std::uint64_t plus = plus_shots(stream_seed, learn_shots, p);
      // Computes 2·plus / shots − 1: 750 of 1000 gives 1572864 − 1048576 = 524288, or 0.5.
      // learn_shots is the divisor, so it must be at least 1.
      I128 m = (I128{plus} << 21) / learn_shots - kOne;
      m = std::clamp<I128>(m, kFloor, kOne);
      const I128 xj = I128{kDepths[j]} * kOne, yj = log_of(static_cast<std::int64_t>(m));
      sum_x += xj;
      sum_y += yj;
      sum_xy += xj * yj;
      sum_xx += xj * xj;
    }
    // Ordinary least squares for the slope of the logarithm against depth. The sums of products
    // carry 40 fractional bits, so the extra kOne brings the quotient back to Q20. The denominator
    // is the constant (5·341 − 31²)·2^40 = 744·2^40, never zero.
    const I128 numerator = kOne * (5 * sum_xy - sum_x * sum_y);
    const I128 denominator = 5 * sum_xx - sum_x * sum_x;
    const I128 slope = numerator / denominator;
    std::int64_t fitted = kOne;
    // A flat or rising fit means no measurable decay; fitted then stays 1.0 and b[a] becomes 0.
    if (slope < 0) fitted = -slope > kLargestExponent ? 0 : std::min(exp_neg(-slope), kOne);
    b[a] = half_log(fitted);
  }

  // Non-negative least squares by multiplicative updates.
  std::vector<I128> target(gens, 0), lambda(gens, kStartRate), sums(count);
  for (std::size_t g = 0; g < gens; ++g) {
    for (std::size_t a = 0; a < count; ++a) {
      if (flips[a * gens + g] != 0) target[g] += b[a];
    }
  }
  for (int round = 0; round < kRounds; ++round) {
    // All sums are taken before any rate changes, so every generator in a round updates from the
    // same previous rates.
    for (std::size_t a = 0; a < count; ++a) {
      sums[a] = 0;
      for (std::size_t g = 0; g < gens; ++g) {
        if (flips[a * gens + g] != 0) sums[a] += lambda[g];
      }
    }
    for (std::size_t g = 0; g < gens; ++g) {
      I128 s = 0;
      for (std::size_t a = 0; a < count; ++a) {
        if (flips[a * gens + g] != 0) s += sums[a];
      }
      // Scales each rate by its target over the current prediction. Both are non-negative, so a
      // rate cannot turn negative, and one that reaches 0 stays there. The test on s avoids
      // dividing by zero.
      if (s > 0) lambda[g] = times((target[g] * kOne) / s, lambda[g]);
    }
  }
  result.learned.generators = truth;
  for (std::size_t g = 0; g < gens; ++g) result.learned.generators[g].rate = static_cast<std::int64_t>(lambda[g]);
  return result;
}

}  // namespace kiv_zuverur::zuverur_noise
