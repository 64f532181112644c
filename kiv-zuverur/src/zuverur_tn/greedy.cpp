#include "zuverur_tn/greedy.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <map>
#include <optional>
#include <queue>
#include <set>
#include <utility>

#include "numeric/repro.hpp"
#include "result.hpp"

namespace kiv_zuverur::zuverur_tn {

namespace {

struct Candidate {
  double score;
  std::size_t a;  // the lower id
  std::size_t b;
};

// Smaller score first; equal scores by the smaller a, then the smaller b.
bool before(const Candidate& x, const Candidate& y) {
  if (x.score != y.score) return x.score < y.score;
  if (x.a != y.a) return x.a < y.a;
  return x.b < y.b;
}

const std::vector<Leg>& legs_of(const Entries& entries, std::size_t id) {
  if (id >= entries.size() || !entries[id]) internal_fault("greedy contraction met a tensor without legs");
  return *entries[id];
}

// The pairs on offer, grouped by their higher id: the offers made when a
// tensor was created all name it, so they fall together once it is
// contracted. Each group is a heap of its own, least first, and a queue holds
// one head per group, so that the least offer of all is taken first, as from
// one queue of every offer, and a contracted tensor's offers leave with it
// (its head is dropped when it comes up). A wide tensor absorbing its
// neighbours one by one re-offers all of them at each step, and one queue of
// every offer spent most of a greedy trial on networks of tens of thousands
// of tensors working through those dead copies.
class Offers {
 public:
  // Files a pair under its higher id, not yet on the queue.
  void offer(const Candidate& candidate) { group_of(candidate.b).push_back(candidate); }

  std::vector<Candidate>& group_of(std::size_t id) {
    if (groups_.size() <= id) groups_.resize(id + 1);
    return groups_[id];
  }

  // Puts every group filed so far on the queue.
  void open_all() {
    for (std::size_t id = 0; id < groups_.size(); ++id) open(id);
  }

  // Puts one group on the queue.
  void open(std::size_t id) {
    std::vector<Candidate>& group = group_of(id);
    if (group.empty()) return;
    std::make_heap(group.begin(), group.end(), after);
    heads_.push({group.front(), id});
  }

  // Drops a contracted tensor's group.
  void close(std::size_t id) {
    if (id < groups_.size()) std::vector<Candidate>().swap(groups_[id]);
  }

  // The least offer whose two tensors are both present, taken off; none
  // when no such offer is left. Offers naming a tensor that is gone are
  // dropped on the way.
  template <typename Present>
  std::optional<Candidate> take(const Present& present) {
    while (!heads_.empty()) {
      const Head head = heads_.top();
      heads_.pop();
      if (!present(head.group)) continue;
      std::vector<Candidate>& group = groups_[head.group];
      std::pop_heap(group.begin(), group.end(), after);
      group.pop_back();
      if (present(head.best.a)) return head.best;
      if (!group.empty()) heads_.push({group.front(), head.group});
    }
    return std::nullopt;
  }

