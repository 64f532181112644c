#include "engine/targets/library.hpp"

#include <algorithm>
#include <string>

namespace kiv_zuverur::engine::targets::library {

bool is_builtin(std::string_view name) { return std::find(kNames.begin(), kNames.end(), name) != kNames.end(); }

std::string names_text() {
  std::string out;
  for (const auto name : kNames) {
    if (!out.empty()) out += ", ";
    out += name;
  }
  return out;
}

std::optional<Target> get(std::string_view) {
  // least form: the built-in targets are read from embedded published device
  // descriptions through their readers, which are not built yet; no name
  // gives a target until they are.
  return std::nullopt;
}

}  // namespace kiv_zuverur::engine::targets::library
