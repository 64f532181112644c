/*
 * Runs a resource job through the model, seals the estimate in a signed receipt, and checks such
 * receipts later. Sealing goes from run() to the job and result hashes, joins the two under a
 * Merkle root, then signs the bytes of payload_with(). Checking rebuilds the same records from the
 * stored fields, so both sides share one byte layout: changing the order, width or tag of a record
 * changes its hash, and receipts sealed earlier stop verifying. The JSON is built for output and
 * feeds no hash.
 */
#include "zuverur_resource_receipt.hpp"

#include <bit>
#include <cmath>
#include <cstring>

#include <nlohmann/json.hpp>

#include "domain_tags.hpp"
#include "hash.hpp"
#include "signing/merkle.hpp"
#include "signing/sig.hpp"

namespace kiv_zuverur::zuverur_resource_receipt {

namespace {

using json::Json;
using zuverur_resource::Estimate;
using zuverur_resource::Factory;

// One hash input, built in one growing buffer: integers and double bit
// patterns big-endian, strings behind their u64 length.
class Record {
 public:
  template <std::size_t N>
  explicit Record(const std::array<std::uint8_t, N>& tag) {
    // The domain tag leads the buffer, which keeps the hash inputs of one kind of record apart
    // from those of another with the same fields.
    bytes_.insert(bytes_.end(), tag.begin(), tag.end());
  }

  Record& byte(std::uint8_t v) {
    bytes_.push_back(v);
    return *this;
  }
  Record& u64(std::uint64_t v) {
    // The cast keeps the low eight bits of each shift, so 0x0102 is written as six zero bytes,
    // then 01, 02, whatever the byte order of the machine.
    for (int shift = 56; shift >= 0; shift -= 8) bytes_.push_back(static_cast<std::uint8_t>(v >> shift));
    return *this;
  }
  Record& i64(std::int64_t v) { return u64(static_cast<std::uint64_t>(v)); }
  // Hashing the bit pattern avoids any rounding or formatting, but it is stricter than ==: 0.0 and
  // -0.0 compare equal and still hash differently.
  Record& f64(double v) { return u64(std::bit_cast<std::uint64_t>(v)); }
  Record& text(std::string_view v) {
    // The length fixes where the string ends. Without it "ab" followed by "c" would give the same
    // bytes as "a" followed by "bc".
    u64(v.size());
    bytes_.insert(bytes_.end(), v.begin(), v.end());
    return *this;
  }
  // Writes no length, so it suits fixed-size input such as a hash, or a field that ends the
  // record.
  Record& raw(std::span<const std::uint8_t> v) {
    bytes_.insert(bytes_.end(), v.begin(), v.end());
    return *this;
  }
  // A presence byte comes first, so an absent value (one byte, 0) cannot be confused with a
  // present 0 (byte 1, then eight zero bytes).
  Record& optional_u64(const std::optional<std::uint64_t>& v) {
    if (!v) return byte(0);
    return byte(1).u64(*v);
  }
  std::vector<std::uint8_t>& bytes() { return bytes_; }
  Hash digest() const { return hash::blake3(bytes_); }