 private:
  struct Head {
    Candidate best;
    std::size_t group;
  };
  static bool after(const Candidate& x, const Candidate& y) { return before(y, x); }
  struct HeadAfter {
    bool operator()(const Head& x, const Head& y) const { return before(y.best, x.best); }
  };
  std::vector<std::vector<Candidate>> groups_;
  std::priority_queue<Head, std::vector<Head>, HeadAfter> heads_;
};

void erase_id(std::vector<std::size_t>& list, std::size_t id) { std::erase(list, id); }

// Joins tensors that share no leg: always the two smallest (ties by id), the
// result going to the end of the list.
std::size_t join_by_size(std::vector<std::size_t> live, Entries& entries, std::vector<Step>& path,
                         std::span<const std::uint64_t> dims, std::span<const Leg> output) {
  while (live.size() > 1) {
    std::vector<std::pair<double, std::size_t>> sized;
    sized.reserve(live.size());
    for (const std::size_t id : live) sized.emplace_back(size_of(legs_of(entries, id), dims), id);
    std::sort(sized.begin(), sized.end(), [](const auto& x, const auto& y) {
      if (x.first != y.first) return x.first < y.first;
      return x.second < y.second;
    });
    const std::size_t c = append_contraction(sized[0].second, sized[1].second, entries, path, output);
    live.clear();
    for (std::size_t i = 2; i < sized.size(); ++i) live.push_back(sized[i].second);
    live.push_back(c);
  }
  return live.front();
}

// A pair's score from the sizes of its result and of its two tensors.
double score_of(const Scoring& scoring, double out, double x_size, double y_size) {
  const double v = out / scoring.alpha - (x_size + y_size) * scoring.alpha;
  // A signed logarithm keeps the order of v while taming its range.
  double score = v >= 0.0 ? repro::ln(1.0 + v) : -repro::ln(1.0 - v);
  if (scoring.temperature > 0.0) {
    // Gumbel form: the smallest perturbed score is drawn with probability
    // proportional to exp(−score / temperature).
    const double u = scoring.random.next_open();
    score += scoring.temperature * repro::ln(-repro::ln(u));
  }
  return score;
}

// The scores of one new tensor paired with each of its neighbours in turn.
// A wide tensor's legs are marked once in a table indexed by leg, so that
// each score reads the neighbour's legs alone: a tensor of hundreds of legs
// met by as many neighbours would otherwise be read again for each, and
// that was most of a greedy trial on networks of tens of thousands of
// tensors. The result's size is the tensor's own over the legs it shares,
// times the neighbour's legs it lacks; with every dimension a power of two
// (a qubit network's are) each of those products and quotients is exact,
// so the score is pair_score's bit for bit. A pair with any other
// dimension, or a tensor whose size overflows, is scored by pair_score.
// One at a time on a thread: the table is the thread's own.
class PartnerScores {
 public:
  PartnerScores(const Scoring& scoring, std::span<const Leg> legs)
      : scoring_(scoring), legs_(legs), marked_(legs.size() > kScanned) {
    if (!marked_) return;
    for (const Leg leg : legs) {
      const std::uint64_t d = scoring.dims[leg];
      if (!std::has_single_bit(d)) marked_ = false;
      size_ *= static_cast<double>(d);
    }
    if (!marked_ || !std::isfinite(size_)) {
      marked_ = false;
      return;
    }
    std::vector<std::uint8_t>& table = marks();
    for (const Leg leg : legs) {
      if (leg >= table.size()) table.resize(std::size_t{leg} + 1, 0);
      table[leg] = 1;
    }
  }
  ~PartnerScores() {
    if (!marked_) return;
    std::vector<std::uint8_t>& table = marks();
    for (const Leg leg : legs_) table[leg] = 0;
  }
  PartnerScores(const PartnerScores&) = delete;
  PartnerScores& operator=(const PartnerScores&) = delete;

  // pair_score(scoring, x, legs).
  double operator()(std::span<const Leg> x) const {
    if (!marked_) return pair_score(scoring_, x, legs_);
    const std::vector<std::uint8_t>& table = marks();
    double x_size = 1.0;
    double shared = 1.0;
    for (const Leg leg : x) {
      const std::uint64_t d = scoring_.dims[leg];
      if (!std::has_single_bit(d)) return pair_score(scoring_, x, legs_);
      x_size *= static_cast<double>(d);
      if (leg < table.size() && table[leg] != 0 && !holds(scoring_.output, leg)) shared *= static_cast<double>(d);
    }
    double out = size_ / shared;
    for (const Leg leg : x)
      if (leg >= table.size() || table[leg] == 0) out *= static_cast<double>(scoring_.dims[leg]);
    return score_of(scoring_, out, x_size, size_);
  }

