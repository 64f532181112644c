// The "inputs" argument of the program commands: the values of a template's
// integer inputs, given as the text of one JSON object of names to integers.
#pragma once

#include <nlohmann/json_fwd.hpp>

#include <optional>
#include <string_view>

#include "qasm/elab/read.hpp"
#include "result.hpp"

namespace kiv_zuverur_desktop {

using Inputs = kiv_zuverur::qasm::Inputs;

// No text gives the empty map. Else the text must be one JSON object whose
// every value is a whole number within ±(2^53 − 1), the whole numbers every
// JSON reader reads alike, however it is written (3, 3.0, 3e0), surrounded by
// white space only. A name given twice is refused ("inputs: `n` is written
// twice: ..."), since readers differ on which of the two they keep.
// Every fault is "inputs: " followed by what went wrong and where ("at line
// {} column {}"), and its code: J005 for a number past the bound, J003 for
// every other. The text is read in one pass without recursion, so its
// nesting costs nothing.
kiv_zuverur::Result<Inputs> inputs_of(std::optional<std::string_view> text);

// The same reading of a value that is already JSON: null gives the empty map;
// else an object of names to whole numbers within ±(2^53 − 1), every fault
// "inputs: " and its cause, coded as above.
kiv_zuverur::Result<Inputs> inputs_from(const nlohmann::ordered_json& value);

}  // namespace kiv_zuverur_desktop
