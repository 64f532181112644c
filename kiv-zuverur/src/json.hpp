// The JSON document type of the whole system and a few small helpers.
// Objects keep their members in insertion order; integers (signed and
// unsigned 64-bit) stay apart from doubles. The canonical writer and the
// strict reader of untrusted documents live in their own modules.
#pragma once

#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "result.hpp"

namespace kiv_zuverur::json {

using Json = nlohmann::ordered_json;

// Reads a JSON text with the general reader (trailing text is refused).
// For documents that are sealed or come from outside, use the strict reader.
Result<Json> parse(std::string_view text);

// Compact text, members in their stored order. Strings that are not valid
// UTF-8 are written with U+FFFD in place of the bad bytes rather than failing.
std::string dump(const Json& value);

// The member `key` of an object, or null when `value` is not an object or
// has no such member.
const Json* member(const Json& value, std::string_view key);

// The member `key` of an object; a null value when `value` is not an object
// or has no such member, for readers to whom a missing member reads as null.
const Json& member_or_null(const Json& value, std::string_view key);

// Typed look-ups of a member; empty when it is missing or of another type.
std::optional<std::string_view> string_member(const Json& value, std::string_view key);
std::optional<bool> bool_member(const Json& value, std::string_view key);
// A whole number that fits a signed 64-bit integer (a double only when whole).
std::optional<std::int64_t> int_member(const Json& value, std::string_view key);
// Any number, read as a double.
std::optional<double> number_member(const Json& value, std::string_view key);

// The JSON type's name as messages write it: "null", "boolean", "number",
// "string", "array" or "object".
std::string_view type_name(const Json& value);

}  // namespace kiv_zuverur::json
