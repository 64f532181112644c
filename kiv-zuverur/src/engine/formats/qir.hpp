// QIR in LLVM text form: its profiles and its reader.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "qasm/diag.hpp"
#include "result.hpp"

namespace kiv_zuverur::engine::formats {
struct Imported;
}

namespace kiv_zuverur::engine::formats::qir {

enum class Profile : std::uint8_t { Base, Adaptive };

// QIR's published function prefixes: quantum instructions and the run time.
inline constexpr std::string_view kQisPrefix = "__quantum__qis__";
inline constexpr std::string_view kRtPrefix = "__quantum__rt__";

// The profile a name stands for: ASCII letters lower-cased (no trimming),
// every trailing "_profile" dropped, then exactly "base" or "adaptive".
std::optional<Profile> parse_profile(std::string_view name);

// The largest module the reader takes from outside.
inline constexpr std::size_t kMostModuleBytes = 16777216;

// Reads QIR as LLVM text (base or adaptive profile, QIR 1.x or 2.x, at most
// `most_bytes`) into an OpenQASM program: the entry function walked along
// every forward path, each conditional branch on measured results written
// as an `if` up to where its sides meet.
Result<Imported, qasm::diag::Diagnostic> read(std::string_view text, std::size_t most_bytes = kMostModuleBytes);

}  // namespace kiv_zuverur::engine::formats::qir
