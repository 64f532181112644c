// The emulator's number texts: whole numbers grouped with commas, as every
// landscape sentence and label shows them.
#pragma once

#include <cstdint>
#include <string>

namespace kiv_zuverur::zuverur_landscape::price {

// The decimal text with a comma before each group of three digits from the
// right: 1234567 is "1,234,567"; below 1000 unchanged.
std::string group(std::uint64_t n);

}  // namespace kiv_zuverur::zuverur_landscape::price
