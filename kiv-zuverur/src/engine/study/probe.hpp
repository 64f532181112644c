// Probes: small design tasks a participant answers without the assistant,
// each scored against a reference program through the discovery evaluator;
// and the ownership items participants answer about their program.
#pragma once

#include <array>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "engine/discover/evaluator.hpp"
#include "result.hpp"

namespace kiv_zuverur::engine::study {

using Json = nlohmann::ordered_json;

// One probe: its id, the task shown to the participant, and the discovery
// specification (with its reference) that is never shown.
struct Probe {
  std::string id;
  std::string task;
  Json spec;
};

// ghz4, bell_cz, swap and tidy, in this order, built afresh on each call.
std::vector<Probe> probes();

// Scores one answer to the probe `probe` (its id, matched exactly):
// {"probe", "task", "verified", "cost", "reference_cost", "score",
// "failure"}. An answer that does not read or verify scores 0; the call
// fails only for an unknown probe or a reference that does not verify.
Result<Json> score_probe(std::string_view probe, std::string_view qasm);

// The score of an answer against the reference's cost, in thousandths
// rounded half away from zero, then as a number: reference ÷ answer cost, 1
// for a verified answer that costs nothing, 0 for one that did not verify or
// has no cost.
double probe_score(double reference_cost, const discover::Evaluation& answer);

// The ownership items, each answered from 1 to 7.
inline constexpr std::array<std::string_view, 5> kOwnershipItems = {
    "This program is mine.",
    "I decided how it is built.",
    "I could explain every part of it.",
    "I would put my name to it.",
    "I made it more than any tool did.",
};

}  // namespace kiv_zuverur::engine::study
