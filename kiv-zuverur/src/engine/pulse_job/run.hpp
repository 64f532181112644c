// The digests of a pulse run's inputs, written into its result and into the
// pulse command's answers so that a result can be traced to the program,
// the calibrations and the schedule that made it.
#pragma once

#include <nlohmann/json_fwd.hpp>

#include <string>
#include <string_view>

#include "engine/catalog/catalog.hpp"
#include "qasm/pulse/pulse_schedule.hpp"
#include "result.hpp"

namespace kiv_zuverur::engine::pulse {

using Json = nlohmann::ordered_json;

// {"program", "calibrations", "schedule"}: BLAKE3 of the program text, of
// its calibration texts joined by line feeds, and `hash_json` of the
// schedule document.
Json digests(std::string_view program, const qasm::pulse::Schedule& schedule);

// BLAKE3 of the value's compact text: members in their stored order, no
// white space, doubles in the canonical (ECMAScript) number form, so that
// any build of the engine writes the same text.
std::string hash_json(const Json& value);

// Runs a pulse request under its plan: the pulse result document, with the
// verdict entry of its run.
Result<Json> run(const Json& request, const catalog::Plan& plan);

}  // namespace kiv_zuverur::engine::pulse
