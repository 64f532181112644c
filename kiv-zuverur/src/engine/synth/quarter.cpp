#include "engine/synth/quarter.hpp"

#include <cmath>
#include <cstdint>

#include "lower/clifford.hpp"
#include "numeric/tolerance.hpp"

namespace kiv_zuverur::engine::synth {

std::optional<std::uint8_t> quarter_multiple(double theta) {
  const double x = theta / 0.7853981633974483;
  const double r = std::round(x);
  // Written so that NaN fails: an infinite θ gives inf − inf.
  if (!(std::fabs(x - r) <= tolerance::kExactMultiple)) return std::nullopt;
  return static_cast<std::uint8_t>(static_cast<std::uint64_t>(qasm::saturating_i64(r)) & 7u);
}

}  // namespace kiv_zuverur::engine::synth
