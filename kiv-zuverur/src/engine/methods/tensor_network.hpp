// The tensor_network method: each requested amplitude on its own, as the
// program's circuit closed on that bit string and contracted along a
// searched path, so that nothing of size 2^n is ever built.
#pragma once

#include <nlohmann/json.hpp>

#include <cstddef>

#include "result.hpp"

namespace kiv_zuverur::engine::catalog {
struct Request;
}

namespace kiv_zuverur::engine::run {

// The path searches each amplitude runs: "path_restarts" as a whole number,
// 0 giving 1 and at most 64; 8 for anything else or without it.
std::size_t path_restarts(const catalog::Request& form);

// The tensor_network arm of the built-in dispatch: writes "accuracy", then,
// once every requested string is contracted, "amplitudes" in request order
// and "contraction_flops", the summed cost of their plans. A network or
// contraction error ends the arm with its name.
Status tensor_network(const catalog::Request& form, nlohmann::ordered_json& document);

}  // namespace kiv_zuverur::engine::run
