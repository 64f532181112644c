// Program templates written out at given integer inputs: the template's
// integer inputs and constants become literals, loops over ranges unroll,
// integer expressions fold, and the result is plain program text in a fixed
// layout. The same template and inputs give the same text, byte for byte:
// program versions compare it so.
#pragma once

#include <string>
#include <string_view>

#include "qasm/read/unroll.hpp"
#include "result.hpp"

namespace kiv_zuverur::qasm::instantiation {

// The instantiated text, or the text form of the diagnostic that ended the
// call ("line {}: {} [{}]" when located, "{} [{}]" otherwise).
Result<std::string> instantiate(std::string_view source, const unroll::Inputs& inputs);

}  // namespace kiv_zuverur::qasm::instantiation

namespace kiv_zuverur::qasm {
using instantiation::instantiate;
}  // namespace kiv_zuverur::qasm
