// Detection events of a noisy detector circuit, shot by shot: which
// detectors fired and which observables flipped, sampled with bit-sliced
// Pauli frames against the noiseless circuit (whose detectors and
// observables all read 0).
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "zuverur_frame/zuverur_frame.hpp"

namespace kiv_zuverur::zuverur_frame {

// Shots as bits: detector d owns words d·words … (d+1)·words − 1 of
// `detection_bits`, and bit b of its word j is shot 64·j + b; observables are
// laid out the same way. Bits of the last word at or past `shots` mean
// nothing.
struct Detections {
  std::vector<std::uint64_t> detection_bits;
  std::vector<std::uint64_t> observable_bits;
  std::uint64_t shots = 0;
  std::uint32_t detector_count = 0;
  std::uint32_t observable_count = 0;
  std::uint64_t words = 0;  // ceil(shots / 64)

  // The detectors that fired in one shot (below `shots`), ascending.
  std::vector<std::uint32_t> fired(std::uint64_t shot) const;
  // Whether observable k flipped in one shot.
  bool flipped(std::uint32_t observable, std::uint64_t shot) const;

  bool operator==(const Detections&) const = default;
};

// Every shot's fired detectors at once: shot s's are `detectors[first[s]]`
// up to `detectors[first[s + 1]]`, ascending; and the observables it
// flipped, bit k for observable k below 64.
struct FiredLists {
  std::vector<std::uint32_t> first;
  std::vector<std::uint32_t> detectors;
  std::vector<std::uint64_t> flips;

  std::span<const std::uint32_t> of(std::uint64_t shot) const {
    return {detectors.data() + first[shot], detectors.data() + first[shot + 1]};
  }
  std::uint32_t count(std::uint64_t shot) const { return first[shot + 1] - first[shot]; }
};

// Reads every shot of `events` into `out`, a word of 64 shots at a time:
// the work follows the set bits, not shots × detectors. `out` keeps its
// room for the next call.
void fired_lists(const Detections& events, FiredLists& out);

// The most frame words a chunk of shots carries per qubit: 512 shots.
inline constexpr std::uint64_t kChunkWords = 8;

// Samples `shots` shots of a lowered circuit. One SplitMix64 stream from
// `seed` serves the whole call, chunk after chunk, so equal arguments give
// equal results, and two calls of at least 512 shots share their first 512.
Detections sample(const Circuit& circuit, std::uint64_t shots, std::uint64_t seed);

// The shots of `sample` (circuit, shots, seed) handed out one chunk of at
// most 512 at a time, bit for bit the same, so that a caller who decodes
// shot by shot never holds more than one chunk of detections. The circuit
// must outlive the stream.
class ShotStream {
 public:
  ShotStream(const Circuit& circuit, std::uint64_t shots, std::uint64_t seed);
  ShotStream(const ShotStream&) = delete;
  ShotStream& operator=(const ShotStream&) = delete;
  ~ShotStream();

  // The next chunk, its shots numbered from 0 (shot i of the chunk is shot
  // `first` + i of the whole), or false once every shot has been handed out.
  bool next(Detections& chunk);
  // The number of the first shot of the chunk `next` gave last.
  std::uint64_t first() const { return first_; }

 private:
  struct Frames;
  std::unique_ptr<Frames> frames_;
  std::uint64_t shots_ = 0;
  std::uint64_t first_ = 0;
  std::uint64_t handed_ = 0;
};

}  // namespace kiv_zuverur::zuverur_frame
