// The JSON document type of the whole system and a few small helpers.
// Objects keep their members in insertion order; integers (signed and
// unsigned 64-bit) stay apart from doubles. The canonical writer and the
// strict reader of untrusted documents live in their own modules.
#pragma once

#include <nlohmann/json.hpp>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "result.hpp"

namespace kiv_zuverur::json {

using Json = nlohmann::ordered_json;

// The deepest nesting of arrays and objects a JSON text is read with.
// Copying, writing and comparing a document recurse once per level, so a
// text from outside nested past this is refused on reading, before any
// such walk could exhaust the stack.
inline constexpr std::size_t kMostNesting = 100;

// Reads a JSON text with the general reader (trailing text is refused),
// nested at most `most` arrays and objects deep. The error is the reader's
// own description of the fault. For documents that are sealed, use the
// strict reader.
Result<Json> read(std::string_view text, std::size_t most = kMostNesting);

// The same, the error introduced by "the JSON text does not read: ".
// `stop`, when given and set from another thread, ends the reading between
// two values: it then fails "cancelled".
Result<Json> parse(std::string_view text, std::size_t most = kMostNesting, const std::atomic<bool>* stop = nullptr);

// The largest whole number that every JSON reader holds exactly, 2^53 − 1:
// beyond it a double no longer holds every whole number, so readers that
// keep integers and readers that use doubles read the same digits apart.
inline constexpr std::uint64_t kMostExactWhole = 9007199254740991;

// Where a number stands in a value, as the exact-number check names it: each
// member adds a full stop and its name, each element "[" its index "]", and
// the full stops at the very start are dropped ("params.theta",
// "observables[2]"; the empty text for the value itself).
std::string member_location(std::string_view parent, std::string_view name);
std::string element_location(std::string_view parent, std::size_t index);

// A number as a text wrote it, and where it stands in the value read.
struct WrittenNumber {
  std::string location;
  std::string written;
};

// A text read as its numbers are written: each whole number within
// ±(2^53 − 1), however it is written (1e3, 1000.0, -0.0), held as the
// integer it writes, as a page's own JSON writes it; and the first number
// (in the text's order) whose size passes 2^53 − 1, as written
// (9007199254740993.0, 1e19, 18446744073709551616). A reader holds such a
// number as its nearest double, so only its text still says what was
// written. Every other number is read as `read` reads it.
struct Reading {
  Json value;
  std::optional<WrittenNumber> past_bound;
};

// The reading of requests and of the documents commands take as arguments;
// ended as `parse` is by `stop`. Sealed documents a verifier checks are read
// by `read`, each number as the reader holds it, since an older receipt
// binds the difference.
//
// A member written twice in one object is refused (J003) naming where it
// stands (`written_twice`): readers differ on which of the two they keep, so
// what runs would not be what a reader of the request sees. `inside`, when
// given, is a member of the top-level object whose own members are named
// from it, as a request names them ("seed", not "request.seed", in the job
// process's envelope).
Result<Reading> read_as_written(std::string_view text, std::size_t most = kMostNesting,
                                const std::atomic<bool>* stop = nullptr, std::string_view inside = {});

// The refusal's words for a member written twice at `location`, without its
// code: "`seed` is written twice: ...".
std::string written_twice(std::string_view location);

// Where the first member written twice in one object stands, in the order
// of the text and from its top (as `read_as_written` names it without
// `inside`), the text nested at most `most` deep; none when no member is, or
// when the text does not read before it.
std::optional<std::string> doubled_member(std::string_view text, std::size_t most = kMostNesting);

// `location` named from within the top-level member `inside` when it lies in
// it ("seed" for "request.seed"); none when it lies elsewhere.
std::optional<std::string> located_inside(std::string_view location, std::string_view inside);

// The whole number from 0 to `most` that a JSON number literal writes,
// judged on its text, not on its double: 1000, 1e3, 1E+3, 1000.000 and
// 10000e-1 are 1000, "-0" and "0.0e5" are 0, 9007199254740993.0 is
// 9007199254740993 (none when `most` is below it), and a fraction
// (1.5, 1e-1, 1.00000000000000001) or a negative number is none, however it
// is written.
std::optional<std::uint64_t> whole_literal(std::string_view literal, std::uint64_t most);

// Refuses a value nested more than `most` arrays and objects deep, with the
// reader's description; counted without recursion.
Status nesting_within(const Json& value, std::size_t most = kMostNesting);

// The same test on a text, in one pass and without reading it: brackets
// inside strings do not count. `read` makes it first.
Status text_nesting_within(std::string_view text, std::size_t most = kMostNesting);

// The text of the value of the top-level object's member `name`, its last
// when written more than once, found in one pass without reading the text
// into a value (so that a long text can be weighed before it is read). None
// when the text is not an object, or holds no member by that name written
// without escapes.
std::optional<std::string_view> top_member_text(std::string_view text, std::string_view name);

// Makes `text` the string value of the JSON string literal that lies at
// [begin, end) of it (quotes included), decoded over the text itself so that
// no second buffer is made. False, and the text unchanged, when the literal
// does not read as the general reader reads a string.
bool take_string_literal(std::string& text, std::size_t begin, std::size_t end);

// Compact text, members in their stored order. Strings that are not valid
// UTF-8 are written with U+FFFD in place of the bad bytes rather than failing.
std::string dump(const Json& value);

// The same text handed to `out` in pieces of about 64 KiB as it is written,
// so that a long document's text is never held whole.
void dump_in_pieces(const Json& value, const std::function<void(std::string_view)>& out);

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

// A whole number of 0 or more below 2^64, however the text wrote it: 1000,
// 1e3, 1E+3 and 1000.0 are all 1000 (and -0.0 is 0), as every JSON reader
// and the canonical text of a sealed request read them. None for a fraction,
// a negative number, 2^64 or more, or a value that is not a number.
std::optional<std::uint64_t> whole_count(const Json& value);

// The JSON type's name as messages write it: "null", "boolean", "number",
// "string", "array" or "object".
std::string_view type_name(const Json& value);

}  // namespace kiv_zuverur::json
