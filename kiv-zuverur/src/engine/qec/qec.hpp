// The circuit-level decoders of an error-correction request: a decoder is
// built once from a detector error model by its request name and then run
// once per shot on the fired detectors, predicting which logical observables
// flipped and saying briefly how it got there. Every refusal carries [J009].
#pragma once

#include <nlohmann/json.hpp>

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "engine/qec/notes.hpp"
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
  // `stop`, when given and set, ends a matching-based decoder inside the
  // shot, between two of its path searches or matching stages.
  Result<Prediction> run(std::span<const std::uint32_t> fired, WorkspaceSlot& slot,
                         const std::atomic<bool>* stop = nullptr) const;

  // The most bytes a shot of `fired` fired detectors holds on the thread
  // that decodes it, beside the decoder's tables. The matching decoders'
  // offered pairs and matching grow with the square of the fired detectors
  // (the window decoder's, one window at a time, priced at the shot's fired
  // count or the window's detectors when fewer); bp_osd's, whatever the
  // shot, its messages and the ordered statistics' dense matrix of every
  // detector by every mechanism (`BpOsd::shot_bytes`); union_find holds no
  // more per shot than its nodes' tables, priced with the model, and gives 0.
  std::uint64_t shot_bytes(std::size_t fired) const;
  // Per detector, 1 when the decoder leaves it out of the shots it decodes
  // (the matching decoder: a detector of a group that flips nothing and
  // can always be covered), so that a shot holds only the others; empty
  // when it leaves none out.
  std::span<const std::uint8_t> left_out() const;
  // How many of the fired detectors (below the model's count) the decoder
  // decodes: those a shot's lists and matching hold.
  std::size_t decoded_count(std::span<const std::uint32_t> fired) const;
  // The most bytes the decoder's kept path searches take when shots search
  // from at most `sources` distinct detectors (a shot from each of its
  // fired detectors but the last).
  std::uint64_t kept_bytes(std::uint64_t sources = UINT64_MAX) const;
  // What the built decoder holds beyond a matching graph of the model, which
  // the per-detector price stands for, and beside its kept searches: the
  // correlated tables, bp_osd's, the window decoder's copy of the model and
  // its windows; 0 for matching and union_find.
  std::uint64_t held_bytes() const;
  // When the kept path searches stopped fitting their share of the job's
  // memory, so that shots searched the others' paths again: what an answer
  // says of it.
  std::optional<std::string> kept_note() const;
};

// A decoding holds at most this much unless the caller gives its own job
// memory: the tables of its circuit or model and of the decoder built from
// them (priced before they are built), and the windows of the "window"
// decoder.
inline constexpr std::uint64_t kWindowMemoryBytes = std::uint64_t{1} << 30;

// What a decoding is priced at, at most, for each detector (the decoder's
// tables of its node and the sampled rows), each measurement (its record in
// the error model and in the sampled frames) and each qubit its operations
// use (the frames and the sensitivities).
inline constexpr std::uint64_t kBytesPerDetector = 256;
inline constexpr std::uint64_t kBytesPerMeasurement = 96;
inline constexpr std::uint64_t kBytesPerQubit = 192;

// A window decoder's options: the rounds each window commits and looks past
// it, and its time budget; what their reading passed over, with what ran
// instead ("window.commit 1.5 is not a whole number: 2 used"). A commit or
// buffer past 2^32 − 1 is held there, which is one window over every round.
struct WindowOptions {
  std::uint32_t commit = 2;
  std::uint32_t buffer = 3;
  std::uint64_t budget_ns = 1000;
  Notes notes;
};

