// Arguments that carry a JSON document as text (a repair's options, a
// conversion request, an edit, novelty's arguments) are read here, to a
// bounded depth, so that no argument can nest deep enough to exhaust the
// stack of the thread that reads it or of anything that walks the value.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "json.hpp"
#include "result.hpp"

namespace kiv_zuverur_desktop {

// The deepest nesting of arrays and objects an argument may have.
inline constexpr std::size_t kArgumentNesting = 128;

// The value of one JSON text (white space around it allowed, nothing else);
// the error is the reader's own description of the fault.
kiv_zuverur::Result<kiv_zuverur::json::Json> json_argument(std::string_view text);

// The failure answer of a command whose document argument does not read:
// `what` ("the arguments are not JSON: " and the like), the reader's
// description, and the code of a request that is not one ([J001]), as the
// job commands answer it.
std::string not_json_answer(std::string_view what, std::string_view cause);

}  // namespace kiv_zuverur_desktop
