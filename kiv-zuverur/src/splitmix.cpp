#include "splitmix.hpp"

namespace kiv_zuverur::splitmix {

double SplitMix64::next_double() {
  // 2^-53: the 53 top bits give every representable multiple of it in [0, 1).
  return static_cast<double>(next() >> 11) * 0x1.0p-53;
}

double SplitMix64::next_open() { return (static_cast<double>(next() >> 11) + 0.5) * 0x1.0p-53; }

}  // namespace kiv_zuverur::splitmix
