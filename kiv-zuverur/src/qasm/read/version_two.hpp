// What a program that states `OPENQASM 2.0;` may hold. OpenQASM 3 and 2 are
// read by one grammar; a program that states version 2 is then held to what
// version 2 writes, so that a form of version 3 in it is refused at its place
// rather than read with the meaning version 3 gives it.
//
// Kept on purpose, beside the forms of version 2: `qreg q;` and `creg c;`
// without a size, `creg c[2] = "01";`, `pragma` lines, `measure` and `reset`
// anywhere, `if` on a bit of a register (`if (c[0] == 1)`), the numbers
// version 3 writes in exponent form without a point (`1e-3`), and every
// built-in gate name whether or not `qelib1.inc` is included.
#pragma once

#include <optional>
#include <string_view>

#include "qasm/diag.hpp"
#include "qasm/read/ast.hpp"

namespace kiv_zuverur::qasm::version_two {

// The first form in a top-level statement (its annotations, its nested
// statements and expressions included) that OpenQASM 2 does not write, as a
// refusal located on it; nothing when the statement is OpenQASM 2.
std::optional<diag::Diagnostic> outside(std::string_view source, const ast::Stmt& statement);

// The same for one parameter of a gate call read apart from its statement.
std::optional<diag::Diagnostic> outside(std::string_view source, const ast::Expr& parameter);

}  // namespace kiv_zuverur::qasm::version_two
