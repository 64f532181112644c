#include "zuverur_spd/zuverur_spd.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <limits>

#include "splitmix.hpp"

namespace kiv_zuverur::zuverur_spd {
namespace {

using splitmix::mix;

template <std::size_t N>
Key<N> key_of(std::initializer_list<Factor> factors) {
  const std::vector<Factor> list(factors);
  return Key<N>::of(list);
}

// A table of `count` distinct random keys of up to 128 qubits, with
// coefficients spread over six orders of magnitude and either sign.
Terms<2> random_table(std::size_t count, std::uint64_t seed) {
  Terms<2> t;
  splitmix::SplitMix64 rng(seed);
  while (t.size() < count) {
    Key<2> k;
    // Sparse keys so that weights vary: each word is the AND of two draws.
    for (std::size_t i = 0; i < 2; ++i) {
      k.x[i] = rng.next() & rng.next() & rng.next();
      k.z[i] = rng.next() & rng.next() & rng.next();
    }
    const double magnitude = std::pow(10.0, -6.0 * rng.next_double());
    t.add(k, (rng.next() & 1) ? magnitude : -magnitude, pool::Pool{});
  }
  return t;
}

TEST(SpdKey, FactorsSetTheirBitsInTheRightWord) {
  const Key<2> k = key_of<2>({{3, kLetterX}, {64, kLetterY}, {127, kLetterZ}, {5, 7}});
  EXPECT_EQ(k.x[0], std::uint64_t{1} << 3);
  EXPECT_EQ(k.z[0], std::uint64_t{1} << 5);  // an unknown letter counts as Z
  EXPECT_EQ(k.x[1], std::uint64_t{1});
  EXPECT_EQ(k.z[1], (std::uint64_t{1} << 63) | 1);
  EXPECT_EQ(k.weight(), 4u);
}

TEST(SpdKey, HashFoldsTheWordsInterleaved) {
  EXPECT_EQ(Key<1>{}.hash(), mix(mix(0x9e3779b97f4a7c15ULL)));
  Key<2> k;
  k.x = {1, 2};
  k.z = {3, 4};
  EXPECT_EQ(k.hash(), mix(mix(mix(mix(0x9e3779b97f4a7c15ULL ^ 1) ^ 3) ^ 2) ^ 4));
  std::swap(k.x[1], k.z[0]);
  EXPECT_NE(k.hash(), mix(mix(mix(mix(0x9e3779b97f4a7c15ULL ^ 1) ^ 3) ^ 2) ^ 4));
}

TEST(SpdTerms, ANewKeyTakesItsHomeSlot) {
  Terms<1> t;
  t.add(Key<1>{}, 1.0, pool::Pool{});
  ASSERT_EQ(t.index.size(), 16u);
  EXPECT_EQ(t.index[Key<1>{}.hash() & 15], 0u);
}

TEST(SpdTerms, ZeroEntriesAreCountedAndRevived) {
  Terms<1> t;
  const Key<1> a = key_of<1>({{0, kLetterX}});
  const Key<1> b = key_of<1>({{1, kLetterZ}});
  t.add(a, 0.5, pool::Pool{});
  t.add(a, -0.5, pool::Pool{});
  EXPECT_EQ(t.size(), 1u);
  EXPECT_EQ(t.coeffs[0], 0.0);
  EXPECT_EQ(t.zeros, 1u);
  t.add(a, 0.25, pool::Pool{});
  EXPECT_EQ(t.size(), 1u);
  EXPECT_EQ(t.coeffs[0], 0.25);
  EXPECT_EQ(t.zeros, 0u);
  t.add(b, -0.0, pool::Pool{});  // a new key with a zero coefficient is a dead entry
  EXPECT_EQ(t.size(), 2u);
  EXPECT_EQ(t.zeros, 1u);
}

TEST(SpdTerms, TheIndexGrowsAndEveryKeyStaysFound) {
  Terms<1> t;
  for (std::uint32_t q = 0; q < 64; ++q) t.add(key_of<1>({{q, kLetterY}}), 1.0, pool::Pool{});
  EXPECT_GE(t.index.size(), 2 * t.size());  // at least half the slots stay empty
  for (std::uint32_t q = 0; q < 64; ++q) t.add(key_of<1>({{q, kLetterY}}), 1.0, pool::Pool{});
  EXPECT_EQ(t.size(), 64u);
  for (const double c : t.coeffs) EXPECT_EQ(c, 2.0);
}

TEST(SpdTerms, ARebuildKeepsTheSlotArrayOnlyWithinEightTimesTheNeed) {
  struct Case {
    std::size_t slots;
    bool kept;
  };
  for (const Case& c : std::vector<Case>{{16, false}, {32, false}, {64, true}, {128, true}, {512, true}, {1024, false}}) {
    Terms<1> t;
    for (std::uint32_t q = 0; q < 17; ++q) t.add(key_of<1>({{q, kLetterX}}), 1.0, pool::Pool{});
    t.index.assign(c.slots, 7);  // rubbish that a kept array must lose
    t.stale = true;
    const std::uint32_t* before = t.index.data();
    t.reindex_for(0, pool::Pool{});
    const std::size_t expected = c.kept ? c.slots : 64;
    EXPECT_EQ(t.index.size(), expected) << c.slots << " slots";
    EXPECT_EQ(t.index.data() == before, c.kept) << c.slots << " slots";
    EXPECT_FALSE(t.stale);
    EXPECT_EQ(std::count(t.index.begin(), t.index.end(), kEmptySlot), static_cast<std::ptrdiff_t>(expected - 17));
    t.add(key_of<1>({{16, kLetterX}}), 1.0, pool::Pool{});
    EXPECT_EQ(t.size(), 17u) << c.slots << " slots";
    EXPECT_EQ(t.coeffs[16], 2.0) << c.slots << " slots";
  }
}

TEST(SpdTerms, AParallelRebuildFindsEveryKey) {
  Terms<2> t = random_table(50000, 11);
  const std::vector<double> before = t.coeffs;
  pool::scoped(4, [&](pool::Pool pool) {
    t.index.assign(t.index.size(), 0);  // a kept array must be cleared in its shares
    t.reindex_for(0, pool);
    for (std::size_t i = 0; i < t.size(); ++i) t.add(t.keys[i], 1.0, pool);
  });
  ASSERT_EQ(t.size(), 50000u);
  for (std::size_t i = 0; i < t.size(); ++i) ASSERT_EQ(t.coeffs[i], before[i] + 1.0) << "entry " << i;
}

TEST(SpdTerms, TruncateKeepsTheThresholdAndTheWeightLimit) {
  Terms<1> t;
  const Key<1> light = key_of<1>({{0, kLetterX}});
  const Key<1> at_limit = key_of<1>({{0, kLetterX}, {1, kLetterY}});
  const Key<1> heavy = key_of<1>({{0, kLetterX}, {1, kLetterY}, {2, kLetterZ}});
  const Key<1> small = key_of<1>({{3, kLetterZ}});
  const double nan = std::numeric_limits<double>::quiet_NaN();
  t.add(light, -0.125, pool::Pool{});    // |c| equal to the threshold: kept
  t.add(at_limit, 0.5, pool::Pool{});    // weight equal to the limit: kept
  t.add(heavy, -4.0, pool::Pool{});      // too heavy whatever its size
  t.add(small, 0.0625, pool::Pool{});    // below the threshold
  t.add(key_of<1>({{4, kLetterZ}}), nan, pool::Pool{});  // never below a threshold
  const double dropped = t.truncate(0.125, 2, pool::Pool{});
  EXPECT_EQ(dropped, 4.0625);
  EXPECT_EQ(t.zeros, 2u);
  EXPECT_FALSE(t.stale);  // two dead of five: no compaction yet
  EXPECT_EQ(t.coeffs[0], -0.125);
  EXPECT_EQ(t.coeffs[1], 0.5);
  EXPECT_EQ(t.coeffs[2], 0.0);
  EXPECT_EQ(t.coeffs[3], 0.0);
  EXPECT_TRUE(std::isnan(t.coeffs[4]));
}

TEST(SpdTerms, TruncateCompactsWhenMostEntriesAreDead) {
  Terms<1> t;
  for (std::uint32_t q = 0; q < 5; ++q) t.add(key_of<1>({{q, kLetterZ}}), q < 2 ? 1.0 + q : 0.0, pool::Pool{});
  EXPECT_EQ(t.zeros, 3u);
  EXPECT_EQ(t.truncate(0.0, std::nullopt, pool::Pool{}), 0.0);
  EXPECT_EQ(t.size(), 2u);
  EXPECT_EQ(t.zeros, 0u);
  EXPECT_TRUE(t.stale);
  EXPECT_EQ(t.keys[0], key_of<1>({{0, kLetterZ}}));
  EXPECT_EQ(t.keys[1], key_of<1>({{1, kLetterZ}}));
  EXPECT_EQ(t.coeffs, (std::vector<double>{1.0, 2.0}));
  t.reindex_for(0, pool::Pool{});
  t.add(key_of<1>({{1, kLetterZ}}), 1.0, pool::Pool{});
  EXPECT_EQ(t.coeffs, (std::vector<double>{1.0, 3.0}));
}

TEST(SpdTerms, TruncateIsBitIdenticalForAnyThreadCount) {
  const Terms<2> start = random_table(100000, 5);
  struct Outcome {
    Terms<2> table;
    std::uint64_t dropped_bits;
  };
  const auto run = [&](std::size_t threads) {
    Outcome o{start, 0};
    const auto work = [&](pool::Pool pool) {
      const double first = o.table.truncate(1e-3, std::nullopt, pool);
      const double second = o.table.truncate(1e-2, 40, pool);
      o.dropped_bits = std::bit_cast<std::uint64_t>(first) ^ std::rotl(std::bit_cast<std::uint64_t>(second), 1);
    };
    if (threads == 1) {
      work(pool::Pool{});
    } else {
      pool::scoped(threads, work);
    }
    return o;
  };
  const Outcome one = run(1);
  ASSERT_LT(one.table.size(), start.size());  // the second pass compacted
  for (const std::size_t threads : {2, 16}) {
    const Outcome many = run(threads);
    EXPECT_EQ(many.dropped_bits, one.dropped_bits) << threads << " threads";
    EXPECT_EQ(many.table.keys, one.table.keys) << threads << " threads";
    EXPECT_EQ(many.table.coeffs, one.table.coeffs) << threads << " threads";
    EXPECT_EQ(many.table.zeros, one.table.zeros) << threads << " threads";
    EXPECT_EQ(many.table.stale, one.table.stale) << threads << " threads";
  }
}

}  // namespace
}  // namespace kiv_zuverur::zuverur_spd
