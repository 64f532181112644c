// Holding a changed text to the lines it may change: the line edits between
// two texts, and the refusal of any edit outside the allowed lines.
#pragma once

#include <nlohmann/json_fwd.hpp>

#include <cstddef>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "result.hpp"

namespace kiv_zuverur::engine::repair {

// One line edit: the 1-based line in the text before the change, the old
// line (none for an added line) and the new one (none for a removed line).
struct Edit {
  std::size_t line = 0;
  std::optional<std::string> before;
  std::optional<std::string> after;
  bool operator==(const Edit&) const = default;
};

// The edits that turn `text` into `proposed`, in text order, when every one
// of them keeps to `allowed` (a line may also be added just after an allowed
// line); refused, tagged J021, when one does not, or when the two differ in
// too many lines to compare.
Result<std::vector<Edit>> held_to(std::string_view text, std::string_view proposed,
                                  const std::set<std::size_t>& allowed);

// The lines in increasing order joined by ", " ("3, 7").
std::string lines_text(const std::set<std::size_t>& lines);

// [{"line", "before", "after"}, ...], a missing line written null.
nlohmann::ordered_json edits_json(const std::vector<Edit>& edits);

}  // namespace kiv_zuverur::engine::repair
