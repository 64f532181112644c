// One small random edit of a program's text, the search's way of proposing
// a candidate: a gate statement deleted, duplicated, swapped with the next,
// renamed to another gate of as many operands, one of its indices shifted by
// one, or its two operands swapped. Declarations, measurements,
// assignments, resets, barriers and the heads of loops and branches are
// never edited. Every choice is a draw of the caller's generator, so an edit
// is a function of the text and the generator's state.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "splitmix.hpp"

namespace kiv_zuverur::engine::discover {

// Whether a line may be edited: a statement ending in ";" that neither
// measures, assigns, nor begins with a declaring or structural word.
bool is_mutable(std::string_view line);

// The text with one edit made; unchanged, and no draw made, when no line may
// be edited. `gates`, the specification's list as written, bounds the names
// a rename may pick. Lines come back joined by line feeds, with a final one
// only when the text ended with one.
std::string mutate(std::string_view text, splitmix::SplitMix64& generator,
                   const std::optional<std::vector<std::string>>& gates);

}  // namespace kiv_zuverur::engine::discover
