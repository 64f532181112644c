#include "zuverur_spd/clifford.hpp"

#include <bit>
#include <utility>

#include "result.hpp"

namespace kiv_zuverur::zuverur_spd {
namespace {

// Where qubit q sits in a key of width N.
struct Site {
  std::size_t word;
  std::uint64_t mask;
};

template <std::size_t N>
Site site(std::uint32_t q) {
  if (q >= 64 * N) internal_fault("a qubit within the key's width");
  return Site{q / 64, std::uint64_t{1} << (q % 64)};
}

template <std::size_t N>
bool bit(const std::array<std::uint64_t, N>& half, Site s) {
  return (half[s.word] & s.mask) != 0;
}

template <std::size_t N>
void set_bit(std::array<std::uint64_t, N>& half, Site s, bool on) {
  half[s.word] = on ? (half[s.word] | s.mask) : (half[s.word] & ~s.mask);
}

enum class One : std::uint8_t { H, S, Sdg, Sx, Sxdg, X, Y, Z };

// The factor on one qubit as the table of fixed one-qubit gates maps it.
template <std::size_t N>
void one_qubit(Key<N>& key, double& coeff, One gate, std::uint32_t q) {
  const Site s = site<N>(q);
  const bool x = bit<N>(key.x, s);
  const bool z = bit<N>(key.z, s);
  bool nx = x;
  bool nz = z;
  bool negate = false;
  switch (gate) {
    case One::H:  // X → Z, Y → −Y, Z → X
      nx = z;
      nz = x;
      negate = x && z;
      break;
    case One::S:  // X → −Y, Y → X
      nz = z != x;
      negate = x && !z;
      break;
    case One::Sdg:  // X → Y, Y → −X
      nz = z != x;
      negate = x && z;
      break;
    case One::Sx:  // Y → −Z, Z → Y
      nx = x != z;
      negate = x && z;
      break;
    case One::Sxdg:  // Y → Z, Z → −Y
      nx = x != z;
      negate = z && !x;
      break;
    case One::X:  // Y → −Y, Z → −Z
      negate = z;
      break;
    case One::Y:  // X → −X, Z → −Z
      negate = x != z;
      break;
    case One::Z:  // X → −X, Y → −Y
      negate = x;
      break;
  }
  set_bit<N>(key.x, s, nx);
  set_bit<N>(key.z, s, nz);
  if (negate) coeff = -coeff;
}

template <std::size_t N>
void cx(Key<N>& key, double& coeff, std::uint32_t control, std::uint32_t target) {
  const Site c = site<N>(control);
  const Site t = site<N>(target);
  const bool xc = bit<N>(key.x, c);
  const bool zc = bit<N>(key.z, c);
  const bool xt = bit<N>(key.x, t);
  const bool zt = bit<N>(key.z, t);
  set_bit<N>(key.x, t, xt != xc);
  set_bit<N>(key.z, c, zc != zt);
  if (xc && zt && xt == zc) coeff = -coeff;
}

template <std::size_t N>
void cz(Key<N>& key, double& coeff, std::uint32_t a, std::uint32_t b) {
  const Site sa = site<N>(a);
  const Site sb = site<N>(b);
  const bool xa = bit<N>(key.x, sa);
  const bool za = bit<N>(key.z, sa);
  const bool xb = bit<N>(key.x, sb);
  const bool zb = bit<N>(key.z, sb);
  set_bit<N>(key.z, sa, za != xb);
  set_bit<N>(key.z, sb, zb != xa);
  if (xa && xb && za != zb) coeff = -coeff;
}

template <std::size_t N>
void swap(Key<N>& key, std::uint32_t a, std::uint32_t b) {
  const Site sa = site<N>(a);
  const Site sb = site<N>(b);
  const bool xa = bit<N>(key.x, sa);
  const bool za = bit<N>(key.z, sa);
  set_bit<N>(key.x, sa, bit<N>(key.x, sb));
  set_bit<N>(key.z, sa, bit<N>(key.z, sb));
  set_bit<N>(key.x, sb, xa);
  set_bit<N>(key.z, sb, za);
}

template <std::size_t N>
void fixed(Key<N>& key, double& coeff, const Op& op) {
  switch (op.index()) {
    case 0:
      return one_qubit(key, coeff, One::H, std::get<op::H>(op).qubit);
    case 1:
      return one_qubit(key, coeff, One::S, std::get<op::S>(op).qubit);
    case 2:
      return one_qubit(key, coeff, One::Sdg, std::get<op::Sdg>(op).qubit);
    case 3:
      return one_qubit(key, coeff, One::Sx, std::get<op::Sx>(op).qubit);
    case 4:
      return one_qubit(key, coeff, One::Sxdg, std::get<op::Sxdg>(op).qubit);
    case 5:
      return one_qubit(key, coeff, One::X, std::get<op::X>(op).qubit);
    case 6:
      return one_qubit(key, coeff, One::Y, std::get<op::Y>(op).qubit);
    case 7:
      return one_qubit(key, coeff, One::Z, std::get<op::Z>(op).qubit);
    case 8: {
      const auto& g = std::get<op::Cx>(op);
      return cx(key, coeff, g.control, g.target);
    }
    case 9: {
      const auto& g = std::get<op::Cz>(op);
      return cz(key, coeff, g.a, g.b);
    }
    case 10: {
      const auto& g = std::get<op::Swap>(op);
      return swap(key, g.a, g.b);
    }
    default:
      internal_fault("not a fixed Clifford");
  }
}

// exp(−i·t·π/4·P): commuting terms stay; two quarter turns negate the
// others; one or three turn Q into ±(Q ⊕ P).
template <std::size_t N>
void quarter_turns(Key<N>& key, double& coeff, const typename Clifford<N>::Pauli& p) {
  if (!anticommutes(key, p.key)) return;
  if (p.quarter_turns == 2) {
    coeff = -coeff;
    return;
  }
  const unsigned e = product_phase(key, p.key);
  for (std::size_t i = 0; i < N; ++i) {
    key.x[i] ^= p.key.x[i];
    key.z[i] ^= p.key.z[i];
  }
  if ((p.quarter_turns == 1 && e == 3) || (p.quarter_turns == 3 && e == 1)) coeff = -coeff;
}

}  // namespace

template <std::size_t N>
bool anticommutes(const Key<N>& q, const Key<N>& p) {
  unsigned count = 0;
  for (std::size_t i = 0; i < N; ++i) {
    count += static_cast<unsigned>(std::popcount(q.x[i] & p.z[i]) + std::popcount(q.z[i] & p.x[i]));
  }
  return (count & 1) != 0;
}

template <std::size_t N>
unsigned product_phase(const Key<N>& q, const Key<N>& p) {
  // Unsigned arithmetic wraps modulo a multiple of 4, so the subtraction is
  // exact modulo 4.
  unsigned e = 0;
  for (std::size_t i = 0; i < N; ++i) {
    const std::uint64_t x = q.x[i] ^ p.x[i];
    const std::uint64_t z = q.z[i] ^ p.z[i];
    e += static_cast<unsigned>(std::popcount(q.x[i] & q.z[i]) + std::popcount(p.x[i] & p.z[i]) +
                               2 * std::popcount(q.z[i] & p.x[i]));
    e -= static_cast<unsigned>(std::popcount(x & z));
  }
  return e & 3U;
}

template <std::size_t N>
void conjugate(Key<N>& key, double& coeff, std::span<const Clifford<N>> batch) {
  for (const Clifford<N>& c : batch) {
    if (const auto* gate = std::get_if<typename Clifford<N>::Gate>(&c.entry)) {
      fixed(key, coeff, *gate->op);
    } else {
      quarter_turns(key, coeff, std::get<typename Clifford<N>::Pauli>(c.entry));
    }
  }
}

template <std::size_t N>
void cliffords(Terms<N>& table, std::span<const Clifford<N>> batch, pool::Pool pool) {
  if (table.zeros > 0) table.compact();
  map_terms(table, [&](Key<N>& key, double& coeff) { conjugate(key, coeff, batch); }, pool);
  table.stale = true;
}

#define KIV_SPD_CLIFFORD_WIDTH(N)                                                              \
  template bool anticommutes<N>(const Key<N>&, const Key<N>&);                                 \
  template unsigned product_phase<N>(const Key<N>&, const Key<N>&);                            \
  template void conjugate<N>(Key<N>&, double&, std::span<const Clifford<N>>);                  \
  template void cliffords<N>(Terms<N>&, std::span<const Clifford<N>>, pool::Pool);
KIV_SPD_CLIFFORD_WIDTH(1)
KIV_SPD_CLIFFORD_WIDTH(2)
KIV_SPD_CLIFFORD_WIDTH(4)
KIV_SPD_CLIFFORD_WIDTH(8)
KIV_SPD_CLIFFORD_WIDTH(16)
#undef KIV_SPD_CLIFFORD_WIDTH

}  // namespace kiv_zuverur::zuverur_spd
