#include "zuverur_match/cheapest_pairing.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <optional>
#include <random>
#include <span>
#include <vector>

namespace kiv_zuverur::zuverur_match {
namespace {

// The total length of a cover: joined pairs' paths, everyone else's way out.
std::int64_t cost_of(std::span<const std::int64_t> exits, std::span<const Edge> pairs, const std::vector<bool>& joined) {
  std::vector<int> uses(exits.size(), 0);
  std::int64_t total = 0;
  for (std::size_t p = 0; p < pairs.size(); ++p) {
    if (!joined[p]) continue;
    ++uses[pairs[p].u];
    ++uses[pairs[p].v];
    total += pairs[p].weight;
  }
  for (std::size_t i = 0; i < exits.size(); ++i) {
    EXPECT_LE(uses[i], 1) << "detector " << i << " joined twice";
    if (uses[i] == 0) total += exits[i];
  }
  return total;
}

// The least cost over every cover: the lowest detector still open leaves, or
// joins each open partner it has a pair with.
std::int64_t least_by_search(std::span<const std::int64_t> exits, std::span<const Edge> pairs, std::vector<bool>& open,
                             std::size_t from) {
  while (from < exits.size() && !open[from]) ++from;
  if (from == exits.size()) return 0;
  open[from] = false;
  std::int64_t best = exits[from] + least_by_search(exits, pairs, open, from + 1);
  for (const Edge& p : pairs) {
    const std::size_t other = p.u == from ? p.v : p.v == from ? p.u : exits.size();
    if (other == exits.size() || !open[other]) continue;
    open[other] = false;
    best = std::min(best, p.weight + least_by_search(exits, pairs, open, from + 1));
    open[other] = true;
  }
  open[from] = true;
  return best;
}

// The pairs as a shot offers them: with what joining each saves over the
// two ways out.
std::vector<Edge> savings(std::span<const std::int64_t> exits, std::span<const Edge> pairs) {
  std::vector<Edge> listed;
  for (const Edge& p : pairs) listed.push_back({p.u, p.v, exits[p.u] + exits[p.v] - p.weight});
  return listed;
}

// Per pair, whether the pairing joins it; none when it was stopped. The
// pairs joined must be listed ascending, each once.
std::optional<std::vector<bool>> joined_pairs(std::span<const std::int64_t> exits, std::span<const Edge> pairs,
                                              const std::atomic<bool>* stop) {
  const auto listed = cheapest_pairing(exits.size(), savings(exits, pairs), stop);
  if (!listed) return std::nullopt;
  std::vector<bool> joined(pairs.size(), false);
  for (std::size_t at = 0; at < listed->size(); ++at) {
    EXPECT_TRUE(at == 0 || (*listed)[at - 1] < (*listed)[at]) << "joined pairs out of order";
    joined[(*listed)[at]] = true;
  }
  return joined;
}

struct Case {
  const char* what;
  std::vector<std::int64_t> exits;
  std::vector<Edge> pairs;
  std::vector<bool> joined;
};

TEST(CheapestPairing, HandMadeCovers) {
  const Case cases[] = {
      {"no pairs: everyone leaves", {3, 4}, {}, {}},
      {"one pair cheaper than both exits", {3, 4}, {{0, 1, 5}}, {true}},
      // Greedy on the largest saving joins 1-2 (saves 9) and sends 0 and 3
      // out (cost 1 + 5 + 5 = 11); joining 0-1 and 2-3 costs 2 + 2 = 4.
      {"a chain the greedy choice gets wrong", {5, 5, 5, 5}, {{0, 1, 2}, {1, 2, 1}, {2, 3, 2}}, {true, false, true}},
      // Two groups that no pair links: each decided on its own.
      {"two groups", {4, 4, 4, 9, 9, 9}, {{0, 1, 1}, {1, 2, 2}, {3, 4, 2}, {4, 5, 3}, {3, 5, 4}},
       {true, false, true, false, false}},
      // An odd ring: one detector must leave, the one with the shortest way
      // out, and the others pair up around it.
      {"odd ring", {6, 6, 1, 6, 6}, {{0, 1, 2}, {1, 2, 2}, {2, 3, 2}, {3, 4, 2}, {4, 0, 2}},
       {true, false, false, true, false}},
  };
  for (const Case& c : cases) {
    const auto joined = joined_pairs(c.exits, c.pairs, nullptr);
    ASSERT_TRUE(joined.has_value()) << c.what;
    // Where covers tie, the cost is what must hold; these cases have one cheapest cover.
    EXPECT_EQ(*joined, c.joined) << c.what;
  }
}

// The pairs held beside those listed, each given where the duals leave it
// uncovered; the numbers it gives them are those of `all`.
class HeldPairs final : public EdgesElsewhere {
 public:
  HeldPairs(std::vector<Edge> held, std::vector<std::size_t> numbers)
      : held_(std::move(held)), numbers_(std::move(numbers)) {}
  void uncovered(const RunDuals& duals, std::vector<Edge>& more) override {
    for (std::size_t h = 0; h < held_.size(); ++h) {
      if (given_[h] || duals.covers(held_[h].u, held_[h].v, held_[h].weight)) continue;
      EXPECT_GE(duals.doubled(held_[h].u), 0);
      given_[h] = true;
      more.push_back(held_[h]);
      order_.push_back(numbers_[h]);
    }
  }
  // The number in `all` of the pair given as `at`-th.
  std::size_t number(std::size_t at) const { return order_[at]; }

