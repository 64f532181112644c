// The detector error model of a lowered detector circuit: its independent
// error mechanisms, each with its probability and the detectors and
// observables it flips, found by carrying every detector's and observable's
// sensitivity backwards through the operations.
#pragma once

#include <algorithm>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "zuverur_frame/zuverur_frame.hpp"

namespace kiv_zuverur::zuverur_frame {

struct Mechanism {
  // One piece of a decomposition: the detectors (ascending) and the mask of
  // observables it flips. Ordered by detectors (element by element, a list
  // before the longer lists it begins), then observables.
  struct Part {
    std::vector<std::uint32_t> detectors;
    std::uint64_t observables = 0;
    bool operator==(const Part&) const = default;
    auto operator<=>(const Part&) const = default;
  };

  double probability = 0.0;
  std::vector<std::uint32_t> detectors;  // ascending
  std::uint64_t observables = 0;         // bit k: flips observable k
  // The exclusive-or of the parts is the mechanism; matching decoders want
  // every part to touch at most two detectors. Two mechanisms of equal
  // symptoms and tag whose parts differ are kept apart, each adding its
  // probability to the graph edges of its own parts.
  std::vector<Part> parts;
  std::optional<std::string> tag;  // of the instruction that produced it

  bool operator==(const Mechanism&) const = default;
};

struct ErrorModel {
  std::vector<Mechanism> mechanisms;         // by detectors, observables, tag, then parts
  std::vector<std::vector<double>> coords;   // per detector; empty when no detector has any
  std::uint32_t detectors = 0;
  std::uint32_t observables = 0;

  bool operator==(const ErrorModel&) const = default;
};

// The model of the circuit, or `NotDeterministic`(op index) at the first
// reset or measurement (from the end) whose basis does not fix a detector's
// or observable's sensitivity.
// Built within `most_bytes`: `Held`(most_bytes) as soon as the mechanisms
// found so far, with the lists that hold and order them, pass it (at
// `model_bytes`' measure), before the walk goes on to find more.
FrameResult<ErrorModel> error_model(const Circuit& circuit,
                                    std::uint64_t most_bytes = std::numeric_limits<std::uint64_t>::max());

// What an allocation of `bytes` takes from the heap: the allocator's chunks
// are multiples of 16 bytes with a word of its own, 32 bytes at least.
inline std::uint64_t heap_bytes(std::uint64_t bytes) {
  if (bytes == 0) return 0;
  return std::max<std::uint64_t>(32, (bytes + 8 + 15) / 16 * 16);
}

// What a list's allocation takes from the heap, at its room.
template <class T>
std::uint64_t list_bytes(const std::vector<T>& list) {
  return heap_bytes(std::uint64_t{list.capacity()} * sizeof(T));
}

// What a model holds: its list of mechanisms at its room, the lists each
// mechanism owns (its detectors, its parts and theirs, a long tag), each at
// its room and with what the allocator keeps beside it, and the detectors'
// coordinates.
std::uint64_t model_bytes(const ErrorModel& model);

// A symptom is a detector index d, or the detector count plus an observable
// index. Symptom sets are ascending lists of distinct symptoms.
using Symptoms = std::vector<std::uint32_t>;

// Adds `symptoms` to `set` as a symmetric difference.
void xor_into(Symptoms& set, const Symptoms& symptoms);

}  // namespace kiv_zuverur::zuverur_frame
