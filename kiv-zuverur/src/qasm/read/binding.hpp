// Tools on a program's source text that neither parse nor elaborate it: they
// scan the lexer's tokens, see declarations wherever they stand, and work on
// any text that lexes.
//
// Integer inputs (`input int n;`) are given to the reader as values at read
// time; real parameters (`input float theta;`, `input angle[20] phi;`) are
// bound into the text first, as constant declarations.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "result.hpp"

namespace kiv_zuverur::qasm::binding {

// Values of real parameters by name, in ascending byte order of the names.
using Values = std::map<std::string, double, std::less<>>;

// The names of the `input int` and `input uint` declarations, in order of
// appearance, repeats kept; or the lexer's refusal in its text form.
Result<std::vector<std::string>> inputs(std::string_view source);

// The (name, type text) of every real parameter declaration, in order of
// appearance; the type text as written ("float", "angle[20]").
Result<std::vector<std::pair<std::string, std::string>>> parameters(std::string_view source);

// The text with each declaration of a parameter the map names replaced by
// "const {type} {name} = {value};", the value in the debug form of a double;
// every other byte copied. Refusals in the text form of their diagnostic.
Result<std::string> bind(std::string_view source, const Values& values);

}  // namespace kiv_zuverur::qasm::binding

namespace kiv_zuverur::qasm {
using binding::bind;
using binding::inputs;
using binding::parameters;
}  // namespace kiv_zuverur::qasm
