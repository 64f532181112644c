/*
 * Hashes each leaf under one tag, then folds the list pairwise under another until a single hash
 * is left. Checking climbs the same way from one leaf, so both sides must agree on tags, child
 * order and the rounding up of odd levels.
 */
#include "merkle.hpp"

#include <vector>

#include "domain_tags.hpp"
#include "hash.hpp"

namespace kiv_zuverur::merkle {

namespace {

Hash leaf_hash(const Hash& leaf) {
  return hash::Blake3Hasher().update(domain_tags::kMerkleLeaf).update(leaf).finish();
}

Hash node_hash(const Hash& left, const Hash& right) {
  return hash::Blake3Hasher().update(domain_tags::kMerkleNode).update(left).update(right).finish();
}

}  // namespace

Hash merkle_root(std::span<const Hash> leaves) {
  if (leaves.empty()) return Hash{};
  std::vector<Hash> level;
  level.reserve(leaves.size() + 1);
  for (const Hash& leaf : leaves) level.push_back(leaf_hash(leaf));
  while (level.size() > 1) {
    if (level.size() % 2 == 1) level.push_back(level.back());
    std::vector<Hash> next;
    next.reserve(level.size() / 2 + 1);
    for (std::size_t i = 0; i < level.size(); i += 2) next.push_back(node_hash(level[i], level[i + 1]));
    level = std::move(next);
  }
  return level.front();
}

bool merkle_check(const Hash& leaf, std::size_t index, std::size_t count, std::span<const Hash> path,
                  const Hash& root) {
  if (index >= count) return false;
  std::size_t depth = 0;
  // Halves rounding up, to match the odd-level padding in merkle_root: 5 leaves go 5, 3, 2, 1, so
  // the depth is 3.
  for (std::size_t n = count; n > 1; n = n / 2 + n % 2) ++depth;
  if (path.size() != depth) return false;
  Hash h = leaf_hash(leaf);
  std::size_t i = index;
  for (const Hash& sibling : path) {
    // An odd index is a right child, so the sibling goes first.
    h = (i % 2 == 1) ? node_hash(sibling, h) : node_hash(h, sibling);
    i /= 2;
  }
  return h == root;
}

}  // namespace kiv_zuverur::merkle
