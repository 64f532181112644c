// The circuit-level decoders of an error-correction request: a decoder is
// built once from a detector error model by its request name and then run
// once per shot on the fired detectors, predicting which logical observables
// flipped and saying briefly how it got there. Every refusal carries [J009].
#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string_view>
#include <variant>
#include <vector>

#include "result.hpp"
#include "zuverur_match/matching_graph.hpp"
#include "zuverur_uf/union_find.hpp"

namespace kiv_zuverur::zuverur_match {
struct CorrelatedMatching;
}
namespace kiv_zuverur::zuverur_ldpc {
struct BpOsd;
}
namespace kiv_zuverur::zuverur_window {
struct StreamDecoder;
}

namespace kiv_zuverur::engine::qec {

// The workspace a caller keeps beside one decoder and hands to each of its
// shots; it starts empty and only the union-find decoder fills it.
using WorkspaceSlot = std::optional<zuverur_uf::Workspace>;

// One shot's answer: the predicted observable flips (bit i for observable
// i) and the decoder's detail object.
struct Prediction {
  std::uint64_t observables = 0;
  nlohmann::ordered_json detail;
};

// A decoder built from one model; read-only once built.
struct Dec {
  std::variant<zuverur_match::MatchingGraph, std::unique_ptr<const zuverur_match::CorrelatedMatching>,
               std::unique_ptr<const zuverur_uf::UnionFind>, std::unique_ptr<const zuverur_ldpc::BpOsd>,
               std::shared_ptr<const zuverur_window::StreamDecoder>>
      decoder;

  Dec(Dec&&) noexcept;
  Dec& operator=(Dec&&) noexcept;
  ~Dec();
  template <class T>
  explicit Dec(T held) : decoder(std::move(held)) {}

  // The prediction for the fired detectors (distinct, ascending, below the
  // model's detector count), or "the detectors cannot be matched (...)
  // [J009]" when a matching-based decoder finds no way to pair them off.
  Result<Prediction> run(std::span<const std::uint32_t> fired, WorkspaceSlot& slot) const;
};

// Windows built for the "window" decoder may hold at most this much unless
// the caller gives its own job memory.
inline constexpr std::uint64_t kWindowMemoryBytes = std::uint64_t{1} << 30;

// The decoder named `name` ("matching", "correlated", "union_find", "bp_osd"
// or "window", compared exactly) for `model`; of `args` only "window" is
// read, by the window decoder: {"commit", "buffer", "budget_ns"}, each a
// non-negative whole number or its default 2, 3 and 1000.
Result<Dec> decoder_for(std::string_view name, const zuverur_frame::ErrorModel& model,
                        const nlohmann::ordered_json& args, std::uint64_t memory_bytes = kWindowMemoryBytes);

// The indices of the set bits of an observable mask, ascending.
std::vector<std::uint32_t> obs_list(std::uint64_t mask);

// Samples `shots` shots of `circuit` from `seed` and decodes each with
// `decoder`, one workspace for them all: the shots whose predicted
// observable flips differ from the real ones. A refusal of the decoder ends
// the count.
Result<std::uint64_t> sampled_failures(const zuverur_frame::Circuit& circuit, const Dec& decoder,
                                       std::uint64_t shots, std::uint64_t seed);

// Decodes on a detector circuit or model: "code" (decoding on a code, which
// takes precedence), else "memory" (a surface-code memory experiment), a
// "circuit" text or a "model" text; the "decoder" (default "matching") then
// decodes either the given "detectors" of one shot or "shots" sampled from
// the circuit with "seed". Every refusal is tagged J009.
Result<nlohmann::ordered_json> decode(const nlohmann::ordered_json& request,
                                      std::uint64_t memory_bytes = kWindowMemoryBytes);

}  // namespace kiv_zuverur::engine::qec
