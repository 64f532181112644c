// Job request forms built by hand for the catalog's tests: a program of n
// qubits with the given ops, every qubit measured into its own bit, and the
// budget plans are made under.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "engine/catalog/catalog.hpp"

namespace kiv_zuverur::engine::catalog::testing {

// The memory budget most plans are made under.
inline constexpr std::uint64_t k16GiB = std::uint64_t{16} << 30;

inline Request form_of(std::uint32_t n, std::vector<qasm::Op> ops, std::uint64_t shots = 0,
                       std::string method = "auto") {
  Request form;
  form.program.qubit_count = n;
  form.program.bit_count = n;
  form.program.ops = std::move(ops);
  for (std::uint32_t q = 0; q < n; ++q) form.program.pairs.emplace_back(q, q);
  form.shots = shots;
  form.method = std::move(method);
  return form;
}

}  // namespace kiv_zuverur::engine::catalog::testing
