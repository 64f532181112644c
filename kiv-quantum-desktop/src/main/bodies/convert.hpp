// The quick command convert: a program converted between OpenQASM, QIR and
// jeff from the JSON text of one conversion request.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "main/frame/at_once.hpp"
#include "main/frame/json_argument.hpp"

namespace kiv_zuverur_desktop {

// The conversion record stamped "kiv.zuverur.convert/1"; every failure (a
// request that is not JSON included, uncoded; one nested too deep, J003)
// answers the refusal record of its message with "error" added, never the
// plain failure answer. What was written is read back by the target's own
// reader, as a file from outside is read. Run as a blocking task, `cancel`
// ends its check (between steps of the rewriting, gates on a state and steps
// of the outcome trees) with the cancelled answer. The form that takes the
// request's text answers as a call with that text does.
std::string convert(JsonDocument request);
std::string convert(std::string_view request);

// The request text of `convert`, refused as the conversion's other failures
// are when it does not read.
ArgumentReading<kiv_zuverur::json::Json> conversion_request(std::string_view request);

// The largest request `convert` answers at once, in bytes and in the work
// the conversion does (`request_work` of the engine's formats, about a
// nanosecond a unit): its program read, written and read back, 8,000 a
// step (a gate as often as the gates it is written as), a QIR source's
// bytes, and the check, which compares the program with what was read
// back. A proof by rewriting scans the gates of both around each step it
// takes, so the check grows as the square of the gates (a 420-qubit program
// of 2,935 gates costs seconds), and a comparison on states doubles with
// each qubit. The program is read held to the steps the work allows. Above
// either, and for a jeff source (its loops unroll as it is read, whatever
// its bytes), the call runs as a blocking task.
inline constexpr std::size_t kConvertAtOnceBytes = 262'144;
inline constexpr std::uint64_t kConvertWorkAtOnce = 50'000'000;
Routing convert_route(std::string_view request);

}  // namespace kiv_zuverur_desktop
