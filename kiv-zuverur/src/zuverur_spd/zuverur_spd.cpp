/*
 * Stores a sum of Pauli terms as two parallel lists, packed keys and coefficients, with a hash
 * index of positions into them. Keys are unique and new entries go at the end; one whose
 * coefficient reaches zero stays in place and is counted in `zeros`. `truncate` may compact the
 * lists, which leaves the index stale, so `reindex_for` must run before the next `add`.
 */
#include "zuverur_spd/zuverur_spd.hpp"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cmath>

#include "result.hpp"
#include "splitmix.hpp"

namespace kiv_zuverur::zuverur_spd {

// Y sets its bit in both masks, X only in x, any other letter only in z: Y on qubit 70 sets bit 6
// of word 1 in each.
template <std::size_t N>
Key<N> Key<N>::of(std::span<const Factor> factors) {
  Key key;
  for (const Factor& f : factors) {
    if (f.qubit >= 64 * N) internal_fault("a qubit within the key's width");
    const std::uint64_t bit = std::uint64_t{1} << (f.qubit % 64);
    const std::size_t word = f.qubit / 64;
    if (f.letter == kLetterX || f.letter == kLetterY) key.x[word] |= bit;
    if (f.letter != kLetterX) key.z[word] |= bit;
  }
  return key;
}

template <std::size_t N>
std::uint64_t Key<N>::hash() const {
  std::uint64_t h = splitmix::kIncrement;
  for (std::size_t i = 0; i < N; ++i) {
    h = splitmix::mix(h ^ x[i]);
    h = splitmix::mix(h ^ z[i]);
  }
  return h;
}

// The OR counts a Y once, though it has a bit in both masks.
template <std::size_t N>
std::uint32_t Key<N>::weight() const {
  std::uint32_t w = 0;
  for (std::size_t i = 0; i < N; ++i) w += static_cast<std::uint32_t>(std::popcount(x[i] | z[i]));
  return w;
}

template <std::size_t N>
void Terms<N>::add(const Key<N>& key, double c, pool::Pool pool) {
  if (stale) internal_fault("a table indexed for its keys");
  // At least half the slots stay free, so every probe reaches an empty one. The ninth entry
  // outgrows 16 slots, as 2 * 8 + 2 = 18, and the index grows to 32.
  if (2 * size() + 2 > index.size()) reindex_for(0, pool);
  const std::size_t mask = index.size() - 1;
  for (std::size_t slot = key.hash() & mask;; slot = (slot + 1) & mask) {
    const std::uint32_t p = index[slot];
    if (p == kEmptySlot) {
      if (size() >= kEmptySlot - 1) internal_fault("a table of at most 4294967294 entries");
      index[slot] = static_cast<std::uint32_t>(size());
      keys.push_back(key);
      coeffs.push_back(c);
      if (c == 0.0) ++zeros;
      return;
    }
    if (keys[p] == key) {
      const double old = coeffs[p];
      const double sum = old + c;
      coeffs[p] = sum;
      // A sum that cancels, such as 0.5 and -0.5, leaves a dead entry that keeps its slot, so
      // probes past it still work.
      if (old == 0.0 && sum != 0.0) --zeros;
      if (old != 0.0 && sum == 0.0) ++zeros;
      return;
    }
  }
}

// Threads may enter keys at the same time: the exchange lets one of them claim a free slot and the
// others probe on. Keys are not compared, so each must be new to the index, and a slot must be
// free or the loop never ends.
template <std::size_t N>
void Terms<N>::enter(std::uint32_t* slots, std::size_t count, const Key<N>& key, std::uint32_t position) {
  const std::size_t mask = count - 1;
  for (std::size_t slot = key.hash() & mask;; slot = (slot + 1) & mask) {
    // Reset for each slot, because a failed exchange overwrites it with the value found.
    std::uint32_t expected = kEmptySlot;
    if (std::atomic_ref<std::uint32_t>(slots[slot]).compare_exchange_strong(expected, position)) return;
  }
}

template <std::size_t N>
void Terms<N>::reindex_for(std::size_t extra, pool::Pool pool) {
  const std::size_t len = size();
  std::size_t needed = 16;
  while (needed < 2 * (len + extra) + 2) needed *= 2;
  const std::size_t parts = pool.divide(len).parts;
  // An index up to eight times the needed size is cleared and reused; a larger one is replaced,
  // which gives memory back after the table shrinks.
  if (index.size() >= needed && index.size() <= 8 * needed) {
    std::uint32_t* slots = index.data();
    pool.split(index.size(), parts, [&](std::size_t start, std::size_t end) {
      std::fill(slots + start, slots + end, kEmptySlot);
    });
  } else {
    index = std::vector<std::uint32_t>(needed, kEmptySlot);
  }
  std::uint32_t* slots = index.data();
  const std::size_t count = index.size();
  pool.split(len, parts, [&](std::size_t start, std::size_t end) {
    for (std::size_t p = start; p < end; ++p) enter(slots, count, keys[p], static_cast<std::uint32_t>(p));
  });
  stale = false;
}

template <std::size_t N>
double Terms<N>::truncate(double threshold, std::optional<std::uint32_t> max_weight, pool::Pool pool) {
  const auto dropped = pool.chunks(std::span<double>(coeffs), pool.divide(size()).chunk,
                                   [&](std::size_t start, std::span<double> part) {
                                     std::vector<double> magnitudes;
                                     for (std::size_t i = 0; i < part.size(); ++i) {
                                       const double c = part[i];
                                       if (c == 0.0) continue;
                                       // Strict, so a coefficient equal to the threshold stays, as
                                       // does a NaN unless its term is too heavy.
                                       const bool small = threshold > std::fabs(c);
                                       const bool heavy = max_weight && keys[start + i].weight() > *max_weight;
                                       if (!small && !heavy) continue;
                                       magnitudes.push_back(std::fabs(c));
                                       part[i] = 0.0;
                                     }
                                     return magnitudes;
                                   });
  // Chunk by chunk, entry by entry: the rounding of the sum is the same for
  // any number of threads.
  double sum = 0.0;
  for (const std::vector<double>& magnitudes : dropped) {
    for (const double m : magnitudes) sum += m;
    zeros += magnitudes.size();
  }
  // Compacts only when more than half the entries are dead: of four, two dead stay but three
  // trigger it.
  if (size() < 2 * zeros) compact();
  return sum;
}

template <std::size_t N>
void Terms<N>::compact() {
  std::size_t kept = 0;
  for (std::size_t i = 0; i < size(); ++i) {
    if (coeffs[i] == 0.0) continue;  // NaN is kept: it is not zero
    // `kept` never passes `i`, so no unread entry is overwritten and the order is preserved.
    keys[kept] = keys[i];
    coeffs[kept] = coeffs[i];
    ++kept;
  }
  keys.resize(kept);
  coeffs.resize(kept);
  zeros = 0;
  stale = true;
}

template struct Key<1>;
template struct Key<2>;
template struct Key<4>;
template struct Key<8>;
template struct Key<16>;
template struct Terms<1>;
template struct Terms<2>;
template struct Terms<4>;
template struct Terms<8>;
template struct Terms<16>;

}  // namespace kiv_zuverur::zuverur_spd
