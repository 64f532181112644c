/*
 * Turns an order of the qubits into cut ranks and a plan for the table walk, and searches for
 * orders that keep the table small. with_order checks a permutation and computes ranks and plan
 * from the same rows, so that the three match. plan follows a basis of the boundary space as
 * qubits are placed and writes each change as masks over its coordinates. anneal_order moves one
 * qubit at a time under a cost that sums the table sizes. search_order runs it within a work
 * budget, from one seed or several, and keeps the best result.
 */
#include "zuverur_cutrank/zuverur_cutrank.hpp"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cmath>
#include <exception>
#include <limits>
#include <numeric>
#include <thread>

#include "numeric/repro.hpp"
#include "processors.hpp"
#include "splitmix.hpp"
#include "zuverur_cutrank/boundary.hpp"

namespace kiv_zuverur::zuverur_cutrank {

namespace {

using linalg::C;

// One rank evaluation of an order costs about `words · Σ (k+1)(rank+1)` word
// operations; the annealing gets attempts for a fixed total of them, and none
// at all past it.
constexpr std::uint64_t kSearchWork = 8000000000;
// This budget is per seed, so the wide search as a whole may spend four times as much.
constexpr std::uint64_t kWideSearchWork = 64000000000;
// Caps the attempts of a run whose evaluations are cheap: at a work of 1,000 the budget would
// allow 8,000,000 attempts, and 100,000 are made. At a work of 1,000,000 the budget decides, with
// 8,000.
constexpr std::uint64_t kSearchSteps = 100000;
constexpr std::uint64_t kWideSearchSteps = 300000;
constexpr std::uint64_t kWideSearchSeeds = 4;

constexpr double kLn2 = 0.6931471805599453;

// A combination mask's bit for coordinate j; coordinates from 64 on have none.
std::uint64_t coordinate(std::size_t j) { return j < 64 ? std::uint64_t{1} << j : 0; }

bool is_zero(const std::vector<std::uint64_t>& v) {
  return std::all_of(v.begin(), v.end(), [](std::uint64_t w) { return w == 0; });
}

// Basis vectors brought to echelon form one after the other, each carrying
// which of the original vectors sum to it.
struct Echelon {
  // v is the sum of the original vectors named in `combination`, and `pivot` is its lowest set
  // bit. A change to v must be made to the combination as well, or masks derived from it name the
  // wrong coordinates.
  struct Reduced {
    std::vector<std::uint64_t> v;
    std::uint64_t combination = 0;
    std::uint32_t pivot = 0;
  };
  std::vector<Reduced> reduced;

