#include "zuverur_landscape/price.hpp"

namespace kiv_zuverur::zuverur_landscape::price {

std::string group(std::uint64_t n) {
  const std::string digits = std::to_string(n);
  std::string out;
  for (std::size_t k = 0; k < digits.size(); ++k) {
    if (k > 0 && (digits.size() - k) % 3 == 0) out += ',';
    out += digits[k];
  }
  return out;
}

}  // namespace kiv_zuverur::zuverur_landscape::price
