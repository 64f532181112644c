// Whole numbers as the services write them in texts: qubit labels, recorded
// qubit names and outcome keys.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace kiv_zuverur_qpu {

// An unsigned decimal number within 64 bits: an optional "+", then one or
// more digits and nothing else.
std::optional<std::uint64_t> plus_decimal(std::string_view text);

}  // namespace kiv_zuverur_qpu
