// Exact noisy simulation on density matrices of at most 16 qubits, and the
// small constructors of noise operators shared by the noisy simulators.
//
// Layout: a density matrix ρ of n qubits is the state vector of 2n qubits
// whose amplitude at r·2^n + c is ρ[r][c]: the ket (row) index fills the high
// n bits, the bra (column) index the low ones. So ket qubit q is qubit q of
// the doubled vector and bra qubit q is its qubit q + n. A gate U becomes U on
// the ket half and conj(U) on the bra half; a channel becomes one dense gate,
// its superoperator, on the ket and the bra copies of its qubits. Nothing here
// is random: a density matrix is a function of its gates and its noise.
#pragma once

#include <cstdint>
#include <span>
#include <utility>
#include <variant>
#include <vector>

#include "numeric/gates.hpp"
#include "zuverur_noisy/builtin_noise.hpp"
#include "zuverur_sv/zuverur_sv.hpp"

namespace kiv_zuverur::zuverur_noisy {

using zuverur_sv::SvError;
using zuverur_sv::SvResult;

// The largest density matrix: 16 qubits, 4^16 amplitudes (64 GiB).
inline constexpr std::uint32_t kMaxQubits = 16;

// A channel as a list of (weight, operator): ρ ↦ Σ weight · K ρ K†, in list
// order. Every operator acts on the same qubits in the same order.
using KrausList = std::vector<std::pair<double, gates::Gate>>;

// One step of an explicit noisy evolution: a gate or a channel.
struct Step {
  struct Unitary {
    gates::Gate gate;
    bool operator==(const Unitary&) const = default;
  };
  struct Kraus {
    KrausList terms;
    bool operator==(const Kraus&) const = default;
  };
  std::variant<Unitary, Kraus> step;
  bool operator==(const Step&) const = default;
};

// One built-in noise channel at a place in a circuit.
struct Channel {
  struct Depolarizing1q {
    std::uint32_t qubit = 0;
    double p = 0.0;
  };
  struct Depolarizing2q {
    std::uint32_t a = 0;
    std::uint32_t b = 0;
    double p = 0.0;
  };
  struct Dephasing {
    std::uint32_t qubit = 0;
    double p = 0.0;
  };
  struct AmplitudeDamping {
    std::uint32_t qubit = 0;
    double gamma = 0.0;
  };
  std::variant<Depolarizing1q, Depolarizing2q, Dephasing, AmplitudeDamping> channel;
};

// A coefficient times a product of letters (qubit, 'X' | 'Y' | 'Z'); any other
// character is the identity.
struct PauliTerm {
  double coefficient = 1.0;
  std::vector<std::pair<std::uint32_t, char>> letters;
};

// The one-qubit Pauli of `code` on `qubit`: 1 X, 2 Y, 3 Z, anything else I.
gates::Gate pauli(std::uint32_t qubit, std::uint8_t code);
// The two-qubit Pauli of `code` (4·i + j: Pauli i on a, Pauli j on b).
gates::Gate pauli_pair(std::uint32_t a, std::uint32_t b, std::uint8_t code);
// A ⊗ B on (first qubit of A, first qubit of B); both must be one-qubit gates.
gates::Gate two_qubit(const gates::Gate& a, const gates::Gate& b);
// The amplitude-damping operators K0 = [[1, 0], [0, √(1−γ)]], K1 = [[0, √γ], [0, 0]].
std::pair<gates::Gate, gates::Gate> damping_kraus(std::uint32_t qubit, double gamma);
// The gate moved by n qubits with every entry conjugated (its bra copy).
gates::Gate conj(const gates::Gate& gate, std::uint32_t n);
// The dense gate of a channel on the doubled vector of n qubits; `list` must
// not be empty. Entries of an operator that are exactly zero are skipped.
gates::Gate superoperator(std::uint32_t n, const KrausList& list);
// The weighted Kraus list of a built-in channel, in its order of summation.
KrausList kraus_list(const Channel& channel);

struct DensityMatrix {
  zuverur_sv::StateVector state;  // 2n qubits
  std::uint32_t n = 0;

  // The program's gates from |0…0⟩⟨0…0|, each followed by the built-in
  // channels of `noise` (the readout flip is not read here).
  static SvResult<DensityMatrix> evolve(const std::vector<gates::Gate>& gates, std::uint32_t n,
                                        const BuiltinNoise& noise);
  // A ready list of gates and channels from |0…0⟩⟨0…0|.
  static SvResult<DensityMatrix> evolve_steps(std::uint32_t n, const std::vector<Step>& steps);

  // The outcome distribution (entry i reads basis index i) after a symmetric
  // readout flip of probability `readout` on every qubit.
  std::vector<double> probabilities(double readout) const;
  // coefficient · Re Tr(ρ P).
  double expectation(const PauliTerm& term) const;
};

}  // namespace kiv_zuverur::zuverur_noisy
