// The module the QIR benchmarks read: the largest the reader takes.
#pragma once

#include <cstdint>
#include <string>

#include "engine/formats/qir_write.hpp"
#include "qasm/program.hpp"

namespace kiv_zuverur::engine::formats::qir::bench {

// A base-profile module of 16 MiB, the most the reader takes: the writer's
// own text for a program of rotations and CNOTs over 64 qubits, cut short at
// a gate so that it ends just under the limit.
inline std::string module_of_16_mib() {
  constexpr std::size_t kLimit = std::size_t{16} << 20;
  qasm::Program p;
  p.qubit_count = 64;
  p.bit_count = 64;
  for (std::uint32_t i = 0; i < 200000; ++i) {
    const std::uint32_t a = i % 64, b = (i + 1) % 64;
    p.ops.push_back(i % 2 == 0 ? qasm::Op{qasm::Kind::Rz, {a}, {0.001 * static_cast<double>(i % 1000 + 1)}}
                               : qasm::Op{qasm::Kind::Cx, {a, b}, {}});
  }
  for (std::uint32_t q = 0; q < 64; ++q) p.pairs.emplace_back(q, q);
  std::string text = write(p, std::nullopt)->text;
  while (text.size() > kLimit) {
    p.ops.resize(p.ops.size() * 99 / 100);
    text = write(p, std::nullopt)->text;
  }
  return text;
}

}  // namespace kiv_zuverur::engine::formats::qir::bench
