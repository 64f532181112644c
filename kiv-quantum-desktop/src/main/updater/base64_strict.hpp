// Strict standard base64 for the texts an update is checked with: the key and
// the signature files. Anything a lenient decoder would let through (white
// space inside, missing or surplus padding, stray low bits in the last symbol)
// is refused, so a damaged file never reads as a different one.
#pragma once

#include <string>
#include <string_view>

#include "result.hpp"

namespace kiv_zuverur_desktop {

// The bytes of `text`, which must be standard base64 (A-Z, a-z, 0-9, "+",
// "/") with "=" completing the last group of four. The descriptions, with a
// byte as a decimal number and the offset counted in characters from 0:
// "Invalid symbol {byte}, offset {i}." (outside the alphabet, or "=" where a
// symbol is due), "Invalid last symbol {byte}, offset {i}." (non-zero unused
// bits), "Invalid input length: {n}", "Invalid padding".
kiv_zuverur::Result<std::string> decode_base64(std::string_view text);

// `text` (UTF-8) with white space removed at both ends, decoded by `decode_base64`,
// and checked to be UTF-8 text. `what` names the thing in the messages:
// "{what} is not base64: {description}" and "{what} is not text".
kiv_zuverur::Result<std::string> base64_text(std::string_view text, std::string_view what);

}  // namespace kiv_zuverur_desktop