 private:
  static constexpr std::size_t kScanned = 32;
  static std::vector<std::uint8_t>& marks() {
    thread_local std::vector<std::uint8_t> table;
    return table;
  }
  const Scoring& scoring_;
  std::span<const Leg> legs_;
  bool marked_;
  double size_ = 1.0;
};

}  // namespace

Entries entries_of(const Shape& shape) {
  Entries entries;
  entries.reserve(shape.size());
  for (const auto& legs : shape) entries.emplace_back(legs);
  return entries;
}

std::vector<Leg> take_legs(Entries& entries, std::size_t id) {
  if (id >= entries.size() || !entries[id]) internal_fault("a contraction step takes a tensor that is gone");
  std::vector<Leg> legs = std::move(*entries[id]);
  entries[id].reset();
  return legs;
}

std::size_t append_contraction(std::size_t a, std::size_t b, Entries& entries, std::vector<Step>& path,
                               std::span<const Leg> output) {
  const std::vector<Leg> left = take_legs(entries, a);
  const std::vector<Leg> right = take_legs(entries, b);
  path.emplace_back(a, b);
  entries.push_back(sym_diff(left, right, output));
  return entries.size() - 1;
}

double pair_score(const Scoring& scoring, std::span<const Leg> x, std::span<const Leg> y) {
  const double out = size_of(sym_diff(x, y, scoring.output), scoring.dims);
  return score_of(scoring, out, size_of(x, scoring.dims), size_of(y, scoring.dims));
}

std::size_t greedy_steps(double alpha, double temperature, std::span<const std::size_t> ids, Entries& entries,
                         std::vector<Step>& path, std::span<const std::uint64_t> dims, std::span<const Leg> output,
                         splitmix::SplitMix64& random) {
  if (ids.empty()) internal_fault("greedy contraction of no tensors");
  if (ids.size() == 1) {
    legs_of(entries, ids[0]);
    return ids[0];
  }
  const Scoring scoring{alpha, temperature, dims, output, random};
  const std::size_t first_new = entries.size();

  std::map<Leg, std::vector<std::size_t>> carriers;
  for (const std::size_t id : ids)
    for (const Leg leg : legs_of(entries, id)) carriers[leg].push_back(id);

  // The first candidates, once per pair, in leg order: the draws follow it.
  Offers offers;
  std::set<std::pair<std::size_t, std::size_t>> seen;
  for (const auto& [leg, list] : carriers) {
    for (std::size_t p = 0; p < list.size(); ++p) {
      for (std::size_t q = p + 1; q < list.size(); ++q) {
        const std::size_t a = std::min(list[p], list[q]);
        const std::size_t b = std::max(list[p], list[q]);
        if (!seen.emplace(a, b).second) continue;
        offers.offer({pair_score(scoring, legs_of(entries, a), legs_of(entries, b)), a, b});
      }
    }
  }
  offers.open_all();

  std::vector<bool> gone(entries.size(), false);
  const auto present = [&](std::size_t id) { return id >= gone.size() || !gone[id]; };
  // A new tensor's neighbours by where their offer stands in its group (one
  // past; 0 for none yet).
  std::vector<std::size_t> slot;
  while (const std::optional<Candidate> top = offers.take(present)) {
    const std::size_t a = top->a;
    const std::size_t b = top->b;
    const std::size_t c = append_contraction(a, b, entries, path, output);
    gone.resize(entries.size(), false);
    gone[a] = true;
    gone[b] = true;
    offers.close(a);
    offers.close(b);
    const std::vector<Leg>& legs = *entries[c];
    const PartnerScores partner(scoring, legs);

    // One draw per shared leg: a neighbour sharing several legs with the new
    // tensor is scored several times, in leg order, so the random stream
    // does not depend on how the offers are kept. Only the least of a
    // neighbour's scores can ever be taken (once it comes up, the pair is
    // contracted or one of them is gone), so that one alone is offered.
    std::vector<Candidate>& group = offers.group_of(c);
    for (const Leg leg : legs) {
      const auto found = carriers.find(leg);
      if (found == carriers.end()) continue;
      auto& list = found->second;
      erase_id(list, a);
      erase_id(list, b);
      for (const std::size_t x : list) {
        const double score = partner(legs_of(entries, x));
        if (slot.size() <= x) slot.resize(x + 1, 0);
        if (slot[x] == 0) {
          group.push_back({score, x, c});
          slot[x] = group.size();
        } else if (Candidate& kept = group[slot[x] - 1]; score < kept.score) {
          kept.score = score;
        }
      }
      list.push_back(c);
    }
    for (const Candidate& offer : group) slot[offer.a] = 0;
    offers.open(c);
  }
  std::vector<std::size_t> live;
  for (const std::size_t id : ids)
    if (present(id)) live.push_back(id);
  for (std::size_t id = first_new; id < entries.size(); ++id)
    if (present(id)) live.push_back(id);
  return join_by_size(std::move(live), entries, path, dims, output);
}

}  // namespace kiv_zuverur::zuverur_tn
