#include "engine/estimate/verify.hpp"

#include <limits>

#include <nlohmann/json.hpp>

#include "signing/sig.hpp"

namespace kiv_zuverur::engine::estimate::verify {

namespace {

using json::Json;
using zuverur_resource::Estimate;
using zuverur_resource::Factory;
using zuverur_resource::FactoryRound;
using zuverur_resource_receipt::ResourceReceipt;
using zuverur_resource_receipt::unbits;

// A member the reader holds as a non-negative whole number: written without
// fraction or exponent.
std::optional<std::uint64_t> count_at(const Json& object, std::string_view key) {
  const Json* value = json::member(object, key);
  if (value == nullptr || !value->is_number_unsigned()) return std::nullopt;
  return value->get<std::uint64_t>();
}

std::optional<std::uint32_t> narrow_count_at(const Json& object, std::string_view key) {
  const auto value = count_at(object, key);
  if (!value || *value > std::numeric_limits<std::uint32_t>::max()) return std::nullopt;
  return static_cast<std::uint32_t>(*value);
}

std::optional<double> bits_at(const Json& object, std::string_view key) {
  const Json* value = json::member(object, key);
  return value == nullptr ? std::nullopt : unbits(*value);
}

template <std::size_t N>
std::optional<std::array<std::uint8_t, N>> hex_at(const Json& object, std::string_view key) {
  const auto text = json::string_member(object, key);
  if (!text) return std::nullopt;
  return sig::unhex<N>(*text);
}

std::optional<FactoryRound> round_of(const Json& value) {
  if (!value.is_object()) return std::nullopt;
  FactoryRound round;
  const auto kind = json::string_member(value, "kind");
  if (!kind) return std::nullopt;
  if (*kind == "space-efficient") {
    round.kind = zuverur_resource::UnitKind::space_efficient;
  } else if (*kind == "reed-muller") {
    round.kind = zuverur_resource::UnitKind::reed_muller;
  } else {
    return std::nullopt;
  }
  const auto distance = narrow_count_at(value, "distance");
  const auto copies = count_at(value, "copies");
  const auto unit_qubits = count_at(value, "unit_qubits");
  const auto duration = bits_at(value, "duration_ns_bits");
  const auto failure = bits_at(value, "failure_bits");
  const auto output_error = bits_at(value, "output_error_bits");
  if (!distance || !copies || !unit_qubits || !duration || !failure || !output_error) return std::nullopt;
  round.distance = *distance;
  round.copies = *copies;
  round.unit_qubits = *unit_qubits;
  round.unit_duration_ns = *duration;
  round.failure = *failure;
  round.output_error = *output_error;
  return round;
}

// The factory member: none when it does not read, an empty inner optional
// for a receipt without a factory.
std::optional<std::optional<Factory>> factory_of(const Json& estimate) {
  const Json* value = json::member(estimate, "factory");
  if (value == nullptr) return std::nullopt;
  if (value->is_null()) return std::optional<Factory>{};
  if (!value->is_object()) return std::nullopt;
  const Json* rounds = json::member(*value, "rounds");
  if (rounds == nullptr || !rounds->is_array()) return std::nullopt;
  Factory factory;
  for (const Json& item : *rounds) {
    auto round = round_of(item);
    if (!round) return std::nullopt;
    factory.rounds.push_back(*round);
  }
  const auto qubits = count_at(*value, "qubits");
  const auto duration = bits_at(*value, "duration_ns_bits");
  const auto output_error = bits_at(*value, "output_error_bits");
  const auto outputs = count_at(*value, "outputs");
  if (!qubits || !duration || !output_error || !outputs) return std::nullopt;
  factory.qubits = *qubits;
  factory.duration_ns = *duration;
  factory.output_error = *output_error;
  factory.outputs = *outputs;
  return std::optional<Factory>{std::move(factory)};
}

std::optional<Estimate> estimate_of(const Json& value) {
  if (!value.is_object()) return std::nullopt;
  const Json* isa = json::member(value, "isa");
  const Json* budget = json::member(value, "budget_bits");
  if (isa == nullptr || budget == nullptr || !budget->is_array()) return std::nullopt;
  auto factory = factory_of(value);
  if (!factory) return std::nullopt;
  Estimate e;
  e.factory = std::move(*factory);
  const auto qubit = json::string_member(value, "qubit");
  const auto code = json::string_member(value, "code");
  if (!qubit || !code) return std::nullopt;
  e.qubit = *qubit;
  e.code = *code;

  const auto tiles = count_at(*isa, "tiles");
  const auto min_steps = count_at(*isa, "min_steps");
  const auto t_states = count_at(*isa, "t_states");
  const auto t_per_rotation = count_at(*isa, "t_per_rotation");
  const Json* synthesizes = json::member(*isa, "synthesizes");
  if (!tiles || !min_steps || !t_states || !t_per_rotation || synthesizes == nullptr || !synthesizes->is_boolean()) {
    return std::nullopt;
  }
  e.isa = zuverur_resource::Isa{*tiles, *min_steps, *t_states, *t_per_rotation, synthesizes->get<bool>()};

  if (budget->size() < 3) return std::nullopt;
  const auto logical = unbits((*budget)[0]);
  const auto distillation = unbits((*budget)[1]);
  const auto synthesis = unbits((*budget)[2]);
  if (!logical || !distillation || !synthesis) return std::nullopt;
  e.logical_budget = *logical;
  e.distillation_budget = *distillation;
  e.synthesis_budget = *synthesis;

  const auto distance = narrow_count_at(value, "distance");
  const auto tile_qubits = count_at(value, "tile_qubits");
  const auto steps = count_at(value, "steps");
  const auto factories = count_at(value, "factories");
  const auto algorithm_qubits = count_at(value, "algorithm_qubits");
  const auto factory_qubits = count_at(value, "factory_qubits");
  const auto physical_qubits = count_at(value, "physical_qubits");
  const auto step_ns = bits_at(value, "step_ns_bits");
  const auto runtime_ns = bits_at(value, "runtime_ns_bits");
  const auto logical_error = bits_at(value, "logical_error_bits");
  const auto t_target = bits_at(value, "t_target_bits");
  if (!distance || !tile_qubits || !steps || !factories || !algorithm_qubits || !factory_qubits ||
      !physical_qubits || !step_ns || !runtime_ns || !logical_error || !t_target) {
    return std::nullopt;
  }
  e.distance = *distance;
  e.tile_qubits = *tile_qubits;
  e.steps = *steps;
  e.factories = *factories;
  e.algorithm_qubits = *algorithm_qubits;
  e.factory_qubits = *factory_qubits;
  e.physical_qubits = *physical_qubits;
  e.step_ns = *step_ns;
  e.runtime_ns = *runtime_ns;
  e.logical_error = *logical_error;
  e.t_target = *t_target;
  return e;
}

// The "clock" member is the one the estimate implies, with no other member.
bool clock_agrees(const Json& value, const ResourceReceipt& receipt) {
  const Json* clock = json::member(value, "clock");
  const std::optional<Json> expected = receipt.clock_json();
  if (clock == nullptr) return !expected;
  if (!expected || !clock->is_object() || clock->size() != 3) return false;
  const Json* kind = json::member(*clock, "kind");
  const Json* tick_bits = json::member(*clock, "tick_time_ns_bits");
  const Json* tick_s = json::member(*clock, "tick_time_s");
  return kind != nullptr && *kind == (*expected)["kind"] && tick_bits != nullptr &&
         *tick_bits == (*expected)["tick_time_ns_bits"] && tick_s != nullptr && tick_s->is_number();
}

}  // namespace

std::optional<ResourceReceipt> read_receipt(const Json& value) {
  if (!value.is_object()) return std::nullopt;
  const auto kind = json::string_member(value, "kind");
  if (!kind || *kind != "zuverur-resource") return std::nullopt;
  const Json* estimate = json::member(value, "estimate");
  if (estimate == nullptr) return std::nullopt;
  auto read = estimate_of(*estimate);
  if (!read) return std::nullopt;

  ResourceReceipt receipt;
  receipt.estimate = std::move(*read);
  if (const Json* parent = json::member(value, "parent_receipt_hash"); parent != nullptr && parent->is_string()) {
    const auto bytes = sig::unhex<32>(parent->get_ref<const std::string&>());
    if (!bytes) return std::nullopt;
    receipt.parent_receipt_hash = *bytes;
  }
  const auto job_hash = hex_at<32>(value, "job_hash");
  const auto result_hash = hex_at<32>(value, "result_hash");
  const auto root_hash = hex_at<32>(value, "root_hash");
  const auto signer_pubkey = hex_at<32>(value, "signer_pubkey");
  const auto joules_micro = count_at(value, "joules_micro");
  const auto signer_id = json::string_member(value, "signer_id");
  const auto signature = hex_at<64>(value, "sig");
  if (!job_hash || !result_hash || !root_hash || !signer_pubkey || !joules_micro || !signer_id || !signature) {
    return std::nullopt;
  }
  receipt.job_hash = *job_hash;
  receipt.result_hash = *result_hash;
  receipt.root_hash = *root_hash;
  receipt.signer_pubkey = *signer_pubkey;
  receipt.joules_micro = *joules_micro;
  receipt.signer_id = *signer_id;
  receipt.sig = *signature;
  if (!clock_agrees(value, receipt)) return std::nullopt;
  return receipt;
}

}  // namespace kiv_zuverur::engine::estimate::verify
