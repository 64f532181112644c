// Base64 as a conversion request carries a binary program: a lenient reader
// (white space anywhere, padding optional) that still names the first byte
// it cannot take, and the standard writer. The reader is the system's one
// base64 decoder: the desktop's strict reader of update files checks its text
// against `base64_value` and then reads it through here.
#pragma once

#include <string>
#include <string_view>

#include "result.hpp"

namespace kiv_zuverur::engine::formats {

// The bytes of standard-alphabet base64. Blank, tab, line feed, form feed
// and carriage return are skipped; "=" ends the data, after which only those
// may follow. Refusals: "'{}' at {} is not base64", "base64 with data after
// its padding, at {}", "base64 that ends partway through a byte" (positions
// count every byte from 0).
Result<std::string> decode_base64(std::string_view text);

// The value (0 to 63) of a character of the standard alphabet; -1 for any
// other byte, "=" included.
int base64_value(unsigned char c);

// RFC 4648 base64, "=" filling the last group, no line breaks (libsodium's
// writer, which the provider layer's redaction also writes its forms with).
std::string encode_base64(std::string_view bytes);

}  // namespace kiv_zuverur::engine::formats
