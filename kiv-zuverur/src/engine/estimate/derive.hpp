// The logical counts of one estimate request: from an OpenQASM program
// (lowered to counted Clifford+T steps, its rotations grouped by angle and
// each distinct angle synthesised once), or from a logical-counts or routine
// document (each rotation priced at eight reference angles). Either way the
// result is one record holding the model's input, the texts the answer
// shows and the digest of what was counted.
#pragma once

#include <atomic>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/estimate/options.hpp"
#include "hash.hpp"
#include "json.hpp"
#include "result.hpp"
#include "zuverur_resource/zuverur_resource.hpp"

namespace kiv_zuverur::engine::estimate {

namespace interchange {
struct Imported;
}

// The requirements of counts whose rotations already have a T cost.
using zuverur_resource::isa_of;

struct Derived {
  std::optional<std::uint64_t> t_depth;  // programs only
  std::optional<std::uint64_t> depth;    // programs only
  std::vector<std::string> notes;
  json::Json counts;     // shown as the answer's "counts"
  json::Json epsilon;    // shown as the answer's "epsilon"
  json::Json rotations;  // the first angle records; null for a document
  zuverur_resource::Isa isa;
  std::string_view origin;  // "circuit", "counts" or "routine"
  hash::Digest digest{};    // of the program text, or the document's canonical text
  std::uint64_t qubits = 0;
  std::uint64_t logical_qubits = 0;  // qubits and ancillas
  std::uint64_t measurements = 0;
  std::uint64_t rotation_count = 0;
  std::uint64_t rotation_depth = 0;
  std::uint64_t t_gates = 0;
  std::uint64_t toffolis = 0;
  std::uint64_t ancillas = 0;
  std::uint64_t rotation_t = 0;  // T gates of all rotations
  double synthesis_share = 0.0;
  double epsilon_each = 0.0;  // 0 without rotations
  bool branches = false;      // the counts bound every run from above
};

// Distinct rotation angles synthesised for one program at most.
inline constexpr std::size_t kMostAngles = 4096;
// Angle records the answer lists.
inline constexpr std::size_t kListedAngles = 64;
// The finest synthesis error a rotation is given.
inline constexpr double kFinestEpsilon = 1e-15;

// The counts of the request's one computation ("qasm", "counts" or
// "routine") under the failure budget `budget`; a refusal is a message
// ending in its code. `stop`, when given and set, ends the synthesis of the
// rotations between two of them (and inside one, between two exponents).
Result<Derived> derive(const json::Json& request, double budget, const std::atomic<bool>* stop = nullptr);
// The same of a computation as read.
Result<Derived> derive(const Computation& computation, double budget, const std::atomic<bool>* stop = nullptr);

// The counts of a read logical-counts or routine document (`kind` "counts"
// or "routine"), its rotations priced within their share of `budget`.
Result<Derived> derive_document(const json::Json& document, std::string_view kind, interchange::Imported counts,
                                double budget, const std::atomic<bool>* stop = nullptr);

}  // namespace kiv_zuverur::engine::estimate
