// The answer of a command whose failures carry a code (repair, convert): the
// refusal record of the error, so that the interface can show the code and
// its meaning beside it, with the message again as "error".
#pragma once

#include <string>

#include "result.hpp"

namespace kiv_zuverur_desktop {

// {"message", "code", "codes", "outcome", "meaning", "error"}, compact.
std::string refusal_answer(const kiv_zuverur::Error& error);

}  // namespace kiv_zuverur_desktop
