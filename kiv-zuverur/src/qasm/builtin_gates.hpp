// The gate names OpenQASM builds in, and the gate kind and parameter count
// each spelling stands for. The parser and the elaborator both ask it.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "qasm/program.hpp"

namespace kiv_zuverur::qasm {

struct BuiltinGate {
  Kind kind;
  std::uint8_t params;  // how many parameters this spelling takes
  bool operator==(const BuiltinGate&) const = default;
};

// The gate kind a name is built in for, matched exactly and case-sensitively.
std::optional<BuiltinGate> builtin(std::string_view name);

}  // namespace kiv_zuverur::qasm
