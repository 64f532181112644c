// Where the pauli method's sums of Pauli terms are propagated: the request's
// "fabric" member picks the place, and the method's body is handed the
// propagation operation of that place.
#pragma once

#include <nlohmann/json.hpp>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <vector>

#include "engine/fabric/fabric.hpp"
#include "result.hpp"
#include "zuverur_spd/zuverur_spd.hpp"
#include "zuverur_spd/propagate.hpp"

namespace kiv_zuverur::engine::fabric {

// One propagation's answer: the estimate with its bound and peak terms, and
// the threshold the run ended at (above the one asked when the term cap
// forced it up).
struct Propagated {
  zuverur_spd::SpdResult result;
  double threshold_reached = 0.0;
};

// Propagates a sum of terms through a rotation circuit under a truncation,
// holding at most `term_cap` terms; or the reason it could not.
using Propagation = std::function<Result<Propagated>(
    const zuverur_spd::RotCircuit& circuit, std::span<const zuverur_spd::ObservableTerm> terms,
    const zuverur_spd::Truncation& truncation, std::uint64_t term_cap)>;

// The method's body: its result entries, computed with the propagation it is
// handed, or the message that stopped it.
using PauliBody = std::function<Result<nlohmann::ordered_json>(const Propagation& propagate)>;

// The body's entries and, unless the request left the place to auto, the
// report of where the sums ran.
struct PauliRun {
  nlohmann::ordered_json entries;
  std::optional<nlohmann::ordered_json> report;
};

// Runs the body where the request's "fabric" places it: on the CPU, each
// propagation on `threads` threads (the caller among them), or on the pauli
// members in turn until one succeeds. A refusal of the place, and the
// failures of every member tried, carry J003 or J013; the body's own
// message on the CPU comes back unchanged.
Result<PauliRun> pauli(const nlohmann::ordered_json& request, std::size_t threads, const PauliBody& body);
// The same where `ask`, the request's "fabric" as read, places it.
Result<PauliRun> pauli(const Ask& ask, std::size_t threads, const PauliBody& body);

namespace imp {

struct Site;
struct SpdMember;

// The members a pauli run is tried on, in order: every pauli member for
// accelerator, the one a name picks by id or by a key no other member
// shares; any other ask, no member, and a name found nowhere are refused
// J013. The pauli registry is touched only for accelerator and names.
Result<std::vector<const SpdMember*>> spd_members(const Site& site, const Ask& ask);

// A pauli member as its reports describe it: id, key, class and its
// certificate's implementation, parity, hash, corpus, generator and cases.
nlohmann::ordered_json spd_json(const SpdMember& member);

// `pauli` with the members of `site`: a member that fails hands the sum to
// the next, and the report records it under "fell_back_from"; when every
// member fails the sum does not fall back to the CPU.
Result<PauliRun> pauli(const Site& site, const nlohmann::ordered_json& request, std::size_t threads,
                       const PauliBody& body);
Result<PauliRun> pauli(const Site& site, const Ask& ask, std::size_t threads, const PauliBody& body);

// The processor's propagation: checks the circuit and terms, then runs with
// the narrowest keys that hold the register, on `threads` threads whose
// workers are all joined before it returns, whatever the outcome.
Result<Propagated> cpu_propagate(const zuverur_spd::RotCircuit& circuit,
                                 std::span<const zuverur_spd::ObservableTerm> terms,
                                 const zuverur_spd::Truncation& truncation, std::uint64_t term_cap,
                                 std::size_t threads);

}  // namespace imp

}  // namespace kiv_zuverur::engine::fabric
