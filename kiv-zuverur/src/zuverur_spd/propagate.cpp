#include "zuverur_spd/propagate.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <variant>

#include "numeric/repro.hpp"
#include "result.hpp"
#include "zuverur_spd/clifford.hpp"

namespace kiv_zuverur::zuverur_spd {
namespace {

// A term a rotation creates: the anticommuting term's key times the axis,
// and its coefficient.
template <std::size_t N>
struct Split {
  Key<N> key;
  double coeff;
};

// Scales the anticommuting term at `coeff` by c and gives the term it
// splits off.
template <std::size_t N>
Split<N> split_term(const Key<N>& key, double& coeff, const Key<N>& axis, double s, double c) {
  const double a = coeff;
  const double moved = product_phase(key, axis) == 1 ? s * a : -(s * a);
  coeff = a * c;
  Split<N> out{key, moved};
  for (std::size_t i = 0; i < N; ++i) {
    out.key.x[i] ^= axis.x[i];
    out.key.z[i] ^= axis.z[i];
  }
  return out;
}

// The position of `key` in a table that is not stale, or none.
template <std::size_t N>
std::optional<std::size_t> find(const Terms<N>& table, const Key<N>& key) {
  const std::size_t mask = table.index.size() - 1;
  for (std::size_t slot = key.hash() & mask;; slot = (slot + 1) & mask) {
    const std::uint32_t p = table.index[slot];
    if (p == kEmptySlot) return std::nullopt;
    if (table.keys[p] == key) return p;
  }
}

// Room for `entries` entries in all, taken as exactly that when the lists
// must move: a vector left to double could come to hold twice the entries a
// rotation needs, which `held_bytes` does not count.
template <std::size_t N>
void make_room(Terms<N>& table, std::size_t entries) {
  if (entries <= table.keys.capacity() && entries <= table.coeffs.capacity()) return;
  table.keys.reserve(entries);
  table.coeffs.reserve(entries);
}

template <std::size_t N>
void rotate_serial(Terms<N>& table, const Key<N>& axis, double s, double c, pool::Pool pool) {
  std::vector<Split<N>> pending;
  for (std::size_t i = 0; i < table.size(); ++i) {
    if (table.coeffs[i] == 0.0 || !anticommutes(table.keys[i], axis)) continue;
    pending.push_back(split_term(table.keys[i], table.coeffs[i], axis, s, c));
  }
  make_room(table, table.size() + pending.size());
  for (const Split<N>& p : pending) table.add(p.key, p.coeff, pool);
}

// The same table as the serial form, bit for bit: the splits are made per
// chunk in entry order, merged into existing terms by disjoint shares (XOR
// with the axis is a bijection, so no two splits meet one term), and the new
// ones appended list by list.
template <std::size_t N>
void rotate_parallel(Terms<N>& table, const Key<N>& axis, double s, double c, pool::Pool pool) {
  const pool::Division division = pool.divide(table.size());
  const std::vector<std::vector<Split<N>>> lists =
      pool.chunks(std::span<double>(table.coeffs), division.chunk, [&](std::size_t start, std::span<double> part) {
        std::vector<Split<N>> made;
        for (std::size_t i = 0; i < part.size(); ++i) {
          const Key<N>& key = table.keys[start + i];
          if (part[i] == 0.0 || !anticommutes(key, axis)) continue;
          made.push_back(split_term(key, part[i], axis, s, c));
        }
        return made;
      });

  struct Merged {
    std::ptrdiff_t revived = 0;           // zero → nonzero, minus nonzero → zero
    std::vector<std::size_t> missing;     // positions in the share's list
  };
  const std::vector<Merged> merged = pool.split(lists.size(), lists.size(), [&](std::size_t start, std::size_t end) {
    Merged out;
    for (std::size_t l = start; l < end; ++l) {
      for (std::size_t j = 0; j < lists[l].size(); ++j) {
        const Split<N>& p = lists[l][j];
        const std::optional<std::size_t> at = find(table, p.key);
        if (!at) {
          out.missing.push_back(j);
          continue;
        }
        const double old = table.coeffs[*at];
        const double sum = old + p.coeff;
        table.coeffs[*at] = sum;
        if (old == 0.0 && sum != 0.0) ++out.revived;
        if (old != 0.0 && sum == 0.0) --out.revived;
      }
    }
    return out;
  });

  std::ptrdiff_t revived = 0;
  std::size_t m = 0;
  for (const Merged& share : merged) {
    revived += share.revived;
    m += share.missing.size();
  }
  table.zeros = static_cast<std::size_t>(static_cast<std::ptrdiff_t>(table.zeros) - revived);
  const std::size_t first_new = table.size();
  if (first_new + m >= kEmptySlot) internal_fault("a table of at most 4294967294 entries");
  if (2 * (first_new + m) > table.index.size()) table.reindex_for(m, pool);

  make_room(table, first_new + m);
  // One share per list, so share l's missing positions index list l.
  for (std::size_t l = 0; l < lists.size(); ++l) {
    for (const std::size_t j : merged[l].missing) {
      table.keys.push_back(lists[l][j].key);
      table.coeffs.push_back(lists[l][j].coeff);
      if (lists[l][j].coeff == 0.0) ++table.zeros;
    }
  }
  std::uint32_t* slots = table.index.data();
  const std::size_t count = table.index.size();
  pool.split(m, division.parts, [&](std::size_t start, std::size_t end) {
    for (std::size_t p = first_new + start; p < first_new + end; ++p) {
      Terms<N>::enter(slots, count, table.keys[p], static_cast<std::uint32_t>(p));
    }
  });
}

template <std::size_t N>
std::size_t live(const Terms<N>& table) {
  return table.size() - table.zeros;
}

}  // namespace

std::size_t key_width(std::uint32_t qubits) {
  const std::uint32_t words = (qubits + 63) / 64;
  if (words <= 1) return 1;
  if (words == 2) return 2;
  if (words <= 4) return 4;
  if (words <= 8) return 8;
  return 16;
}

std::uint64_t held_bytes(std::uint32_t qubits, std::uint64_t max_terms, std::size_t threads) {
  const std::uint64_t entry = 16 * key_width(qubits) + sizeof(double);
  // Three entries per live term, twice over while moving; twelve index
  // slots; two split terms and two positions in the threads' lists.
  const std::uint64_t per_term = 6 * entry + 12 * sizeof(std::uint32_t) + 2 * entry + 2 * sizeof(std::size_t);
  // A thread's stack and the first blocks of its lists.
  constexpr std::uint64_t kPerThread = std::uint64_t{8} << 20;
  const std::uint64_t most = std::numeric_limits<std::uint64_t>::max();
  const std::uint64_t for_threads = threads > most / kPerThread ? most : threads * kPerThread;
  if (max_terms > (most - for_threads) / per_term) return most;
  return for_threads + max_terms * per_term;
}

std::uint64_t terms_within(std::uint32_t qubits, std::uint64_t bytes, std::size_t threads) {
  const std::uint64_t fixed = held_bytes(qubits, 0, threads);
  if (fixed >= bytes) return 0;
  return (bytes - fixed) / (held_bytes(qubits, 1, threads) - fixed);
}

template <std::size_t N>
void rotate(Terms<N>& table, const Key<N>& axis, double s, double c, pool::Pool pool) {
  if (table.stale) internal_fault("a table indexed for its keys");
  if (pool.divide(table.size()).parts > 1 && pool.shared != nullptr) {
    rotate_parallel(table, axis, s, c, pool);
  } else {
    rotate_serial(table, axis, s, c, pool);
  }
}

template <std::size_t N>
std::pair<SpdResult, double> propagate(std::span<const Op> ops, std::span<const ObservableTerm> observable,
                                       const Truncation& truncation, pool::Pool pool, std::size_t max_terms) {
  Terms<N> table;
  for (const ObservableTerm& term : observable) table.add(Key<N>::of(term.pauli), term.coefficient, pool);
  SpdResult result;
  result.bound = table.truncate(0.0, std::nullopt, pool);
  double threshold = truncation.threshold;
  result.peak_terms = live(table);

  std::vector<Clifford<N>> batch;
  // Charges `price` term updates when the budget still holds them and the
  // flag is not set; otherwise the propagation ends here.
  const auto afford = [&](std::uint64_t price) {
    const bool stopped = truncation.stop != nullptr && truncation.stop->load(std::memory_order_relaxed);
    if (stopped || price > truncation.work_budget - result.work) {
      result.stopped = true;
      return false;
    }
    result.work += price;
    return true;
  };
  const auto flush = [&] {
    if (batch.empty()) return true;
    if (!afford(static_cast<std::uint64_t>(live(table)) * batch.size())) return false;
    cliffords(table, std::span<const Clifford<N>>(batch), pool);
    batch.clear();
    return true;
  };
  for (auto it = ops.rbegin(); it != ops.rend(); ++it) {
    const Op& op = *it;
    if (const auto* turn = std::get_if<op::PauliClifford>(&op)) {
      batch.push_back({typename Clifford<N>::Pauli{turn->quarter_turns, Key<N>::of(turn->pauli)}});
    } else if (const auto* rotation = std::get_if<op::Rotation>(&op)) {
      if (!flush() || !afford(live(table))) break;
      const auto [s, c] = repro::trig::sin_cos(rotation->angle);
      if (table.stale) table.reindex_for(0, pool);
      rotate(table, Key<N>::of(rotation->pauli), s, c, pool);
      result.bound += table.truncate(threshold, truncation.max_weight, pool);
      while (live(table) > max_terms) {
        // A coefficient that is not a number, or an infinite one, outlives
        // even an infinite threshold; the run then ends with more terms
        // than asked rather than never.
        if (std::isinf(threshold) || !afford(live(table))) break;
        threshold = threshold > 0.0 ? 2.0 * threshold : std::numeric_limits<double>::min();
        result.bound += table.truncate(threshold, truncation.max_weight, pool);
      }
      if (result.stopped) break;
    } else {
      batch.push_back({typename Clifford<N>::Gate{&op}});
    }
    result.peak_terms = std::max(result.peak_terms, live(table));
  }
  if (!result.stopped) flush();
  if (result.stopped) return {result, threshold};

  for (std::size_t i = 0; i < table.size(); ++i) {
    if (table.coeffs[i] == 0.0) continue;
    const Key<N>& key = table.keys[i];
    if (std::all_of(key.x.begin(), key.x.end(), [](std::uint64_t w) { return w == 0; })) {
      result.value += table.coeffs[i];
    }
  }
  return {result, threshold};
}

template <std::size_t N>
std::pair<SpdResult, double> run(std::span<const Op> ops, std::span<const ObservableTerm> observable,
                                 const Truncation& truncation, std::size_t threads, std::size_t max_terms) {
  if (threads < 2) return propagate<N>(ops, observable, truncation, pool::Pool{1, nullptr}, max_terms);
  return pool::scoped(threads, [&](pool::Pool pool) { return propagate<N>(ops, observable, truncation, pool, max_terms); });
}

#define KIV_SPD_PROPAGATE_WIDTH(N)                                                                          \
  template void rotate<N>(Terms<N>&, const Key<N>&, double, double, pool::Pool);                            \
  template std::pair<SpdResult, double> propagate<N>(std::span<const Op>, std::span<const ObservableTerm>,  \
                                                     const Truncation&, pool::Pool, std::size_t);           \
  template std::pair<SpdResult, double> run<N>(std::span<const Op>, std::span<const ObservableTerm>,        \
                                               const Truncation&, std::size_t, std::size_t);
KIV_SPD_PROPAGATE_WIDTH(1)
KIV_SPD_PROPAGATE_WIDTH(2)
KIV_SPD_PROPAGATE_WIDTH(4)
KIV_SPD_PROPAGATE_WIDTH(8)
KIV_SPD_PROPAGATE_WIDTH(16)
#undef KIV_SPD_PROPAGATE_WIDTH

}  // namespace kiv_zuverur::zuverur_spd
