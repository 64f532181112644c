// A participant's measures: what they did during a study, read from their
// (unsealed) record and its program's version history, each measure beside
// the counts it rests on. A pure computation on the caller's thread.
#pragma once

#include <atomic>
#include <nlohmann/json.hpp>
#include <vector>

#include "result.hpp"

namespace kiv_zuverur::engine::study {

using Json = nlohmann::ordered_json;

// The measures document of one record, members in a fixed order:
// "participant", "condition"; with a history "quality", "diversity",
// "novelty", "authorship" (absent when the head or its attribution fails, or
// it counts no gate), "convergence" (absent when the convergence history
// fails); then "selection", "calibration", "unassisted", "ownership".
// Fractions are rounded to three decimals, a value that is not finite is
// null.
//
// Authorship and convergence rest on who each version declares made it, so
// they are taken only from a history that verifies (digests, seals, and
// seals made by the record's participant when it names one): otherwise both
// are null and "unverified" gives its first problem and how many more.
//
// Fails only for "inputs" that are not a map of names to 64-bit integers
// ("inputs: {}"), a "history" that does not read (its reader's message), or
// a failed cohort computation over the participant's designs (its message).
// A record that is not an object reads as one without members.
//
// `stop`, when given, is read between two units of the work (an edit
// proved, a design weighed, a version verified or followed, a probe scored,
// and inside the proofs and the cohort's sums): once seen set, the call
// fails "cancelled".
Result<Json> measure(const Json& record, const std::atomic<bool>* stop = nullptr);

// The numbers among the items of each of the record's ownership answers (an
// object whose "items" is a list), in order; items of other kinds are left
// out, and so are answers without an items list.
std::vector<std::vector<double>> ownership_answers(const Json& record);

}  // namespace kiv_zuverur::engine::study
