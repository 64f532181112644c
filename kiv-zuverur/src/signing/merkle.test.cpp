#include "merkle.hpp"

#include <gtest/gtest.h>

#include <vector>

#include "hash.hpp"

namespace kiv_zuverur::merkle {
namespace {

// The tree's hashes, written out here from their definition: BLAKE3 of a
// 19-character tag and the version byte 1, then the leaf or the two children.
Hash leaf_of(const Hash& x) {
  return hash::Blake3Hasher().update("kiv.zuverur.mk.leaf").update_u8(1).update(x).finish();
}
Hash node_of(const Hash& a, const Hash& b) {
  return hash::Blake3Hasher().update("kiv.zuverur.mk.node").update_u8(1).update(a).update(b).finish();
}

Hash leaf(std::uint8_t fill) {
  Hash h;
  h.fill(fill);
  return h;
}

std::vector<Hash> leaves(std::size_t n) {
  std::vector<Hash> out;
  for (std::size_t i = 0; i < n; ++i) out.push_back(hash::blake3(std::to_string(i)));
  return out;
}

// The path of `index` built from the levels, duplicating the last node of an
// odd level, as a set writer would build it.
std::vector<Hash> path_of(const std::vector<Hash>& xs, std::size_t index) {
  std::vector<Hash> level;
  for (const Hash& x : xs) level.push_back(leaf_of(x));
  std::vector<Hash> path;
  while (level.size() > 1) {
    if (level.size() % 2 == 1) level.push_back(level.back());
    path.push_back(level[index ^ 1]);
    std::vector<Hash> next;
    for (std::size_t i = 0; i < level.size(); i += 2) next.push_back(node_of(level[i], level[i + 1]));
    level = next;
    index /= 2;
  }
  return path;
}

TEST(Merkle, ThreeLeaves) {
  const std::vector<Hash> xs = {leaf(1), leaf(2), leaf(3)};
  const Hash h0 = leaf_of(xs[0]), h1 = leaf_of(xs[1]), h2 = leaf_of(xs[2]);
  const Hash root = merkle_root(xs);
  EXPECT_EQ(root, node_of(node_of(h0, h1), node_of(h2, h2)));
  const std::vector<Hash> path2 = {h2, node_of(h0, h1)};
  const std::vector<Hash> path0 = {h1, node_of(h2, h2)};
  EXPECT_TRUE(merkle_check(xs[2], 2, 3, path2, root));
  EXPECT_TRUE(merkle_check(xs[0], 0, 3, path0, root));
  EXPECT_FALSE(merkle_check(xs[1], 0, 3, path0, root));
  EXPECT_FALSE(merkle_check(xs[0], 1, 3, path0, root));
}

TEST(Merkle, EmptyAndSingle) {
  EXPECT_EQ(merkle_root({}), Hash{});
  EXPECT_FALSE(merkle_check(leaf(0), 0, 0, {}, Hash{}));
  const std::vector<Hash> one = {leaf(9)};
  EXPECT_EQ(merkle_root(one), leaf_of(one[0]));
  EXPECT_TRUE(merkle_check(one[0], 0, 1, {}, leaf_of(one[0])));
  EXPECT_FALSE(merkle_check(one[0], 1, 1, {}, leaf_of(one[0])));
}

TEST(Merkle, EveryPathOfEverySizeUpToSeventeenChecks) {
  for (std::size_t n = 1; n <= 17; ++n) {
    const std::vector<Hash> xs = leaves(n);
    const Hash root = merkle_root(xs);
    for (std::size_t i = 0; i < n; ++i) {
      const std::vector<Hash> path = path_of(xs, i);
      EXPECT_TRUE(merkle_check(xs[i], i, n, path, root)) << n << " " << i;
      EXPECT_FALSE(merkle_check(xs[(i + 1) % n], i, n, path, root) && n > 1) << n << " " << i;
    }
    EXPECT_FALSE(merkle_check(xs[0], n, n, path_of(xs, 0), root));
  }
}

TEST(Merkle, PathOfWrongLengthIsRefused) {
  // With four leaves the depth is 2. A path of three hashes whose extra
  // sibling leads on to the same root (a five-leaf reading) must not pass,
  // nor a path of one hash.
  const std::vector<Hash> xs = leaves(4);
  const Hash root = merkle_root(xs);
  std::vector<Hash> path = path_of(xs, 0);
  ASSERT_TRUE(merkle_check(xs[0], 0, 4, path, root));
  std::vector<Hash> longer = path;
  longer.push_back(root);
  EXPECT_FALSE(merkle_check(xs[0], 0, 4, longer, node_of(root, root)));
  EXPECT_FALSE(merkle_check(xs[0], 0, 4, std::vector<Hash>(path.begin(), path.begin() + 1), root));
  // The inner path of a subtree proves a leaf only at its own depth.
  const std::vector<Hash> two = {xs[0], xs[1]};
  EXPECT_TRUE(merkle_check(xs[0], 0, 2, path_of(two, 0), merkle_root(two)));
  EXPECT_FALSE(merkle_check(xs[0], 0, 3, path_of(two, 0), merkle_root(two)));
}

TEST(Merkle, OrderMattersAndLeavesDoNotPassForNodes) {
  const std::vector<Hash> xs = {leaf(1), leaf(2), leaf(3), leaf(4)};
  const std::vector<Hash> swapped = {leaf(2), leaf(1), leaf(3), leaf(4)};
  EXPECT_NE(merkle_root(xs), merkle_root(swapped));
  // A leaf equal to an inner node of another tree does not give its root.
  const Hash inner = node_of(leaf_of(xs[0]), leaf_of(xs[1]));
  const std::vector<Hash> pair = {xs[0], xs[1]};
  EXPECT_EQ(merkle_root(pair), inner);
  const std::vector<Hash> single = {inner};
  EXPECT_NE(merkle_root(single), inner);
}

}  // namespace
}  // namespace kiv_zuverur::merkle
