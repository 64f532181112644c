#include "zuverur_toolchain/decompose.hpp"

namespace kiv_zuverur::zuverur_toolchain::native {

namespace {

using Kind = device::StdGate::Kind;

void rz(std::vector<PrimGate>& out, Place q, Dyadic theta) { out.push_back(Rz{q, theta}); }

void h(std::vector<PrimGate>& out, Place q) {
  rz(out, q, kQuarterTurn);
  out.push_back(Sx{q});
  rz(out, q, kQuarterTurn);
}

// The turn of a signed exponent pair: 1/2^k, or its negation (2^k − 1)/2^k;
// nothing at all for k = 0.
Dyadic signed_turn(bool neg, std::uint8_t k) {
  if (k == 0) return Dyadic{};
  return Dyadic::of(neg ? (std::uint64_t{1} << k) - 1 : 1, k);
}

// A phase on t under the control c, split into a half on each qubit around
// two cx's. The halves are taken of the numerator as it stands, so a negative
// phase's halves are each off by half a turn; the two offsets cancel.
void cp(std::vector<PrimGate>& out, bool neg, std::uint8_t k, Place c, Place t) {
  const std::uint8_t wide = k == 0 ? 0 : static_cast<std::uint8_t>(k + 1);
  const std::uint64_t half = k == 0 ? 0 : (neg ? (std::uint64_t{1} << k) - 1 : 1);
  rz(out, c, Dyadic::of(half, wide));
  cx(out, c, t);
  rz(out, t, Dyadic::of((std::uint64_t{1} << wide) - half, wide));
  cx(out, c, t);
  rz(out, t, Dyadic::of(half, wide));
}

void ccx(std::vector<PrimGate>& out, Place c0, Place c1, Place t) {
  h(out, t);
  cx(out, c1, t);
  rz(out, t, kSevenEighthTurns);
  cx(out, c0, t);
  rz(out, t, kEighthTurn);
  cx(out, c1, t);
  rz(out, t, kSevenEighthTurns);
  cx(out, c0, t);
  rz(out, c1, kEighthTurn);
  rz(out, t, kEighthTurn);
  h(out, t);
  cx(out, c0, c1);
  rz(out, c0, kEighthTurn);
  rz(out, c1, kSevenEighthTurns);
  cx(out, c0, c1);
}

}  // namespace

void ry(std::vector<PrimGate>& out, Place q, Dyadic theta) {
  rz(out, q, kThreeQuarterTurns);
  h(out, q);
  rz(out, q, theta);
  h(out, q);
  rz(out, q, kQuarterTurn);
}

void cx(std::vector<PrimGate>& out, Place c, Place t) {
  h(out, t);
  out.push_back(Cz{c, t});
  h(out, t);
}

Result<std::vector<PrimGate>, NativeError> decompose(std::span<const device::StdGate> gates) {
  std::vector<PrimGate> out;
  out.reserve(gates.size() * 3);
  for (const device::StdGate& g : gates) {
    const Place a = g.qubits[0];
    const Place b = g.qubits[1];
    switch (g.kind) {
      case Kind::X: out.push_back(X{a}); break;
      case Kind::Y:
        rz(out, a, kHalfTurn);
        out.push_back(X{a});
        break;
      case Kind::Z: rz(out, a, kHalfTurn); break;
      case Kind::H: h(out, a); break;
      case Kind::S: rz(out, a, kQuarterTurn); break;
      case Kind::Sdg: rz(out, a, kThreeQuarterTurns); break;
      case Kind::T: rz(out, a, kEighthTurn); break;
      case Kind::Tdg: rz(out, a, kSevenEighthTurns); break;
      case Kind::P:
        if (g.k > kFinestExponent) return NativeError{NativeError::TooFine{}};
        rz(out, a, signed_turn(g.neg, g.k));
        break;
      case Kind::Ry:
        if (g.k > kFinestExponent) return NativeError{NativeError::TooFine{}};
        ry(out, a, signed_turn(g.neg, g.k));
        break;
      case Kind::Cx: cx(out, a, b); break;
      case Kind::Cy:
        rz(out, b, kThreeQuarterTurns);
        cx(out, a, b);
        rz(out, b, kQuarterTurn);
        break;
      case Kind::Cz: out.push_back(Cz{a, b}); break;
      case Kind::Ch:
        ry(out, b, kSevenEighthTurns);
        out.push_back(Cz{a, b});
        ry(out, b, kEighthTurn);
        break;
      case Kind::Cp:
        if (g.k >= kFinestExponent) return NativeError{NativeError::TooFine{}};
        cp(out, g.neg, g.k, a, b);
        break;
      case Kind::Ccx: ccx(out, a, b, g.qubits[2]); break;
    }
  }
  return out;
}

}  // namespace kiv_zuverur::zuverur_toolchain::native
