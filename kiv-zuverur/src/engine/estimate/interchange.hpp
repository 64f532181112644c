// Logical-counts and routine documents: read and checked into the counts an
// estimate prices, and written for export.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "json.hpp"
#include "result.hpp"

namespace kiv_zuverur::engine::estimate::interchange {

// The counts a document gives.
struct Imported {
  std::vector<std::string> not_read;  // resources of a routine that were not read, in the order met
  std::uint64_t qubits = 0;
  std::uint64_t measurements = 0;
  std::uint64_t t_gates = 0;
  std::uint64_t toffolis = 0;
  std::uint64_t rotations = 0;
  std::uint64_t rotation_depth = 0;
  bool depth_defaulted = false;  // a routine gave no rotation depth
};

Result<Imported> read_counts(const json::Json& document);
Result<Imported> read_routine(const json::Json& document);

}  // namespace kiv_zuverur::engine::estimate::interchange
