// The fixed Clifford gates as the simulators' own circuits hold them: a gate
// and the qubits it acts on, nothing else. The Pauli-frame sampler and the
// Pauli propagation both build their operations from these, so a gate is
// one type wherever a circuit names it.
#pragma once

#include <cstdint>

namespace kiv_zuverur::gate_ops {

struct H {
  std::uint32_t qubit = 0;
  bool operator==(const H&) const = default;
};
struct S {
  std::uint32_t qubit = 0;
  bool operator==(const S&) const = default;
};
struct Sdg {
  std::uint32_t qubit = 0;
  bool operator==(const Sdg&) const = default;
};
// The square root of X.
struct Sx {
  std::uint32_t qubit = 0;
  bool operator==(const Sx&) const = default;
};
struct Sxdg {
  std::uint32_t qubit = 0;
  bool operator==(const Sxdg&) const = default;
};
struct X {
  std::uint32_t qubit = 0;
  bool operator==(const X&) const = default;
};
struct Y {
  std::uint32_t qubit = 0;
  bool operator==(const Y&) const = default;
};
struct Z {
  std::uint32_t qubit = 0;
  bool operator==(const Z&) const = default;
};
struct Cx {
  std::uint32_t control = 0;
  std::uint32_t target = 0;
  bool operator==(const Cx&) const = default;
};
struct Cz {
  std::uint32_t a = 0;
  std::uint32_t b = 0;
  bool operator==(const Cz&) const = default;
};
struct Swap {
  std::uint32_t a = 0;
  std::uint32_t b = 0;
  bool operator==(const Swap&) const = default;
};

}  // namespace kiv_zuverur::gate_ops
