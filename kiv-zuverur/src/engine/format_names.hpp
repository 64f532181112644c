// The interchange formats a program is read from and written to, by name.
// The component registry finds a front end by any name of its format, so
// the names sit below both the registry and the formats' readers.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace kiv_zuverur::engine::formats {

// In this order.
enum class Format : std::uint8_t { Qasm, Qir, Jeff };

// The format a name stands for: white space trimmed from both ends, ASCII
// letters lower-cased, then "qasm", "qasm2", "qasm3", "openqasm",
// "openqasm2", "openqasm3" name OpenQASM, "qir" and "ll" QIR, "jeff" jeff.
// Anything else, the empty name included, names none.
std::optional<Format> parse_format(std::string_view name);

// "qasm", "qir" or "jeff": the name of the format's front end.
std::string_view format_name(Format format);

}  // namespace kiv_zuverur::engine::formats
