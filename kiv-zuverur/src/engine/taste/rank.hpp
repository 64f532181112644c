// Ranking candidate programs by a person's learned taste, and picking the
// pair of candidates whose answer would teach the model the most. Both refit
// the model from the choices they are given; nothing is kept.
#pragma once

#include <nlohmann/json_fwd.hpp>

#include <string_view>
#include <vector>

#include "engine/taste/records.hpp"
#include "qasm/elab/read.hpp"
#include "result.hpp"

namespace kiv_zuverur::engine::taste {

// {"choices", "dial", "ranked", "disagree", "narrowing"}: every candidate's
// taste score blended with its standardised novelty by the dial (clamped to
// [−1, 1]), with its novelty, typicality, cost and each taught part's score;
// where a part or the cost would put another candidate first; and whether
// the top three are less varied than the caller's (or the cheapest) three.
// A candidate that does not read fails the call: "{name} does not read: …".
Result<nlohmann::ordered_json> rank(const std::vector<Choice>& choices, const std::vector<Candidate>& candidates,
                                    const qasm::Inputs& inputs, double dial);

// The pair the model is least sure of, the more differently built first on
// equal doubt, offered only once the task's check proves the two equal:
// {"a", "b", "how", "p_a"}, or {"a": null, "why"}. At most the 12 least
// certain pairs are checked.
Result<nlohmann::ordered_json> next(const std::vector<Choice>& choices, const std::vector<Candidate>& candidates,
                                    const qasm::Inputs& inputs, std::string_view task);

}  // namespace kiv_zuverur::engine::taste
