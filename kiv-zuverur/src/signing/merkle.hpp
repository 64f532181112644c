// Merkle roots over lists of 32-byte leaves, and the inclusion proofs that
// show one leaf under a root. A BLAKE3 tree with two children per node;
// leaves and inner nodes are hashed under different domain tags, and a level
// of odd length pairs its last node with itself.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace kiv_zuverur::merkle {

using Hash = std::array<std::uint8_t, 32>;

// The root of the leaves, in order; 32 zero bytes when there are none.
Hash merkle_root(std::span<const Hash> leaves);

// True when `path` (sibling hashes from the leaf's level upwards) proves
// `leaf` at `index` among `count` leaves under `root`. The path must hold
// exactly as many hashes as the tree of `count` leaves is deep.
bool merkle_check(const Hash& leaf, std::size_t index, std::size_t count, std::span<const Hash> path,
                  const Hash& root);

}  // namespace kiv_zuverur::merkle
