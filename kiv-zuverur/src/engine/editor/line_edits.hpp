// Line edits of a program text: the text cut at its line feeds, and edits
// that remove or replace numbered lines applied to it.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kiv_zuverur::engine::editor {

// One line edit of a source text: the 1-based line, removed (no text) or
// replaced by the text.
struct Edit {
  std::size_t line = 0;
  std::optional<std::string> text;
  bool operator==(const Edit&) const = default;
};

// The text cut at every line feed, nothing else removed: a text that ends
// with a line feed ends with an empty line.
std::vector<std::string_view> lines_of(std::string_view source);

// The text cut at every line feed into lines numbered from 1, each edit
// applied in order to the line it names (a line outside the text is left
// alone; a later edit of a line wins), the removed lines dropped and the rest
// joined with line feeds, so a text that ended with a line feed still does.
// Never fails.
std::string apply(std::string_view source, const std::vector<Edit>& edits);

}  // namespace kiv_zuverur::engine::editor
