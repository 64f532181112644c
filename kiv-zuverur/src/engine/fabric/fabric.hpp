// Where a job's simulation runs: the request's "fabric" member read into the
// placement it asks for.
#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "numeric/gates.hpp"
#include "result.hpp"
#include "zuverur_fabric/mod.hpp"
#include "zuverur_sv/zuverur_sv.hpp"

namespace kiv_zuverur::engine::catalog {
struct Options;
struct Plan;
struct Request;
}  // namespace kiv_zuverur::engine::catalog

namespace kiv_zuverur::engine::fabric {

// The placement a request asks for: auto, this computer's processor, every
// certified accelerator member, one named member, or one member per
// partition of the state (a power of two from 2 to 64, in partition order).
struct Ask {
  enum class Form : std::uint8_t { Auto = 0, Cpu = 1, Accelerator = 2, Member = 3, List = 4 };
  Form form = Form::Auto;
  std::vector<std::string> names;  // one for Member, one per partition for List

  bool operator==(const Ask&) const = default;
  // As run reports write what was asked: "auto", "cpu", "accelerator", the
  // member's name, or the list of names.
  nlohmann::ordered_json json() const;
};

// Reads "fabric" and nothing else: absent, null, "auto" or a request that is
// not an object ask for auto. A member that does not read is refused J003, a
// list of the wrong length J013.
Result<Ask> asked(const nlohmann::ordered_json& request);

// {"unmetered": ...}: the energy note every fabric run report carries.
nlohmann::ordered_json unmetered();

// The fusion width of a request's options: "fusion" when a non-negative
// whole number (0 counts as 1, above 5 as 5); otherwise 3.
std::uint64_t fusion(const catalog::Options& options);

// The widest fused gate of a state-vector run: the larger of the fusion
// width and the most qubits one op acts on (1 without ops).
std::uint64_t widest_of(const catalog::Request& form);

// A state-vector run's final state and, unless it stayed on the CPU under
// auto, the report of where and how it ran.
struct Run {
  zuverur_sv::StateVector state;
  std::optional<nlohmann::ordered_json> report;
};

// Runs dense gates from |0…0⟩ where the request's "fabric" places them.
Result<Run> statevector(const nlohmann::ordered_json& request, std::uint32_t qubits,
                        const std::vector<gates::Gate>& gates, std::uint64_t fusion, std::uint64_t widest);
// The same where `ask`, the request's "fabric" as read, places them.
Result<Run> statevector(const Ask& ask, std::uint32_t qubits, const std::vector<gates::Gate>& gates,
                        std::uint64_t fusion, std::uint64_t widest);

// Whether a planned job may go to the fabric as its request asks; on
// acceptance the placement sentence, when there is one, is added to the
// plan's "why". Refusals carry J003 or J013.
Status admit(const nlohmann::ordered_json& request, const catalog::Request& form, catalog::Plan& plan);
// The same for the placement the request asks, read.
Status admit(const Ask& ask, const catalog::Request& form, catalog::Plan& plan);

namespace imp {

struct Site;

// `admit` against the members and host of `site`.
Status admit(const Site& site, const nlohmann::ordered_json& request, const catalog::Request& form,
             catalog::Plan& plan);
Status admit(const Site& site, const Ask& ask, const catalog::Request& form, catalog::Plan& plan);

// The CPU's state-vector run at the fusion width: "TooLarge" beyond 32
// qubits, "BadGate(i)" for a gate that does not fit.
Result<zuverur_sv::StateVector> cpu_run(std::uint32_t qubits, const std::vector<gates::Gate>& gates,
                                        std::uint64_t fusion);

// The parity record of a certificate's tier: "tier" and, for a tier that
// has them, its numbers. A double that is not finite is written null.
nlohmann::ordered_json tier(const zuverur_fabric::Parity& parity);

// The record of a run of `kernel` on this computer's processor: its
// reference certificate, which holds by definition.
nlohmann::ordered_json cpu_json(std::string_view kernel = "kiv.zuverur.sv/run");

// Adds "kernel", "asked", "energy" and, when given, "why" to a run's record.
void complete(nlohmann::ordered_json& report, std::string_view kernel, const Ask& ask,
              const std::optional<std::string>& why);

}  // namespace imp

}  // namespace kiv_zuverur::engine::fabric
