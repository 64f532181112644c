// The distance certificate of a named code: the code checked to be one (its
// two families commute, its symmetries map it to itself), both sectors
// searched exhaustively from one qubit per orbit, and the check of a
// certificate handed back: its witnesses, and the search run again.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <vector>

#include "engine/qec/code.hpp"
#include "result.hpp"
#include "zuverur_ldpc/zuverur_distance.hpp"

namespace kiv_zuverur::engine::qec {

// Certifies the code's distance up to `bound`. Refuses (J009) families that
// do not commute, a symmetry that is no permutation of the qubits or does
// not keep the code, and a search that the caller's `stop` flag ended.
Result<zuverur_distance::DistanceCertificate> certify_code(const Code& code, std::size_t bound,
                                                           const std::atomic<bool>* stop = nullptr);

// One sector's witness in a certificate handed in, as written: whether it
// lists any qubit, the qubits it lists (those that are indices), and the
// distance it states (none when that is no index, `stated` false when it is
// absent or null).
struct SectorWitness {
  bool listed = false;
  std::vector<std::uint64_t> qubits;
  std::optional<std::uint64_t> distance;
  bool stated = false;
};

// A certificate handed in: the document, compared node for node with the
// one computed, and the witnesses of its two sectors.
struct HandedCertificate {
  nlohmann::ordered_json document;
  SectorWitness x;
  SectorWitness z;
};

// The check of a certificate handed in, against the document of the one
// just computed: {"verified", "witnesses", "search_reproduced", "why"}. Any
// value may be handed in; one that does not hold is answered, not refused.
nlohmann::ordered_json check_certificate(const Code& code, const HandedCertificate& handed,
                                         const nlohmann::ordered_json& computed);

// Equality of two JSON values as data: object members in any order, arrays
// in order, and numbers equal only when of one kind (an integer never
// equals a double, whatever their values).
bool same_document(const nlohmann::ordered_json& a, const nlohmann::ordered_json& b);

}  // namespace kiv_zuverur::engine::qec
