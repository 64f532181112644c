#include "engine/editor/line_edits.hpp"

namespace kiv_zuverur::engine::editor {

std::vector<std::string_view> lines_of(std::string_view source) {
  std::vector<std::string_view> lines;
  for (std::size_t start = 0;;) {
    const std::size_t end = source.find('\n', start);
    if (end == std::string_view::npos) {
      lines.push_back(source.substr(start));
      return lines;
    }
    lines.push_back(source.substr(start, end - start));
    start = end + 1;
  }
}

std::string apply(std::string_view source, const std::vector<Edit>& edits) {
  const std::vector<std::string_view> lines = lines_of(source);
  // For each line the edit that stands: none, or the last one naming it.
  std::vector<const Edit*> standing(lines.size(), nullptr);
  for (const Edit& edit : edits) {
    if (edit.line >= 1 && edit.line <= lines.size()) standing[edit.line - 1] = &edit;
  }
  std::string out;
  out.reserve(source.size());
  bool first = true;
  for (std::size_t k = 0; k < lines.size(); ++k) {
    if (standing[k] != nullptr && !standing[k]->text) continue;
    if (!first) out += '\n';
    first = false;
    out += standing[k] != nullptr ? std::string_view(*standing[k]->text) : lines[k];
  }
  return out;
}

}  // namespace kiv_zuverur::engine::editor
