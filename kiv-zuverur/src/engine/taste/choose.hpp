// Recording a choice: a person's preference between two programs is kept
// only once the engine has proved that the two do the same job, as circuits
// or as prepared states, so that the model never learns from a choice
// between programs that merely look alike.
#pragma once

#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "engine/taste/records.hpp"
#include "qasm/elab/read.hpp"
#include "result.hpp"

namespace kiv_zuverur::engine::taste {

// One side of a choice: the BLAKE3 digest of the text exactly as given, the
// text and its features. Never fails.
Side side(std::string_view text, const qasm::Program& program);

// The verdict of the check the task names: "equivalent" (the same circuit up
// to a global phase) or "prepares" (the same state from all-zero). Any other
// task: "{task}: a task is equivalent (the same circuit) or prepares (the
// same state)".
Result<nlohmann::ordered_json> equal(const qasm::Program& first, const qasm::Program& second, std::string_view task);

// Whether a verdict proves the two equal: "equivalent" by one of the exact
// rungs ("exact", "state", "rewrites", "tableau"); a check on random states
// proves nothing.
bool proved(const nlohmann::ordered_json& verdict);

// Appends the choice of `chosen` over `other` to the profile once the task's
// check proves them equal; answers {"how", "choices"}. On any failure the
// profile is left as it was.
Result<nlohmann::ordered_json> choose(Profile& profile, std::string_view chosen, std::string_view other,
                                      const std::optional<std::string>& part, std::string_view task,
                                      const qasm::Inputs& inputs, std::uint64_t at);

}  // namespace kiv_zuverur::engine::taste
