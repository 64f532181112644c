// The ten taste features of a program: the numbers the taste model compares
// two programs by. Counts are compressed with ln(1 + x) so that a few gates
// more matter less in a large program than in a small one.
#pragma once

#include <array>
#include <cstddef>
#include <map>
#include <string>
#include <string_view>

#include "qasm/program.hpp"

namespace kiv_zuverur::engine::taste {

inline constexpr std::size_t kFeatureCount = 10;

// The features in their fixed order, the order of every feature list and of
// the model's weights.
inline constexpr std::array<std::string_view, kFeatureCount> kFeatures = {
    "gates", "two_qubit", "depth", "two_qubit_depth", "t_count", "error", "statements", "kinds", "repetition",
    "comments"};

// A stored features map, by name.
using FeatureMap = std::map<std::string, double>;
// The ten values in the order of `kFeatures`.
using Features = std::array<double, kFeatureCount>;

// The features of `program`, read from `text` with whatever inputs the
// caller used. Never fails.
FeatureMap features_of(std::string_view text, const qasm::Program& program);

// The ten values of a stored map; a missing name counts 0, unknown names are
// passed over.
Features vector(const FeatureMap& map);

}  // namespace kiv_zuverur::engine::taste
