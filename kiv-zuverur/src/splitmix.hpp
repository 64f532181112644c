// SplitMix64, the one random generator of the system. Every sampling seeds it
// from its request, so a result is a function of the request alone.
#pragma once

#include <cstdint>

namespace kiv_zuverur::splitmix {

inline constexpr std::uint64_t kIncrement = 0x9e3779b97f4a7c15ULL;

// The generator's finaliser: the output for an already advanced state.
// Here, so that the samplers' inner loops draw without a call.
inline std::uint64_t mix(std::uint64_t z) {
  z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
  z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
  return z ^ (z >> 31);
}

class SplitMix64 {
 public:
  explicit SplitMix64(std::uint64_t seed) : state_(seed) {}

  // Advances the state by the increment (wrapping) and returns its mix.
  std::uint64_t next() {
    state_ += kIncrement;
    return mix(state_);
  }
  // A uniform double in [0, 1) from the top 53 bits of one output.
  double next_double();
  // A uniform double strictly between 0 and 1: ((x >> 11) + 0.5) × 2^-53 of
  // one output x, so its logarithm (and that of one minus it) is finite.
  double next_open();

  std::uint64_t state() const { return state_; }

 private:
  std::uint64_t state_;
};

}  // namespace kiv_zuverur::splitmix
