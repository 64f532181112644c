// The shape of a JSON text told without reading it into a value: how many
// values it holds, how deep they nest and how dear its objects are to read.
// A quick command's route prices an argument this way before anything parses
// it, since the parse itself can hold the window: a reader that keeps members
// in order checks each new member against those before it, so one object of
// n members costs about n²/2 comparisons, and a million values take seconds.
// The walk never fails: a text that is not JSON is shaped as far as it goes,
// its fault left to the reader that refuses it.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace kiv_zuverur_desktop {

struct JsonShape {
  std::uint64_t elements = 0;       // every value: objects, arrays, strings, numbers and literals
  std::uint64_t depth = 0;          // the deepest nesting of arrays and objects
  std::uint64_t member_checks = 0;  // the sum over objects of n(n-1)/2 for n members

  // What reading the text costs, in units of work: a value each, and a
  // comparison of keys each.
  std::uint64_t reading_work() const { return elements + member_checks; }
};

JsonShape json_shape(std::string_view text);

// How many members or elements the member `key` of the text's top-level
// object holds (an array's elements, an object's members; 1 for any other
// value); none when the text is no object or has no such member.
std::optional<std::uint64_t> member_size(std::string_view text, std::string_view key);

// Whether a text looks like a JSON document (its first character past white
// space opens an object or an array): program texts and plain words do not.
bool looks_like_document(std::string_view text);

}  // namespace kiv_zuverur_desktop
