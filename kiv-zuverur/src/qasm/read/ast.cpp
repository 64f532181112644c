#include "qasm/read/ast.hpp"

namespace kiv_zuverur::qasm::ast {

std::string_view Type::word() const {
  static constexpr std::string_view kWords[] = {"bit",  "int",      "uint",    "float",   "angle",
                                                "bool", "duration", "stretch", "complex", "array"};
  return kWords[kind.index()];
}

}  // namespace kiv_zuverur::qasm::ast
