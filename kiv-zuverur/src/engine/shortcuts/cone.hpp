// The light-cone route: a one-qubit expectation value needs only the qubits
// and gates of its backward light cone.
#pragma once

#include <cstdint>

#include "engine/shortcuts/routes.hpp"

namespace kiv_zuverur::engine::shortcuts {

struct Cone {
  std::uint32_t width = 0;  // qubits in the cone
  std::uint32_t qubit = 0;  // whose cone it is
  std::size_t gates = 0;    // ops that meet it
  bool operator==(const Cone&) const = default;
};

// The widest backward light cone of the program's qubits; ties go to the
// smaller qubit; all zero for a program without qubits.
Cone widest_cone(const qasm::Program& program);

Route light_cone_route(const qasm::Program& program);

}  // namespace kiv_zuverur::engine::shortcuts
