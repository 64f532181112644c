/*
 * Counts decoding failures of a code under independent flips by drawing a flip pattern, computing
 * its syndrome, decoding it and testing what the correction leaves over. failures takes one of two
 * paths: colour codes draw every shot from one running generator, while other codes reseed for
 * each shot through shot_flips. Both share the threshold and the residual test.
 */
#include "engine/qec/capacity.hpp"

#include <optional>
#include <vector>

#include "engine/qec/code.hpp"
#include "splitmix.hpp"
#include "zuverur_qec/decoders.hpp"

namespace kiv_zuverur::engine::qec::capacity {
namespace {

constexpr std::uint64_t kShotMultiplier = 0xFB04E8828C6A2F61ULL;
constexpr std::uint64_t kColourSalt = 0xC01012C0DE5EED00ULL;

// The top half is at most 2^32 - 1, so a threshold of 2^32 (p = 1) flips every qubit and 0 flips
// none.
bool output_flips(std::uint64_t output, std::uint64_t threshold) { return (output >> 32) < threshold; }

// Whether the correction leaves a residual that harms the logical state.
bool fails_with(const zuverur_qec::CssCode& css, std::span<const std::uint8_t> flips,
                std::span<const std::uint8_t> correction, std::vector<std::size_t>& residual) {
  residual.clear();
  for (std::size_t q = 0; q < flips.size(); ++q) {
    if ((flips[q] != 0) != (correction[q] != 0)) residual.push_back(q);
  }
  return !css.stab_basis.contains(residual);
}

}  // namespace

std::uint64_t flip_threshold(double p) {
  // Written so that NaN fails the first comparison and becomes 0. A rate of 0.25 gives 1073741824.
  const double held = p > 0.0 ? (p < 1.0 ? p : 1.0) : 0.0;
  return static_cast<std::uint64_t>(held * 4294967296.0);
}

void shot_flips(std::uint64_t point_seed, std::uint64_t shot, std::uint64_t threshold,
                std::span<std::uint8_t> flips) {
  // The start depends only on the seed and the shot number, so any shot can be drawn again without
  // drawing those before it.
  splitmix::SplitMix64 generator((point_seed + shot) * kShotMultiplier + 1);
  for (std::uint8_t& flip : flips) flip = output_flips(generator.next(), threshold) ? 1 : 0;
}

std::uint64_t failures(const Code& code, double p, std::uint64_t point_seed, std::uint64_t shots) {
  const zuverur_qec::CssCode& css = code.css;
  const std::uint64_t threshold = flip_threshold(p);
  std::vector<std::uint8_t> flips(css.n, 0);
  std::vector<std::size_t> residual;
  std::uint64_t failed = 0;
  if (code.color) {
    // Here a shot depends on all earlier ones: each must consume exactly css.n outputs, even if
    // its decoding fails.
    splitmix::SplitMix64 generator(point_seed ^ kColourSalt);
    for (std::uint64_t shot = 0; shot < shots; ++shot) {
      for (std::uint8_t& flip : flips) flip = output_flips(generator.next(), threshold) ? 1 : 0;
      const std::vector<std::uint8_t> syndrome = zuverur_qec::syndrome_of(css.checks, flips);
      const auto decoded = code.color->decode_lifting(syndrome);
      if (!decoded || fails_with(css, flips, decoded->correction, residual)) ++failed;
    }
    return failed;
  }
  for (std::uint64_t shot = 0; shot < shots; ++shot) {
    shot_flips(point_seed, shot, threshold, flips);
    const std::vector<std::uint8_t> syndrome = zuverur_qec::syndrome_of(css.checks, flips);
    const std::optional<std::vector<std::uint8_t>> correction = zuverur_qec::union_find_correct(css, syndrome);
    if (!correction || fails_with(css, flips, *correction, residual)) ++failed;
  }
  return failed;
}

}  // namespace kiv_zuverur::engine::qec::capacity
