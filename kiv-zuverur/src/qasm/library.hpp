// Small dense matrices of short gate sequences, with which the reader decides
// whether a program's own gate of a built-in name is the built-in gate.
//
// A `Local` is the operator of a few operations on n qubits (n is at most a
// handful here: the built-in gates act on three qubits or fewer). Qubit
// position 0 is the most significant bit of a row or column index. Each
// operation multiplies the matrix from the left, so after a sequence the
// matrix is the operator of the whole sequence.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "numeric/gates.hpp"
#include "numeric/linalg.hpp"
#include "qasm/program.hpp"

namespace kiv_zuverur::qasm::library {

// A control: the position of its qubit and the bit value it requires.
struct Control {
  std::uint32_t position = 0;
  bool value = true;
};

struct Local {
  // Row-major 2^n × 2^n: entry (r, c) at r · 2^n + c.
  std::vector<linalg::C> entries;
  std::uint32_t qubits = 0;

  // The identity on n qubits.
  static Local identity(std::uint32_t n);

  // Applies a gate of `kind` with its parameters on the target positions (in
  // the kind's order), acting only on the rows that meet every control.
  void gate(Kind kind, std::span<const double> params, std::span<const std::uint32_t> targets,
            std::span<const Control> controls);
  // Multiplies the rows that meet every control by e^(i·angle).
  void phase(std::span<const Control> controls, double angle);

  // Every real and imaginary part within 1e-12 of the other's (a NaN fails).
  bool equals(const Local& other) const;
  // This matrix is a fixed complex multiple of `other`, each part within
  // 1e-12; the multiple is not required to have modulus 1.
  bool equals_up_to_phase(const Local& other) const;
};

// The 2×2 matrix of a one-qubit kind. An angle beyond 2^20 radians gives a
// matrix of NaN, which no comparison passes; a kind of two or three qubits is
// an internal fault.
gates::M2 one(Kind kind, std::span<const double> params);

}  // namespace kiv_zuverur::qasm::library
