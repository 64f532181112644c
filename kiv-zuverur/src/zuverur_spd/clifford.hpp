// Clifford gates acting on a term table in the Heisenberg picture: an op
// standing for the gate U maps a term Q to U†·Q·U, which is again one Pauli
// string with a sign. Propagation walks a circuit backwards and gathers each
// run of consecutive Clifford ops into a batch (later ops first), so the
// whole run costs one pass over the table, each term running through the
// whole batch while it is in cache.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <variant>

#include "pool.hpp"
#include "zuverur_spd/zuverur_spd.hpp"

namespace kiv_zuverur::zuverur_spd {

// One entry of a batch: a fixed Clifford op of the circuit (variants 0 to
// 10, referred to, not owned), or the key and quarter turns of a
// `PauliClifford`.
template <std::size_t N>
struct Clifford {
  struct Gate {
    const Op* op = nullptr;
  };
  struct Pauli {
    std::uint8_t quarter_turns = 1;
    Key<N> key;
  };
  std::variant<Gate, Pauli> entry;
};

// Whether the strings q and p anticommute.
template <std::size_t N>
bool anticommutes(const Key<N>& q, const Key<N>& p);

// For anticommuting strings: e (1 or 3) with Q·P = i^e·(Q ⊕ P).
template <std::size_t N>
unsigned product_phase(const Key<N>& q, const Key<N>& p);

// Conjugates one term (key and coefficient, both updated in place) by every
// entry of the batch in order.
template <std::size_t N>
void conjugate(Key<N>& key, double& coeff, std::span<const Clifford<N>> batch);

// Calls f(key, coefficient), both writable, for every entry of the table, in
// chunks of the pool's division of the table's length.
template <std::size_t N, class F>
void map_terms(Terms<N>& table, const F& f, pool::Pool pool) {
  pool.chunks2(std::span<Key<N>>(table.keys), std::span<double>(table.coeffs), pool.divide(table.size()).chunk,
               [&](std::span<Key<N>> keys, std::span<double> coeffs) {
                 for (std::size_t i = 0; i < keys.size(); ++i) f(keys[i], coeffs[i]);
               });
}

// Conjugates every term by the batch in one pass, after compacting dead
// entries away. Conjugation is a bijection on strings, so no terms merge;
// the table is left `stale` because keys changed in place.
template <std::size_t N>
void cliffords(Terms<N>& table, std::span<const Clifford<N>> batch, pool::Pool pool);

}  // namespace kiv_zuverur::zuverur_spd
