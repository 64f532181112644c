/*
 * Builds the JSON records that describe which member ran a state and on what evidence. `ran_json`
 * writes the member's own certificate and, for a run with wide gates, nests a second block for the
 * wide kernel; both go through `certified_by`, so their evidence fields match. `split_json` wraps
 * records already made for the partitions. Keys are kept in the order they are assigned, so moving
 * a line changes the output.
 */
#include "engine/fabric/report.hpp"

#include <string>
#include <string_view>
#include <utility>
#include <variant>

#include "engine/fabric/fabric.hpp"
#include "hash.hpp"

namespace kiv_zuverur::engine::fabric::imp {

namespace {

constexpr std::string_view kWideKernel = "kiv.zuverur.sv/run-wide";
constexpr std::string_view kPlacedUpTo = "placed only for gates on up to 3 qubits at once";

// Everything a certificate states beyond its kernel, as the wide block and
// the member record share it.
void certified_by(nlohmann::ordered_json& record, const zuverur_fabric::Certificate& certificate) {
  record["parity"] = tier(certificate.parity);
  record["certificate"] = hash::hex(certificate.hash());
  record["corpus"] = hash::hex(certificate.corpus);
  record["generator"] = certificate.generator;
  record["cases"] = certificate.cases;
}

// `run_wide` holds either a certificate or a string saying why there is none. A certificate is
// reported in full even when it is not exact enough to be used, with the reason added after it.
nlohmann::ordered_json wide_block(const Accelerator& member) {
  nlohmann::ordered_json block = nlohmann::ordered_json::object();
  if (const auto* certificate = std::get_if<zuverur_fabric::Certificate>(&member.run_wide)) {
    block["kernel"] = certificate->kernel;
    certified_by(block, *certificate);
    if (!Accelerator::wide_exact(member)) block["why"] = "not bit-exact here: " + std::string(kPlacedUpTo);
    return block;
  }
  block["kernel"] = kWideKernel;
  block["parity"] = tier(zuverur_fabric::Uncertified{});
  // Joins the member's reason to the limit, as in "no run-wide kernel on gpu-a: placed only for
  // gates on up to 3 qubits at once".
  block["why"] = std::get<std::string>(member.run_wide) + ": " + std::string(kPlacedUpTo);
  return block;
}

}  // namespace

nlohmann::ordered_json ran_json(const Accelerator& member, bool wide) {
  nlohmann::ordered_json record = nlohmann::ordered_json::object();
  record["member"] = member.id;
  record["key"] = member.key;
  record["class"] = class_word(member.member_class);
  record["implementation"] = member.certificate.implementation;
  certified_by(record, member.certificate);
  // Added last and only on request, so a narrow run's record has no "wide" key at all.
  if (wide) record["wide"] = wide_block(member);
  return record;
}

nlohmann::ordered_json split_json(nlohmann::ordered_json partitions, std::uint32_t partition_qubits,
                                  std::uint32_t local_qubits, std::uint64_t segments, std::uint64_t exchanges) {
  nlohmann::ordered_json record = nlohmann::ordered_json::object();
  record["partitions"] = std::move(partitions);
  record["partition_qubits"] = partition_qubits;
  record["local_qubits"] = local_qubits;
  record["segments"] = segments;
  record["exchanges"] = exchanges;
  // States the parity of the split as a whole; each partition's record carries its own.
  record["parity"] = tier(zuverur_fabric::BitExact{});
  return record;
}

}  // namespace kiv_zuverur::engine::fabric::imp
