// What the format readers' tests share.
#pragma once

#include <string_view>
#include <vector>

#include "engine/targets/mod.hpp"

namespace kiv_zuverur::engine::targets::importer {

// The target's gate entries of one name, in their order.
inline std::vector<const GateAt*> entries_named(const Target& target, std::string_view gate) {
  std::vector<const GateAt*> out;
  for (const GateAt& g : target.gates) {
    if (g.gate == gate) out.push_back(&g);
  }
  return out;
}

}  // namespace kiv_zuverur::engine::targets::importer