// The decoder named `name` ("matching", "correlated", "union_find", "bp_osd"
// or "window", compared exactly) for `model`; `window` is read by the window
// decoder alone. It is built within `memory_bytes` beside the model and the
// `beside` bytes its caller holds (a circuit's tables, which price a matching
// graph per detector): what a decoder holds beyond such a graph is priced
// before it is built (bp_osd's tables and span, the correlated tables over
// the graph, the window decoder's copy of the model, then its windows in
// what is left); past it, the refusal "{name}: its tables for {n} detectors
// and {m} mechanisms, beside the model, take about {b} bytes to decode, more
// than the {memory_bytes} bytes a decoding holds here". `stop`, when given and
// set, ends bp_osd's build early (its rank is searched row by row): the
// decoder answered then is unfit for use, and the caller, who stopped it,
// drops it.
Result<Dec> decoder_for(std::string_view name, const zuverur_frame::ErrorModel& model, const WindowOptions& window = {},
                        std::uint64_t memory_bytes = kWindowMemoryBytes, const std::atomic<bool>* stop = nullptr,
                        std::uint64_t beside = 0);

// The bytes a circuit's decoding is priced at before its model is built:
// its detectors, measurements and qubits in use at the prices above.
std::uint64_t circuit_bytes(const zuverur_frame::Circuit& circuit);

// The words of a model whose walk passed the memory a decoding holds:
// "the error model of its {detectors} detectors takes, beside {beside}, more
// than the {memory_bytes} bytes a decoding holds here".
std::string model_past_memory(std::uint64_t detectors, std::string_view beside, std::uint64_t memory_bytes);

// The fired detectors a shot of `model` is priced at: their mean count (a
// detector fires when an odd number of the mechanisms touching it occur)
// plus four times its square root, at most every detector; of those not
// marked in `left_out` (per detector, when given), when it is the count a
// decoder decodes. A shot's count spreads about as a Poisson count does,
// so beyond that it is rare, and a chunk of shots is priced again at its
// own largest count before it is decoded.
std::uint64_t priced_fired(const zuverur_frame::ErrorModel& model, std::span<const std::uint8_t> left_out = {});

// The memory that sampled shots are decoded within: the job's `bound`, of
// which the caller holds `elsewhere` beside the circuit and the decoder (a
// sweep's other points).
struct ShotRoom {
  std::uint64_t bound = kWindowMemoryBytes;
  std::uint64_t elsewhere = 0;
};

// Whether shots of `fired` fired detectors, `decoded` of which the decoder
// decodes (`about`: priced counts, not a shot's own), decoded by `decoder`
// on one thread fit `room`, beside the `held` bytes of the circuit's or
// model's tables and the decoder's kept searches: otherwise the refusal
// "{who} fires [about] {fired} of the {detectors} detectors: about {bytes}
// bytes to decode, more than the {bound} bytes a decoding holds here
// [J009]".
Status shot_within(const Dec& decoder, std::string_view who, std::uint64_t fired, std::uint64_t decoded, bool about,
                   std::uint32_t detectors, std::uint64_t held, ShotRoom room);

// The indices of the set bits of an observable mask, ascending.
std::vector<std::uint32_t> obs_list(std::uint64_t mask);

// The refusal of a decoding that `stop` ended.
Error stopped_decoding();

struct DecodeRequest;

// Decodes on a code (`decode_code`), or on a detector circuit or model: a
// surface-code memory experiment, a circuit text or a model text; the
// decoder then decodes either the given detectors of one shot or shots
// sampled from the circuit with the seed. The circuit's or model's tables
// are priced against `memory_bytes` before any is built; a circuit's qubits
// are packed (`zuverur_frame::pack_qubits`) so its tables follow the qubits
// used. `stop`, when given, ends the sampling between two shots. What the
// reading passed over is listed in the result's "notes", and so are kept
// path searches that did not all fit. Every refusal is tagged J009.
Result<nlohmann::ordered_json> run_decode(const DecodeRequest& request, std::uint64_t memory_bytes = kWindowMemoryBytes,
                                          const std::atomic<bool>* stop = nullptr);
// The request read (`read_decode`), then decoded (`run_decode`).
Result<nlohmann::ordered_json> decode(const nlohmann::ordered_json& request,
                                      std::uint64_t memory_bytes = kWindowMemoryBytes,
                                      const std::atomic<bool>* stop = nullptr);

}  // namespace kiv_zuverur::engine::qec
