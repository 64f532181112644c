// What a debugger step answers about the point it stands at: where it is,
// the decisions on the way, the classical bits, and the quantum state seen
// through a digest, its largest amplitudes or outcomes, Bloch vectors, an
// optional reduced state and the entanglement across a cut.
#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "hash.hpp"
#include "result.hpp"

namespace kiv_zuverur::engine::debug {

struct State;

// The probe a step request asks for.
struct Probe {
  std::optional<std::vector<std::uint32_t>> qubits;  // their joint reduced state, when named
  std::optional<std::vector<std::uint32_t>> cut;     // one side of the bipartition; none picks one
  std::uint32_t top = 64;                            // the most amplitudes or outcomes listed
  bool length = false;                               // add where the path ends
  bool outline = false;                              // add every gate, measurement and reset step
  // What the reading ran as something else than asked, said in the step
  // answer's "notes" ("probe.top 0 is below 1: 1 used").
  std::vector<std::string> notes;

  // The member `name` of a probe object as qubit numbers: absent or null is
  // none; a list of whole numbers within 32 bits is kept as it is (an empty
  // list too); anything else is refused as "probe.{name}: a list of qubit
  // numbers".
  static Result<std::optional<std::vector<std::uint32_t>>> read(const nlohmann::ordered_json& probe,
                                                                std::string_view name);
};

// The most qubits a probe's reduced state takes.
inline constexpr std::size_t kMostProbedQubits = 6;

// The state's fingerprint: the fixed-point state's own hash on the exact
// method; otherwise BLAKE3 over the state vector's or density matrix's tag,
// the qubit count as 4 bytes little-endian and `State::bytes`.
hash::Digest digest(const State& state);

}  // namespace kiv_zuverur::engine::debug
