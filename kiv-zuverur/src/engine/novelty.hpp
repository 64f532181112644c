// Novelty: a program compared with the known constructions and with the
// person's own references.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "json.hpp"
#include "qasm/read.hpp"

namespace kiv_zuverur::engine::novelty {

// One reference: its name and its program text.
using Reference = std::pair<std::string, std::string>;

// The assessment: "ok" and, when "ok" is false, "error". Never fails.
json::Json assess(std::string_view text, const qasm::Inputs& inputs, const std::vector<Reference>& against,
                  const std::vector<std::string>& weighed, const std::optional<std::string>& reference);

}  // namespace kiv_zuverur::engine::novelty
