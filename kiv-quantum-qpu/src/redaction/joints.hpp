// The strings of a text read as the reader of the text will put them
// together: a credential a server cuts in two may stand in two JSON strings
// side by side, or in the same member of two events of a stream (the page
// joins each "delta" of a chat answer to the one before). The strings are
// found in any text, JSON or not (a stream's "data:" lines, JSON written
// inside a message), by their quotes and the brackets around them.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>
#include <vector>

#include "text_view.hpp"

namespace kiv_zuverur_qpu::redaction {

// The layers a view's strings make when joined, each only when it could
// join a credential the view does not hold in one place: the values of
// every string in the order they stand, their JSON escapes undone (also
// what a single string holds when JSON text is written in it); the same
// grouped by where each stands (the member names and array places around
// it, whatever the array's index), so that the pieces of one member in
// many events come together, each place's values kept apart from the next
// place's by a character that stands for nothing; and the plain texts of a
// stream's "data:" fields, one after another. Apart from those, when the
// view has member names: every string, names too, in the order they stand,
// for a credential cut between a name and the string before or after it
// (searched as it stands: a name is no place for an encoding), only the
// names `may_join` answers true for (its content as written) when given.
// Where one string stands in a joined layer: bytes [from, to) of it;
// `apart` when something that stands for nothing comes before it (another
// place's values begin there).
struct Joined {
  std::uint32_t from;
  std::uint32_t to;
  bool apart = false;
};
struct JoinedStrings {
  std::vector<View> layers;
  // For each layer, where each of its strings stands in it.
  std::vector<std::vector<Joined>> strings;
  std::optional<View> with_names;
  std::vector<Joined> names_strings;
};
using NameMayJoin = std::function<bool(std::string_view)>;
JoinedStrings joined_strings(const View& view, const NameMayJoin* may_join = nullptr);

}  // namespace kiv_zuverur_qpu::redaction