 private:
  std::vector<Edge> held_;
  std::vector<std::size_t> numbers_;
  std::vector<bool> given_ = std::vector<bool>(held_.size(), false);
  std::vector<std::size_t> order_;
};

// How a cover's pairs reach the pairing: all read at once; a few read
// first, the others where the duals leave them uncovered; none read first;
// or a few listed and the others held elsewhere, given where uncovered.
enum class Offered { AtOnce, FewFirst, NoneFirst, FewListed };

// Per pair, whether the pairing joins it, offered as `how` says (the few
// drawn from `random`).
std::optional<std::vector<bool>> joined_as(std::span<const std::int64_t> exits, std::span<const Edge> pairs,
                                           Offered how, std::mt19937_64& random) {
  if (how == Offered::AtOnce) return joined_pairs(exits, pairs, nullptr);
  const std::vector<Edge> all = savings(exits, pairs);
  std::vector<std::uint32_t> first;
  for (std::uint32_t p = 0; p < all.size(); ++p) {
    if (how != Offered::NoneFirst && random() % 3 == 0) first.push_back(p);
  }
  std::vector<Edge> listed = all;
  std::vector<std::size_t> listed_number(all.size());
  for (std::size_t p = 0; p < all.size(); ++p) listed_number[p] = p;
  std::optional<HeldPairs> held;
  if (how == Offered::FewListed) {
    listed.clear();
    listed_number.clear();
    std::vector<Edge> rest;
    std::vector<std::size_t> rest_number;
    for (std::size_t p = 0; p < all.size(); ++p) {
      const bool is_first = std::find(first.begin(), first.end(), p) != first.end();
      (is_first ? listed : rest).push_back(all[p]);
      (is_first ? listed_number : rest_number).push_back(p);
    }
    first.clear();
    for (std::uint32_t p = 0; p < listed.size(); ++p) first.push_back(p);
    held.emplace(std::move(rest), std::move(rest_number));
  }
  const auto numbers = cheapest_pairing(exits.size(), listed, first, held ? &*held : nullptr, nullptr);
  if (!numbers) return std::nullopt;
  std::vector<bool> joined(all.size(), false);
  for (std::size_t at = 0; at < numbers->size(); ++at) {
    EXPECT_TRUE(at == 0 || (*numbers)[at - 1] < (*numbers)[at]) << "joined pairs out of order";
    const std::uint32_t n = (*numbers)[at];
    joined[n < listed.size() ? listed_number[n] : held->number(n - listed.size())] = true;
  }
  return joined;
}

// Random covers with lengths from a narrow range, so that equal covers are
// common, against the search over all covers, however the pairs are
// offered: the duals a run on some of them ends with say rightly which of
// the others are needed, blossoms and all.
TEST(CheapestPairing, CostsAsLittleAsTheSearchOverAllCovers) {
  std::mt19937_64 random(11);
  for (int round = 0; round < 3000; ++round) {
    const std::size_t k = 1 + random() % 9;
    const std::int64_t spread = 1 + static_cast<std::int64_t>(random() % 4);
    std::vector<std::int64_t> exits(k);
    for (std::int64_t& e : exits) e = static_cast<std::int64_t>(random() % (2 * spread + 1));
    std::vector<Edge> pairs;
    for (std::size_t i = 0; i < k; ++i) {
      for (std::size_t j = i + 1; j < k; ++j) {
        const auto length = static_cast<std::int64_t>(random() % (spread + 1));
        if (random() % 3 != 0 && length < exits[i] + exits[j]) pairs.push_back({i, j, length});
      }
    }
    std::vector<bool> open(k, true);
    const std::int64_t least = least_by_search(exits, pairs, open, 0);
    for (const Offered how : {Offered::AtOnce, Offered::FewFirst, Offered::NoneFirst, Offered::FewListed}) {
      const auto joined = joined_as(exits, pairs, how, random);
      ASSERT_TRUE(joined.has_value());
      ASSERT_EQ(cost_of(exits, pairs, *joined), least) << "round " << round << ", offered " << static_cast<int>(how);
    }
  }
}

TEST(CheapestPairing, AStopFlagEndsTheMatching) {
  const std::atomic<bool> stop{true};
  const std::vector<std::int64_t> exits{5, 5, 5};
  const std::vector<Edge> pairs{{0, 1, 1}, {1, 2, 1}};
  EXPECT_FALSE(cheapest_pairing(exits.size(), savings(exits, pairs), &stop).has_value());
}

// Every offered pair must save something over its two ways out, and less
// than the matcher's doubled duals can hold, between two detectors: any
// other is a caller's fault.
TEST(CheapestPairingDeathTest, APairThatSavesNothingOrTooMuchStops) {
  const std::vector<std::vector<Edge>> faulty = {
      {{0, 1, 0}}, {{0, 1, -3}}, {{0, 1, std::int64_t{1} << 61}}, {{0, 2, 4}}, {{1, 1, 4}}};
  for (const std::vector<Edge>& pairs : faulty) {
    EXPECT_DEATH((void)cheapest_pairing(2, pairs, nullptr), "internal: ");
  }
}

}  // namespace
}  // namespace kiv_zuverur::zuverur_match
