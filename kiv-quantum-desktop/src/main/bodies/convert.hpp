// The quick command convert: a program converted between OpenQASM, QIR and
// jeff from the JSON text of one conversion request.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "main/frame/at_once.hpp"
#include "main/frame/json_argument.hpp"

namespace kiv_zuverur_desktop {

// The conversion record stamped "kiv.zuverur.convert/1"; every failure (a
// request that is not JSON included, uncoded; one nested too deep, J003)
// answers the refusal record of its message with "error" added, never the
// plain failure answer. What was written is read back by the target's own
// reader, as a file from outside is read. The form that takes the request's
// text answers as a call with that text does.
std::string convert(JsonDocument request);
std::string convert(std::string_view request);

// The request text of `convert`, refused as the conversion's other failures
// are when it does not read.
ArgumentReading<kiv_zuverur::json::Json> conversion_request(std::string_view request);

// The largest request `convert` answers at once: writing a program and
// reading it back costs about 15 µs a gate, so this many bytes of program
// text answer within half a second; above it the call runs as a blocking
// task.
inline constexpr std::size_t kConvertAtOnceBytes = 262'144;
Routing convert_route(std::string_view request);

}  // namespace kiv_zuverur_desktop
