// The cutrank method: counts and amplitudes of a Clifford circuit followed by
// one layer of one-qubit gates, summed qubit by qubit in a table of
// 2^(widest cut) entries along a searched order of the qubits.
#pragma once

#include <nlohmann/json.hpp>

#include "result.hpp"

namespace kiv_zuverur::zuverur_cutrank {
struct ProductMeasured;
}
namespace kiv_zuverur::engine::catalog {
struct Request;
struct Plan;
}  // namespace kiv_zuverur::engine::catalog

namespace kiv_zuverur::engine::run {

// {"class", "max_cut", "order_work", "note"} of a record walked in single
// precision or in double.
nlohmann::ordered_json cutrank_accuracy(const zuverur_cutrank::ProductMeasured& record, bool single);

// The cutrank arm of the built-in dispatch: writes "accuracy", then the
// counts members when shots are asked, then "amplitudes" (and "global_phase"
// when the phase could not be tracked) when bit strings are asked. The table
// is held in single precision when the double one passes the plan's memory.
Status cutrank(const catalog::Request& form, const catalog::Plan& plan, nlohmann::ordered_json& document);

}  // namespace kiv_zuverur::engine::run
