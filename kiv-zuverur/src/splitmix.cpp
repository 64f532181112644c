#include "splitmix.hpp"

namespace kiv_zuverur::splitmix {

std::uint64_t mix(std::uint64_t z) {
  z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
  z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
  return z ^ (z >> 31);
}

std::uint64_t SplitMix64::next() {
  state_ += kIncrement;
  return mix(state_);
}

double SplitMix64::next_double() {
  // 2^-53: the 53 top bits give every representable multiple of it in [0, 1).
  return static_cast<double>(next() >> 11) * 0x1.0p-53;
}

double SplitMix64::next_open() { return (static_cast<double>(next() >> 11) + 0.5) * 0x1.0p-53; }

}  // namespace kiv_zuverur::splitmix
