// The jeff program format, a Cap'n Proto message.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "qasm/diag.hpp"
#include "result.hpp"

namespace kiv_zuverur::engine::formats {
struct Imported;
}

namespace kiv_zuverur::engine::formats::jeff {

// The largest module the reader takes from outside.
inline constexpr std::size_t kMostModuleBytes = 16777216;

// Reads the bytes of a jeff module into an OpenQASM program. `most_bytes` is
// the largest module taken; the words its message may visit grow with it
// (2 per 8 bytes taken, the traversal budget at the bound for outside files).
Result<Imported, qasm::diag::Diagnostic> read(std::span<const std::uint8_t> bytes,
                                              std::size_t most_bytes = kMostModuleBytes);

}  // namespace kiv_zuverur::engine::formats::jeff
