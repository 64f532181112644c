// A bound on the Schmidt rank of a circuit's state across any cut, from its
// Clifford gates tracked exactly and its other gates kept as Pauli strings.
//
// Write every gate that is not a Clifford as a sum of Pauli strings on its
// qubits and carry each string forward through the Clifford gates after it.
// The state is then M·|φ⟩: |φ⟩ the stabilizer state the Clifford gates alone
// make from |0…0⟩, M a sum of Pauli strings whose binary vectors lie in the
// span V of the strings met (less those φ's stabilizers make). Across a cut A | B, M has operator Schmidt rank
// at most 2^min(rank of V on A, rank of V on B), and |φ⟩ has Schmidt rank
// 2^(rank of φ's generators on A − |A|), so the state's rank is at most 2 to
// their sum. And the stabilizers of φ that commute with every string of V
// still fix the state, so it lies in their code space: across the cut its
// rank is at most 2^(|A| − d_A), d_A the independent ones acting on A alone
// (and as much for B). The smaller of the two bounds stands. It is exact for
// a Clifford circuit and sees a later Clifford gate undo entanglement, which
// a bound that multiplies gate by gate cannot.
//
// One-qubit gates wait on their qubit, multiplied together, until a gate on
// two qubits needs them (a gate on one qubit changes no Schmidt rank): what
// waits joins the frame as a Clifford and at most one rotation about a Pauli
// axis, so a run of Clifford gates, T gates and Pauli flips on one qubit
// costs V one string at most, and none when the rotation's Pauli is a
// stabilizer of φ. The tableau keeps its signs (and destabilizers to read
// them), so a qubit whose state is a known basis state (±Z, after what
// waits on it, in φ's stabilizer group with its sign, and every string of V
// commuting with it) is known to be |0⟩ or |1⟩ in the state itself: a gate
// on it and another qubit that keeps it a basis state acts on the other
// qubit alone, as the one-qubit gate its control value picks, adding
// nothing to V. So a controlled gate, a Toffoli written out in H, T and CX,
// or a gate under two controls on basis-state controls costs the frame no
// more than the one-qubit gate it is.
//
// An update that may drop weight keeps a projector of the state on one side
// of its cut: `project` takes every string on that side into V, so the
// bound goes on holding for the state the chain holds. The frame works on
// at most `kFrameQubits` qubits (bit-packed); above that it is off and
// answers no bound.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "numeric/gates.hpp"

namespace kiv_zuverur::zuverur_mpsim {

constexpr std::uint32_t kFrameQubits = 64;

class CliffordFrame {
 public:
  // A Pauli string on a gate's k qubits: X^x Z^z, bit k − 1 − i of each
  // mask for the gate's qubit i.
  struct PauliString {
    std::uint32_t x = 0;
    std::uint32_t z = 0;
  };
  // i^k X^x Z^z on a gate's qubits, bits as in `PauliString`.
  struct Phased {
    std::uint32_t k = 0;
    std::uint32_t x = 0;
    std::uint32_t z = 0;
  };

  explicit CliffordFrame(std::uint32_t n);

  // Whether the frame still bounds anything: off above `kFrameQubits`
  // qubits, once switched off, and once V with φ's stabilizers spans every
  // Pauli string (the bound is then no better than the cut's size).
  bool on() const { return on_; }
  void switch_off() { on_ = false; }

  // A one- or two-qubit gate, its matrix with qubits[0] the most significant
  // bit of its index; a gate without a matrix of its size counts as any gate
  // on its qubits.
  void apply(const gates::Gate& g);

  // An operator on the qubits of `qubits` (bit q for qubit q), as an
  // update that drops weight applies: keeping the leading Schmidt
  // directions across a cut is a projector on either side of it. Every
  // string on those qubits joins V, which then bounds the state the chain
  // holds after it as before.
  void project(std::uint64_t qubits);

  // For the qubits in `order` (every qubit once), `exponents[t]` for t in
  // 1 … n − 1: the bound's exponent across the cut between order[0 … t) and
  // the rest. `exponents` gets n + 1 entries (the first and last 0).
  void exponents(std::span<const std::uint32_t> order, std::vector<std::uint32_t>& exponents) const;

 private:
  using M2 = gates::M2;

  void one_qubit(std::uint32_t q, const M2& u);
  void two_qubits(const gates::Gate& g);
  // Whether the gate acts on the other qubit alone, `q` being in a known
  // basis state; it then has.
  bool through_basis_state(const gates::Gate& g, std::size_t i);
  // The basis value qubit q holds in the state, after what waits on it: 0,
  // 1, or −1 when it is not a known basis state.
  int basis_value(std::uint32_t q) const;
  // What waits on qubit q joins the frame.
  void flush(std::uint32_t q);
  void clifford(std::span<const std::uint32_t> qubits, const std::array<Phased, 4>& images);
  void add_strings(std::span<const std::uint32_t> qubits, const std::vector<PauliString>& strings);
  // Strings over all qubits: X part, Z part, bit q for qubit q.
  void add_placed(const std::vector<std::array<std::uint64_t, 2>>& strings);

  std::uint32_t n_;
  bool on_;
  // Column per qubit: bit r is the X (or Z) part on that qubit of φ's
  // generator r, of its destabilizer r, and of V's string r.
  std::vector<std::uint64_t> gx_, gz_;
  std::vector<std::uint64_t> dx_, dz_;
  std::vector<std::uint64_t> vx_, vz_;
  // Bit r: generator r is −1 times its Hermitian string.
  std::uint64_t signs_ = 0;
  std::uint32_t strings_ = 0;
  // The one-qubit gates waiting on each qubit, multiplied.
  std::vector<M2> waiting_;
};

}  // namespace kiv_zuverur::zuverur_mpsim
