// The answer layer's drawing view: a program's circuit layout and its
// plain-language description, or one sentence saying why nothing is drawn.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "json.hpp"

namespace kiv_zuverur::engine::views {

// A view draws programs of at most this many qubits and operations.
inline constexpr std::uint32_t kMostDrawnQubits = 64;
inline constexpr std::size_t kMostDrawnOperations = 4000;

// {"layout", "description"} when drawn, else {"layout": null, "why"}: never
// fails, and the limits are weighed before any layout work.
json::Json drawing(std::optional<std::string_view> text);

}  // namespace kiv_zuverur::engine::views