  // Reduces v (and its combination) by every reduced vector whose pivot it has.
  void reduce(std::vector<std::uint64_t>& v, std::uint64_t& combination) const {
    // One pass in insertion order is enough: each reduced vector is clear at the pivots before its
    // own, so adding it cannot bring an earlier pivot back. v ends at zero exactly when it lies in
    // the span.
    for (const Reduced& r : reduced) {
      if (has_bit(v.data(), r.pivot)) {
        add_words(v.data(), r.v.data(), v.size());
        combination ^= r.combination;
      }
    }
  }
  void push(std::vector<std::uint64_t> v, std::uint64_t combination) {
    // v must already have been through reduce and be nonzero: zero has no pivot, and an unreduced
    // vector could carry an earlier pivot and break the single pass above.
    const std::optional<std::uint32_t> pivot = lowest_set(v.data(), v.size());
    if (!pivot) internal_fault("a nonzero vector");
    reduced.push_back(Reduced{std::move(v), combination, *pivot});
  }
};

// The first basis vector that the ones before it span, with the combination
// of it and them that sums to zero; none when the basis is independent.
std::optional<std::pair<std::size_t, std::uint64_t>> first_dependent(
    const std::vector<std::vector<std::uint64_t>>& basis) {
  // For the vectors 0b011, 0b110, 0b101 the first two enter with pivots 0 and 1. The third becomes
  // 0b110 after the first is added and 0 after the second, so the result is index 2 with
  // combination 0b111.
  Echelon echelon;
  for (std::size_t j = 0; j < basis.size(); ++j) {
    std::vector<std::uint64_t> v = basis[j];
    std::uint64_t combination = coordinate(j);
    echelon.reduce(v, combination);
    if (is_zero(v)) return std::pair{j, combination};
    echelon.push(std::move(v), combination);
  }
  return std::nullopt;
}

void exchange_bits(std::uint64_t& mask, std::size_t a, std::size_t b) {
  const bool at_a = (mask & coordinate(a)) != 0;
  const bool at_b = (mask & coordinate(b)) != 0;
  if (at_a != at_b) mask ^= coordinate(a) | coordinate(b);
}

// The entry at position `from` moved to position `to`, the others keeping
// their relative order.
void move_entry(std::vector<std::uint32_t>& order, std::size_t from, std::size_t to) {
  // With 0 1 2 3 4, moving position 1 to 3 gives 0 2 3 1 4, and moving 3 to 1 gives 0 3 1 2 4.
  // Equal positions take the second branch, where the rotation changes nothing.
  if (from < to) {
    std::rotate(order.begin() + from, order.begin() + from + 1, order.begin() + to + 1);
  } else {
    std::rotate(order.begin() + to, order.begin() + from, order.begin() + from + 1);
  }
}

std::uint64_t rank_work(const ProductMeasured& record) {
  if (record.ranks.empty()) return 1;
  const std::uint64_t words = (std::uint64_t{record.n} + 63) / 64;
  std::uint64_t sum = 0;
  // Ranks 1, 1, 0 on three qubits give 1·2 + 2·2 + 3·1 = 9 with one word per row. The result is a
  // divisor later, hence the 1 for an empty record above.
  for (std::size_t k = 0; k < record.ranks.size(); ++k) sum += (k + 1) * (std::uint64_t{record.ranks[k]} + 1);
  return words * sum;
}

}  // namespace

std::string CutRankError::message() const {
  struct Text {
    std::string operator()(const FinalGates& e) const {
      return std::to_string(e.gates) + " final gates for " + std::to_string(e.qubits) + " qubits";
    }
    std::string operator()(const NotPermutation&) const { return "the order is not a permutation of the qubits"; }
    std::string operator()(const TooWide& e) const {
      return "a cut of " + std::to_string(e.cut) + " bits along the order; at most " + std::to_string(e.limit);
    }
    std::string operator()(const BitString&) const { return "a bit string is not one bit per qubit"; }
  };
  // std::visit needs an overload for every kind, so a kind added without its text does not
  // compile.
  return std::visit(Text{}, kind);
}

std::vector<gates::M2> weights(std::span<const gates::M2> locals, std::span<const gates::M2> finals) {
  // The longer list is cut to the shorter one, so a caller that needs one matrix per qubit has to
  // compare the lengths itself.
  const std::size_t count = std::min(locals.size(), finals.size());
  std::vector<gates::M2> out(count);
  for (std::size_t i = 0; i < count; ++i) {
    const gates::M2& f = finals[i];
    const gates::M2& l = locals[i];
    for (int y = 0; y < 2; ++y) {
      for (int x = 0; x < 2; ++x) {
        // Entry [y][x] of final times local, so the local gate acts first.
        const C product = f[2 * y] * l[x] + f[2 * y + 1] * l[2 + x];
        out[i][2 * y + x] = C{product.re * kHalfRoot, product.im * kHalfRoot};
      }
    }
  }
  return out;
}

double order_cost(std::span<const std::uint32_t> ranks) {
  double sum = -0.0;
  for (std::uint32_t r : ranks) {
    // 2^1024 is past the range of double, so such a rank costs infinity and loses to any finite
    // order. Ranks 1, 1, 0 cost 2 + 2 + 1 = 5.
    sum += r >= 1024 ? std::numeric_limits<double>::infinity() : std::ldexp(1.0, static_cast<int>(r));
  }
  return sum;
}

std::uint32_t ProductMeasured::widest_cut() const {
  return ranks.empty() ? 0 : *std::max_element(ranks.begin(), ranks.end());
}

std::vector<std::uint32_t> ProductMeasured::cut_ranks_of(std::span<const std::uint32_t> along) const {
  // Every prefix's rank is that of one matrix, so growing one basis along the
  // order gives the same ranks as rebuilding it for each prefix.
  Boundary boundary(rows, n);
  std::vector<std::uint32_t> out;
  out.reserve(along.size());
  for (std::uint32_t q : along) out.push_back(boundary.place(q));
  return out;
}

Result<ProductMeasured, CutRankError> ProductMeasured::with_order(std::vector<std::uint32_t> new_order) && {
  // The right length, no value out of range and no repeat together prove a permutation. The range
  // is tested before `seen` is read, which has only n entries.
  if (new_order.size() != n) return CutRankError{CutRankError::NotPermutation{}};
  std::vector<bool> seen(n, false);
  for (std::uint32_t q : new_order) {
    if (q >= n || seen[q]) return CutRankError{CutRankError::NotPermutation{}};
    seen[q] = true;
  }
  ranks = cut_ranks_of(new_order);
  // The namespace is spelled out because the member `plan` hides the function. new_order is moved
  // away only after ranks and plan have read it.
  plan = zuverur_cutrank::plan(rows, n, new_order);
  order = std::move(new_order);
  return std::move(*this);
}

std::vector<WalkStep> plan(const std::vector<std::vector<std::uint64_t>>& rows, std::uint32_t n,
                           std::span<const std::uint32_t> order) {
  // For a path 0–1–2 placed in that order, step 0 adds the vector {1}; step 1 reads sign 0b1,
  // clears column 1, drops the vector, now zero, with an empty mask, and adds {2}; step 2 drops
  // that one and finds its own empty row in the span with shift 0. The basis sizes 1, 1, 0 are the
  // cut ranks.
  const std::size_t words = (std::size_t{n} + 63) / 64;
  std::vector<std::uint64_t> mask = all_columns(n);
  std::vector<std::vector<std::uint64_t>> basis;
  std::vector<WalkStep> steps;
  steps.reserve(order.size());
  bool too_wide = false;
  for (std::uint32_t q : order) {
    WalkStep step;
    step.qubit = q;
    if (too_wide) {
      steps.push_back(step);
      continue;
    }
    const std::size_t word = q / 64;
    const std::uint64_t keep = ~(std::uint64_t{1} << (q % 64));
    if (!basis.empty()) {
      // The signs must be read before q's column is cleared below, since that bit is what they
      // record.
      for (std::size_t j = 0; j < basis.size(); ++j) {
        if (has_bit(basis[j].data(), q)) step.sign |= coordinate(j);
      }
      for (auto& b : basis) b[word] &= keep;
      // Removing one column lowers the rank by at most one, so at most one
      // vector became dependent on those before it.
      if (auto dependent = first_dependent(basis)) {
        auto [j, combination] = *dependent;
        const std::size_t last = basis.size() - 1;
        // Only the top coordinate can be removed, so a dependent vector lower down first trades
        // places with it, and both masks follow. With three vectors, j = 1 and combination 0b011,
        // the exchange gives 0b101, and without the top bit `drop` is 0b001.
        if (j < last) {
          std::swap(basis[j], basis[last]);
          exchange_bits(step.sign, j, last);
          exchange_bits(combination, j, last);
          step.swap = std::pair{static_cast<std::uint32_t>(j), static_cast<std::uint32_t>(last)};
        }
        step.drop = combination & ~coordinate(last);
        basis.pop_back();
      }
    }
    mask[word] &= keep;

    std::vector<std::uint64_t> u(words);
    // u is q's row on the qubits still unplaced; q's own column had to leave the mask first so
    // that u and the basis cover the same columns.
    for (std::size_t w = 0; w < words; ++w) u[w] = rows[q][w] & mask[w];
    // Built anew at each step because clearing a column and dropping a vector change the basis.
    // What remains is independent, so push meets no zero vector.
    Echelon echelon;
    for (std::size_t j = 0; j < basis.size(); ++j) {
      std::vector<std::uint64_t> v = basis[j];
      std::uint64_t combination = coordinate(j);
      echelon.reduce(v, combination);
      echelon.push(std::move(v), combination);
    }
    // A copy is reduced because u itself may join the basis, whose coordinates refer to unreduced
    // vectors. `shift` starts empty and, if the copy reaches zero, names the basis vectors that
    // sum to u.
    std::vector<std::uint64_t> reduced = u;
    std::uint64_t shift = 0;
    echelon.reduce(reduced, shift);
    if (is_zero(reduced)) {
      step.in_span = true;
      step.shift = shift;
    } else if (basis.size() == 64) {
      // A 65th coordinate has no bit in a mask: the rest of the plan cannot
      // be written, and a record this wide is never walked.
      too_wide = true;
      step = WalkStep{};
      step.qubit = q;
    } else {
      // Joins at the end, so the coordinates already in use keep their numbers.
      basis.push_back(std::move(u));
    }
    steps.push_back(step);
  }
  return steps;
}

std::vector<std::uint32_t> ProductMeasured::anneal_order(std::uint64_t steps, std::uint64_t seed) const {
  std::vector<std::uint32_t> current = order;
  std::vector<std::uint32_t> current_ranks = ranks;
  double current_cost = order_cost(current_ranks);
  std::vector<std::uint32_t> best = current;
  double best_cost = current_cost;
  if (n < 2) return best;
  if (current.size() != n || current_ranks.size() != n) internal_fault("an order to anneal of another length than n");
  const std::uint64_t size = n;
  const std::uint64_t near = std::min<std::uint64_t>(4, size - 1);
  splitmix::SplitMix64 stream(seed);
  Boundary boundary(rows, n);
  std::vector<std::uint32_t> proposal;
  std::vector<std::uint32_t> proposal_ranks;
  for (std::uint64_t attempt = 0; attempt < steps; ++attempt) {
    const std::uint64_t i = stream.next() % size;
    // About one attempt in eight may move a qubit any distance; the others stay within 4 places.
    const std::uint64_t range = (stream.next() & 7) == 0 ? size - 1 : near;
    const std::uint64_t d = stream.next() % range + 1;
    // Moves past an end stop there: with 10 qubits, i = 8 and d = 4 lead to 9, and i = 2 and d = 4
    // to 0. A qubit already at that end is skipped, which still uses up the attempt.
    const std::uint64_t j = (stream.next() & 1) != 0 ? std::min(i + d, size - 1) : (d > i ? 0 : i - d);
    if (j == i) continue;
    const double temperature =
        (1.0 - static_cast<double>(attempt) / static_cast<double>(steps)) * 0.3 + 0.001;

    proposal = current;
    move_entry(proposal, i, j);
    proposal_ranks = current_ranks;
    // Only the prefixes between the two ends hold another set of qubits.
    const std::size_t lo = std::min(i, j);
    const std::size_t hi = std::max(i, j);
    // Each rank builds on the qubits placed before it, so the first `lo` go in again although
    // their ranks are known. Moving position 1 to 3 recomputes ranks 1 and 2 only.
    boundary.reset();
    for (std::size_t k = 0; k < lo; ++k) boundary.place(proposal[k]);
    for (std::size_t k = lo; k < hi; ++k) proposal_ranks[k] = boundary.place(proposal[k]);
    const double proposal_cost = order_cost(proposal_ranks);

    bool accept = proposal_cost <= current_cost;
    if (!accept) {
      // The exponent is the base-2 logarithm of the cost ratio over the temperature. Doubling the
      // cost at the start gives exp(−1 / 0.301), about 0.036; near the end, at 0.001, it is
      // practically never accepted.
      const double x = (repro::ln(current_cost) - repro::ln(proposal_cost)) / kLn2 / temperature;
      const double p = repro::exp(x);
      accept = p > stream.next_double();
    }
    if (!accept) continue;
    // After the exchange `proposal` holds the old order, so `best` has to be copied from
    // `current`.
    std::swap(current, proposal);
    std::swap(current_ranks, proposal_ranks);
    current_cost = proposal_cost;
    if (proposal_cost < best_cost) {
      best = current;
      best_cost = proposal_cost;
    }
  }
  return best;
}

// Repeats the budget arithmetic of search_order, and the two must change together. A work of
// 1,000,000 gives 8,000 attempts and 64,000 for each wide seed, in all 1,000,000 · (8,000 + 4 ·
// 64,000) = 264,000,000,000.
std::uint64_t search_work(const ProductMeasured& identity, bool wide) {
  const std::uint64_t work = rank_work(identity);
  if (work > kSearchWork) return 0;
  const std::uint64_t steps = std::min(kSearchSteps, kSearchWork / std::max<std::uint64_t>(work, 1));
  const std::uint64_t wide_steps = std::min(kWideSearchSteps, kWideSearchWork / std::max<std::uint64_t>(work, 1));
  return work * (steps + (wide ? kWideSearchSeeds * wide_steps : 0));
}

Result<ProductMeasured> search_order(const ProductMeasured& identity, bool wide) {
  const std::uint64_t work = rank_work(identity);
  if (work > kSearchWork) return identity;
  const std::uint64_t steps = std::min(kSearchSteps, kSearchWork / std::max<std::uint64_t>(work, 1));
  auto first = ProductMeasured(identity).with_order(identity.anneal_order(steps, 1));
  if (!first.ok()) return first.error().to_error();
  ProductMeasured best = std::move(first).value();
  if (!wide) return best;

  const std::uint64_t wide_steps = std::min(kWideSearchSteps, kWideSearchWork / std::max<std::uint64_t>(work, 1));
  std::vector<std::vector<std::uint32_t>> found(kWideSearchSeeds);
  // One char per seed, not vector<bool>, whose packed bits would make writes from different
  // threads collide. The counter hands out each index once, so no two threads share a slot.
  std::vector<char> faulted(kWideSearchSeeds, 0);
  // Each seed's search is its own, so the seeds share out over the
  // processors this process may use; with one, they run here in turn.
  std::atomic<std::uint64_t> next{0};
  const auto search_seeds = [&] {
    for (std::uint64_t s = next.fetch_add(1); s < kWideSearchSeeds; s = next.fetch_add(1)) {
      // An exception that leaves a thread's function ends the process, so it is noted here and
      // reported after the join.
      try {
        found[s] = identity.anneal_order(wide_steps, s + 1);
      } catch (...) {
        faulted[s] = 1;
      }
    }
  };
  // This thread searches too, hence one helper fewer: with 6 processors, min(4, 6) − 1 = 3.
  const std::uint64_t helpers = std::min<std::uint64_t>(kWideSearchSeeds, available_processors()) - 1;
  {
    // The threads join when this block closes, before `faulted` and `found` are read.
    std::vector<std::jthread> searches;
    for (std::uint64_t h = 0; h < helpers; ++h) searches.emplace_back(search_seeds);
    search_seeds();
  }
  if (std::find(faulted.begin(), faulted.end(), 1) != faulted.end()) internal_fault("a search");

  double best_cost = order_cost(best.ranks);
  // Candidates are compared in seed order once all are done, so the choice does not depend on
  // which thread finished first.
  for (std::vector<std::uint32_t>& order : found) {
    auto candidate = ProductMeasured(identity).with_order(std::move(order));
    if (!candidate.ok()) return candidate.error().to_error();
    const double cost = order_cost(candidate->ranks);
    // A lower sum does not excuse a wider cut, which sets the peak table size: going from 20 to 21
    // bits would double it.
    if (candidate->widest_cut() <= best.widest_cut() && cost < best_cost) {
      best = std::move(candidate).value();
      best_cost = cost;
    }
  }
  return best;
}

}  // namespace kiv_zuverur::zuverur_cutrank
