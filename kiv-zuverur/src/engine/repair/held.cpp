#include "engine/repair/held.hpp"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdint>

#include "engine/checks/critique.hpp"
#include "engine/refusal.hpp"

namespace kiv_zuverur::engine::repair {

namespace {

using Lines = std::vector<std::string_view>;

// The most cells the table of the two texts' differing middles may have.
constexpr std::size_t kMostCells = 4000000;

// The edits between two lists of lines by their longest common subsequence,
// the equal lines at both ends taken off first.
Result<std::vector<Edit>> diff(const Lines& old_lines, const Lines& new_lines) {
  std::size_t f = 0;
  while (f < old_lines.size() && f < new_lines.size() && old_lines[f] == new_lines[f]) ++f;
  std::size_t tail = 0;
  while (tail < old_lines.size() - f && tail < new_lines.size() - f &&
         old_lines[old_lines.size() - 1 - tail] == new_lines[new_lines.size() - 1 - tail]) {
    ++tail;
  }
  const std::size_t v = old_lines.size() - f - tail;
  const std::size_t w = new_lines.size() - f - tail;
  if (v != 0 && w > kMostCells / v) {
    return Error{refusal::tag("the proposal rewrites the program rather than repairing lines of it; nothing was changed",
                              "J021")};
  }
  const auto old_at = [&](std::size_t i) { return old_lines[f + i]; };
  const auto new_at = [&](std::size_t j) { return new_lines[f + j]; };
  // table[i][j]: the longest common subsequence of the old lines from i and
  // the new lines from j.
  const std::size_t width = w + 1;
  std::vector<std::uint32_t> table((v + 1) * width, 0);
  const auto cell = [&](std::size_t i, std::size_t j) -> std::uint32_t& { return table[i * width + j]; };
  for (std::size_t i = v; i-- > 0;) {
    for (std::size_t j = w; j-- > 0;) {
      cell(i, j) = old_at(i) == new_at(j) ? cell(i + 1, j + 1) + 1 : std::max(cell(i + 1, j), cell(i, j + 1));
    }
  }
  std::vector<Edit> edits;
  std::vector<std::size_t> removed, added;
  const auto flush = [&](std::size_t p) {
    for (std::size_t k = 0; k < std::max(removed.size(), added.size()); ++k) {
      Edit edit;
      if (k < removed.size()) edit.before = std::string(old_at(removed[k]));
      if (k < added.size()) edit.after = std::string(new_at(added[k]));
      edit.line = f + (k < removed.size() ? removed[k] : p) + 1;
      edits.push_back(std::move(edit));
    }
    removed.clear();
    added.clear();
  };
  std::size_t i = 0, j = 0;
  while (i < v || j < w) {
    if (i < v && j < w && old_at(i) == new_at(j)) {
      flush(i);
      ++i;
      ++j;
    } else if (j < w && (i == v || cell(i, j + 1) >= cell(i + 1, j))) {
      added.push_back(j++);
    } else {
      removed.push_back(i++);
    }
  }
  flush(v);
  return edits;
}

bool inside(const Edit& edit, const std::set<std::size_t>& allowed) {
  if (allowed.contains(edit.line)) return true;
  return !edit.before && edit.line > 1 && allowed.contains(edit.line - 1);
}

}  // namespace

std::string lines_text(const std::set<std::size_t>& lines) {
  std::string out;
  for (const std::size_t line : lines) out += (out.empty() ? "" : ", ") + std::to_string(line);
  return out;
}

Result<std::vector<Edit>> held_to(std::string_view text, std::string_view proposed,
                                  const std::set<std::size_t>& allowed) {
  KIV_TRY(std::vector<Edit> edits, diff(critique::lines_of(text), critique::lines_of(proposed)));
  std::set<std::size_t> outside;
  for (const Edit& edit : edits) {
    if (!inside(edit, allowed)) outside.insert(edit.line);
  }
  if (outside.empty()) return edits;
  return Error{refusal::tag("the proposal changes line " + lines_text(outside) +
                                " (or adds a line there), which no diagnostic flags; only line " +
                                (allowed.empty() ? std::string("none") : lines_text(allowed)) +
                                " may change, and a line may be added beside it; nothing was changed",
                            "J021")};
}

nlohmann::ordered_json edits_json(const std::vector<Edit>& edits) {
  nlohmann::ordered_json list = nlohmann::ordered_json::array();
  for (const Edit& edit : edits) {
    list.push_back(nlohmann::ordered_json{{"line", edit.line},
                                          {"before", edit.before ? nlohmann::ordered_json(*edit.before) : nullptr},
                                          {"after", edit.after ? nlohmann::ordered_json(*edit.after) : nullptr}});
  }
  return list;
}

}  // namespace kiv_zuverur::engine::repair
