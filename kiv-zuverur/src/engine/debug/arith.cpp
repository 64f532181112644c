#include "engine/debug/arith.hpp"

#include <cmath>

#include "numeric/repro.hpp"

namespace kiv_zuverur::engine::debug {

std::string bits_of(std::uint64_t value, std::uint32_t count) {
  std::string out(count, '0');
  for (std::uint32_t t = 0; t < count; ++t) {
    if (((value >> (t % 64)) & 1u) != 0) out[t] = '1';
  }
  return out;
}

double entropy(std::span<const double> values) {
  double sum = -0.0;
  for (const double v : values) {
    if (v > kNegligible) sum = sum + v * repro::ln(v);
  }
  const double bits = -sum / kLn2;
  return std::fabs(bits) < kNegligible ? 0.0 : bits;
}

std::vector<std::vector<std::uint64_t>> split(std::uint32_t n, std::span<const std::uint32_t> kept) {
  std::vector<bool> is_kept(n, false);
  for (const std::uint32_t q : kept) is_kept.at(q) = true;
  std::vector<std::uint32_t> others;
  for (std::uint32_t q = 0; q < n; ++q) {
    if (!is_kept[q]) others.push_back(q);
  }
  const auto m = static_cast<std::uint32_t>(kept.size());
  const auto k = static_cast<std::uint32_t>(others.size());
  // Where each pattern bit lands in the full index.
  const auto spread = [n](std::uint64_t pattern, std::span<const std::uint32_t> qubits) {
    const auto width = static_cast<std::uint32_t>(qubits.size());
    std::uint64_t index = 0;
    for (std::uint32_t t = 0; t < width; ++t) {
      if (((pattern >> (width - 1 - t)) & 1u) != 0) index |= std::uint64_t{1} << (n - 1 - qubits[t]);
    }
    return index;
  };
  std::vector<std::vector<std::uint64_t>> out(std::size_t{1} << m);
  for (std::uint64_t i = 0; i < out.size(); ++i) {
    const std::uint64_t base = spread(i, kept);
    out[i].reserve(std::size_t{1} << k);
    for (std::uint64_t l = 0; l < (std::uint64_t{1} << k); ++l) out[i].push_back(base | spread(l, others));
  }
  return out;
}

}  // namespace kiv_zuverur::engine::debug