 private:
  std::vector<std::uint8_t> bytes_;
};

// JSON has no infinity or NaN, so such a value becomes null here; the matching "_bits" member
// still carries its exact pattern.
Json number_or_null(double v) { return std::isfinite(v) ? Json(v) : Json(nullptr); }

Json isa_json(const zuverur_resource::Isa& isa) {
  return Json{{"min_steps", isa.min_steps},
              {"synthesizes", isa.synthesizes},
              {"t_per_rotation", isa.t_per_rotation},
              {"t_states", isa.t_states},
              {"tiles", isa.tiles}};
}

Json factory_json(const Factory& factory) {
  Json rounds = Json::array();
  for (const auto& round : factory.rounds) {
    rounds.push_back(Json{{"copies", round.copies},
                          {"distance", round.distance},
                          {"duration_ns_bits", bits(round.unit_duration_ns)},
                          {"failure_bits", bits(round.failure)},
                          {"kind", zuverur_resource::unit_name(round.kind)},
                          {"output_error_bits", bits(round.output_error)},
                          {"unit_qubits", round.unit_qubits}});
  }
  return Json{{"duration_ns_bits", bits(factory.duration_ns)},
              {"output_error_bits", bits(factory.output_error)},
              {"outputs", factory.outputs},
              {"qubits", factory.qubits},
              {"rounds", std::move(rounds)}};
}

Json estimate_json(const Estimate& e) {
  Json out = Json::object();
  out["algorithm_qubits"] = e.algorithm_qubits;
  out["budget_bits"] = Json::array({bits(e.logical_budget), bits(e.distillation_budget), bits(e.synthesis_budget)});
  out["code"] = e.code;
  out["distance"] = e.distance;
  out["factories"] = e.factories;
  out["factory"] = e.factory ? factory_json(*e.factory) : Json(nullptr);
  out["factory_qubits"] = e.factory_qubits;
  out["isa"] = isa_json(e.isa);
  out["logical_error_bits"] = bits(e.logical_error);
  out["physical_qubits"] = e.physical_qubits;
  out["qubit"] = e.qubit;
  out["runtime_ns_bits"] = bits(e.runtime_ns);
  out["runtime_s"] = number_or_null(e.runtime_ns / 1e9);
  out["step_ns_bits"] = bits(e.step_ns);
  out["steps"] = e.steps;
  out["t_target_bits"] = bits(e.t_target);
  out["tile_qubits"] = e.tile_qubits;
  return out;
}

}  // namespace

// Appends 33 bytes, four big-endian words and one flag. Both job_hash() and result_hash() use it,
// so a change to the layout moves both hashes.
void isa(const zuverur_resource::Isa& isa, std::vector<std::uint8_t>& out) {
  for (const std::uint64_t v : {isa.tiles, isa.min_steps, isa.t_states, isa.t_per_rotation}) {
    for (int shift = 56; shift >= 0; shift -= 8) out.push_back(static_cast<std::uint8_t>(v >> shift));
  }
  out.push_back(isa.synthesizes ? 1 : 0);
}

Hash ResourceJob::job_hash() const {
  Record r(domain_tags::kResourceJob);
  // Origin is written one above its enum value: program as 1, counts as 2, routine as 3.
  // Reordering the enum would therefore change the hashes of existing jobs.
  r.byte(3).byte(static_cast<std::uint8_t>(origin) + 1).raw(digest);
  r.u64(counts.qubits).u64(counts.measurements).u64(counts.rotations).u64(counts.rotation_depth);
  r.u64(counts.t_gates).u64(counts.toffolis);
  r.u64(ancillas).u64(rotation_t).optional_u64(t_depth).optional_u64(depth);
  r.f64(epsilon_synthesis).f64(epsilon_each).byte(static_cast<std::uint8_t>(bound));
  // The namespace is spelled out because the member `isa` hides the function of that name inside
  // this method.
  zuverur_resource_receipt::isa(isa, r.bytes());
  r.text(qubit.name).byte(qubit.measurement_based() ? 2 : 1);
  r.f64(qubit.gate_ns).f64(qubit.meas_ns).f64(qubit.clifford_error).f64(qubit.t_error);
  r.byte(1).text(model.name).byte(model.measurement_based ? 2 : 1);
  r.f64(model.crossing_prefactor).f64(model.threshold);
  // Signed coefficients pass through a cast to unsigned, which is defined for negatives: -1
  // becomes eight 0xff bytes.
  r.i64(model.tile_quadratic).i64(model.tile_linear).i64(model.tile_constant);
  r.f64(model.cycle_gate_weight).f64(model.cycle_measure_weight);
  r.f64(budget.error).u64(budget.slowdown).u64(budget.max_distance).u64(budget.max_rounds);
  return r.digest();
}

Hash ClockedJob::job_hash() const {
  const Hash own = job.job_hash();
  // Without a reaction time the hash is the inner job's own, with no wrapper. With one, that hash
  // is wrapped under a second tag together with the time, so the same job on two clocks gets two
  // hashes.
  if (!clock.reaction_ns) return own;
  Record r(domain_tags::kClockedResourceJob);
  r.raw(own).byte(2).f64(*clock.reaction_ns);
  return r.digest();
}

Result<zuverur_resource::Clocked, zuverur_resource::EstimateError> ClockedJob::run() const {
  // The limits are inclusive: 3 rounds and distance 51 go through, 4 rounds or distance 52 do not.
  // The check comes before both model calls, so an oversized budget costs no search.
  if (job.budget.max_rounds > kMostRounds || job.budget.max_distance > kMostDistance) {
    return zuverur_resource::EstimateError::Unsupported;
  }
  if (clock.reaction_ns) {
    return zuverur_resource::estimate_isa_clocked(job.isa, job.counts.toffolis, job.qubit, job.model, job.budget,
                                                  clock.reaction_ns);
  }
  // On the steps clock the model gets no reaction time and a Toffoli count of 0. The result is
  // then rebuilt around the estimate alone, with its clocked fields set to none and zero.
  auto run = zuverur_resource::estimate_isa_clocked(job.isa, 0, job.qubit, job.model, job.budget, std::nullopt);
  if (!run) return run;
  return zuverur_resource::Clocked{std::nullopt, std::move(run)->estimate, 0, 0.0};
}

// Two estimates hash alike only if every field written here agrees to the last bit. A field added
// to Estimate is not bound by receipts until it is written here too.
Hash result_hash(const Estimate& e) {
  Record r(domain_tags::kResourceEstimate);
  r.text(e.qubit).text(e.code);
  isa(e.isa, r.bytes());
  r.f64(e.logical_budget).f64(e.distillation_budget).f64(e.synthesis_budget);
  r.u64(e.distance).u64(e.tile_qubits).f64(e.step_ns).u64(e.steps).f64(e.runtime_ns);
  r.f64(e.logical_error).f64(e.t_target);
  if (!e.factory) {
    r.byte(0);
  } else {
    const Factory& f = *e.factory;
    // The number of rounds precedes them, so the reader of the bytes knows where the list ends and
    // the factory totals begin.
    r.byte(1).u64(f.rounds.size());
    for (const auto& round : f.rounds) {
      r.byte(static_cast<std::uint8_t>(round.kind) + 1).u64(round.distance).u64(round.copies).u64(round.unit_qubits);
      r.f64(round.unit_duration_ns).f64(round.failure).f64(round.output_error);
    }
    r.u64(f.qubits).f64(f.duration_ns).f64(f.output_error).u64(f.outputs);
  }
  r.u64(e.factories).u64(e.algorithm_qubits).u64(e.factory_qubits).u64(e.physical_qubits);
  return r.digest();
}

Result<ResourceReceipt, zuverur_resource::EstimateError> ResourceReceipt::seal_clocked(
    const sig::SigningKey& key, std::string signer_id, const ClockedJob& job, std::optional<Hash> parent) {
  // The model runs first, so a refusal returns its error before anything is hashed or signed.
  auto run = job.run();
  if (!run) return run.error();
  ResourceReceipt receipt;
  receipt.estimate = std::move(run)->estimate;
  receipt.signer_id = std::move(signer_id);
  receipt.job_hash = job.job_hash();
  // The qualified name is needed because the member `result_hash` hides the free function within
  // the class.
  receipt.result_hash = zuverur_resource_receipt::result_hash(receipt.estimate);
  // Leaf order is part of the format: job first, result second, as body_verifies() rebuilds it.
  const std::array<Hash, 2> leaves{receipt.job_hash, receipt.result_hash};
  receipt.root_hash = merkle::merkle_root(leaves);
  receipt.joules_micro = 0;
  receipt.signer_pubkey = key.public_key();
  receipt.parent_receipt_hash = parent;
  // Signing has to come last, because payload_with() reads the hashes, energy figure, parent,
  // public key and signer id set above. A field changed after this line would make verify() fail.
  receipt.sig = key.sign(receipt.payload_with());
  return receipt;
}

std::vector<std::uint8_t> ResourceReceipt::payload_with() const {
  Record r(domain_tags::kResourcePayload);
  r.raw(job_hash).raw(result_hash).raw(root_hash).u64(joules_micro);
  if (parent_receipt_hash) {
    r.byte(1).raw(*parent_receipt_hash);
  } else {
    r.byte(0);
  }
  r.raw(signer_pubkey);
  // The signer id has no length prefix. It is the last field and the ones before it have fixed
  // sizes or a presence byte, so its extent is whatever remains.
  r.raw(std::span(reinterpret_cast<const std::uint8_t*>(signer_id.data()), signer_id.size()));
  // bytes() returns a reference, so without the move the buffer would be copied; the record is
  // local and ends here.
  return std::move(r.bytes());
}

// The id covers the signature as well as the payload, so a child that names this id as its parent
// is tied to this exact signed receipt.
Hash ResourceReceipt::receipt_hash() const {
  hash::Blake3Hasher hasher;
  hasher.update(domain_tags::kResourceReceiptId).update(payload_with()).update(sig);
  return hasher.finish();
}

// Covers the estimate and the three hashes only. The signer id, joules_micro and parent are bound
// by the signature, which verify() checks.
bool ResourceReceipt::body_verifies() const {
  if (zuverur_resource_receipt::result_hash(estimate) != result_hash) return false;
  const std::array<Hash, 2> leaves{job_hash, result_hash};
  return merkle::merkle_root(leaves) == root_hash;
}

bool ResourceReceipt::verify() const {
  if (!body_verifies()) return false;
  return sig::verify_strict(signer_pubkey, payload_with(), sig) == sig::kValid;
}

bool ResourceReceipt::computation_matches_clocked(const ClockedJob& job) const {
  // Comparing hashes first is cheap and spares a model run for a job that cannot match.
  if (job.job_hash() != job_hash) return false;
  const auto run = job.run();
  return run && zuverur_resource_receipt::result_hash(run->estimate) == result_hash;
}

std::optional<Json> ResourceReceipt::clock_json() const {
  const double t = estimate.runtime_ns - static_cast<double>(estimate.steps) * estimate.step_ns;
  // Written as a negated comparison so that a NaN difference also gives none. For example, a
  // runtime of 1200 ns with 10 steps of 100 ns leaves 200 ns of ticks, while 1000 ns leaves 0 and
  // no clock.
  if (!(t > 0.0)) return std::nullopt;
  return Json{{"kind", "reaction"}, {"tick_time_ns_bits", bits(t)}, {"tick_time_s", number_or_null(t / 1e9)}};
}

std::string ResourceReceipt::to_json() const {
  Json out = Json::object();
  out["kind"] = "zuverur-resource";
  // Inserted right after "kind" because members keep their insertion order in the text; the tests
  // check that "clock" comes second.
  if (auto clock = clock_json()) out["clock"] = std::move(*clock);
  out["estimate"] = estimate_json(estimate);
  out["job_hash"] = hx(job_hash);
  out["joules_micro"] = joules_micro;
  out["parent_receipt_hash"] = parent_receipt_hash ? Json(hx(*parent_receipt_hash)) : Json(nullptr);
  out["receipt_hash"] = hx(receipt_hash());
  out["result_hash"] = hx(result_hash);
  out["root_hash"] = hx(root_hash);
  out["sig"] = hx(sig);
  out["signer_id"] = signer_id;
  out["signer_pubkey"] = hx(signer_pubkey);
  return json::dump(out);
}

std::string hx(std::span<const std::uint8_t> bytes) { return hash::hex(bytes); }

std::string bits(double value) {
  return hash::hex_word(std::bit_cast<std::uint64_t>(value));
}

// Inverse of bits(). Capitals are refused, so each bit pattern has exactly one accepted spelling.
std::optional<double> unbits(const Json& value) {
  if (!value.is_string()) return std::nullopt;
  const std::string& text = value.get_ref<const std::string&>();
  if (text.size() != 16) return std::nullopt;
  std::uint64_t pattern = 0;
  for (const char c : text) {
    std::uint64_t digit = 0;
    if (c >= '0' && c <= '9') {
      digit = static_cast<std::uint64_t>(c - '0');
    } else if (c >= 'a' && c <= 'f') {
      digit = static_cast<std::uint64_t>(c - 'a' + 10);
    } else {
      return std::nullopt;
    }
    // Each digit shifts in four bits, and the length check above makes that exactly 64.
    // "3ff0000000000000" gives 1.0.
    pattern = (pattern << 4) | digit;
  }
  return std::bit_cast<double>(pattern);
}

}  // namespace kiv_zuverur::zuverur_resource_receipt
