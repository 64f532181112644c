// Reading JSON documents into typed records, member by member, with messages
// that name the member at fault: "missing field `versions`", "duplicate field
// `how`", "unknown variant `Edit`, expected one of `start`, `edit`",
// "invalid type: floating point `1.5`, expected u64". The stored documents
// the interface hands back (version histories, discovery archives, study and
// taste records) are all read through it, so they fail alike.
//
// It reads the strict reader's values, whose numbers keep the literal that
// was written, so that an integer member can refuse 1.5 or 1e3 and still take
// the largest unsigned 64-bit integer exactly.
#pragma once

#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "ijson.hpp"
#include "result.hpp"

namespace kiv_zuverur::typed_json {

using Value = ijson::Json;

// A whole text read strictly; a member named twice in one object is
// "duplicate field `{name}`", any other refusal "{fault} at byte {offset}".
Result<Value> read(std::string_view text);

// A value of the general reader as the strict reader would have read it:
// integers in their digits, other numbers with a fraction or an exponent.
Value from_document(const nlohmann::ordered_json& document);

// The value as a document of the general reader, for members kept as they
// were read.
nlohmann::ordered_json to_document(const Value& value);

// How a message names a value found: "null", "boolean `true`", "integer
// `-1`", "floating point `1.5`", "string \"x\"", "sequence" or "map". A
// string or number, like every word of the document a message repeats, is
// quoted as an excerpt (text::excerpt), so a huge value never makes a huge
// message.
std::string found(const Value& value);

Error missing_field(std::string_view name);
Error duplicate_field(std::string_view name);
// "invalid type: {found}, expected {expected}"
Error invalid_type(const Value& value, std::string_view expected);
// "invalid value: {found}, expected {expected}"
Error invalid_value(std::string_view found_text, std::string_view expected);
// "unknown variant `{word}`, expected one of `a`, `b`" (or "expected `a`").
Error unknown_variant(std::string_view word, std::span<const std::string_view> words);

// Values of the primitive types; a value of another type is an invalid type
// ("a string", "u64", "i64", "f64", "a boolean", "a sequence").
Result<std::string> string(const Value& value);
// Unsigned and signed integers: a number written without fraction or
// exponent that fits; a negative one for u64, or one out of range, is an
// invalid value.
Result<std::uint64_t> u64(const Value& value);
Result<std::uint32_t> u32(const Value& value);
Result<std::int64_t> i64(const Value& value);
Result<double> f64(const Value& value);
Result<bool> boolean(const Value& value);

// Each element of a sequence read by `element`; the first fault stops.
template <class T>
Result<std::vector<T>> sequence(const Value& value, const std::function<Result<T>(const Value&)>& element) {
  if (!value.is_array()) return invalid_type(value, "a sequence");
  std::vector<T> out;
  out.reserve(value.elements.size());
  for (const Value& e : value.elements) {
    Result<T> read = element(e);
    if (!read.ok()) return std::move(read).error();
    out.push_back(std::move(read).value());
  }
  return out;
}

// Each member of a map read by `element`, kept by name (a later member of a
// name wins); anything but a map is an invalid type expecting "a map".
template <class Map>
Result<Map> map(const Value& value, const std::function<Result<typename Map::mapped_type>(const Value&)>& element) {
  if (!value.is_object()) return invalid_type(value, "a map");
  Map out;
  for (const ijson::Member& member : value.members) {
    Result<typename Map::mapped_type> read = element(member.value);
    if (!read.ok()) return std::move(read).error();
    out.insert_or_assign(member.name, std::move(read).value());
  }
  return out;
}

// A word of an enumeration, written as the string itself or as a map of the
// word alone to null; its place in `words`.
Result<std::size_t> variant(const Value& value, std::span<const std::string_view> words);

// One member of a record: its name, whether it must be given, and how its
// value is read (null included: an optional member decides what null means).
struct Field {
  std::string_view name;
  bool required = false;
  std::function<Status(const Value&)> read;
};

// A member of a record read by `read` into `into`.
template <class T, class Read>
Field member(std::string_view name, bool required, T& into, Read read) {
  return {name, required, [&into, read](const Value& value) -> Status {
            KIV_TRY(into, read(value));
            return success();
          }};
}

// A value read by `read`, or none when it is null.
template <class T>
std::function<Result<std::optional<T>>(const Value&)> nullable(Result<T> (*read)(const Value&)) {
  return [read](const Value& value) -> Result<std::optional<T>> {
    if (value.is_null()) return std::optional<T>();
    KIV_TRY(T got, read(value));
    return std::optional<T>(std::move(got));
  };
}

// A record written as a map: members read by name in the order written,
// names not among `fields` passed over, a name twice a duplicate field, and
// then the first required member missing, in the order of `fields`.
// Written as a sequence: its elements are the members in the order of
// `fields`, of which the first `least` must be given (all when it is 0):
// "invalid length {n}, expected {record} with {count} elements", or, with
// too many, "invalid length {n}, expected fewer elements in array". Any
// other value is an invalid type expecting `record` ("struct Version").
Status record(const Value& value, std::string_view record, std::initializer_list<Field> fields,
              std::size_t least = 0);

}  // namespace kiv_zuverur::typed_json
