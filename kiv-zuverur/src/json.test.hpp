// JSON nested deeper than any reader takes, for the tests of the depth bound.
#pragma once

#include <nlohmann/json.hpp>

#include <cstddef>
#include <string>
#include <utility>

#include "json.hpp"

namespace kiv_zuverur::json::testing {

// `depth` empty arrays, one inside the other, as text.
inline std::string nested_text(std::size_t depth) { return std::string(depth, '[') + std::string(depth, ']'); }

// The same as a value, built without recursion (and dropped without it).
inline Json nested_value(std::size_t depth) {
  Json v = Json::array();
  for (std::size_t i = 1; i < depth; ++i) {
    Json outer = Json::array();
    outer.push_back(std::move(v));
    v = std::move(outer);
  }
  return v;
}

}  // namespace kiv_zuverur::json::testing
