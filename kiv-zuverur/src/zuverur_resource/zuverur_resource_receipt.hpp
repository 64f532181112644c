// Resource receipts: one point of a resource estimate sealed so that anyone
// can check it. The job (everything the physical model was given) and the
// result (the model's estimate) are each hashed over a fixed big-endian
// binary record, the two hashes joined in a two-leaf Merkle root, and a
// payload of the three hashes, the signer and an optional parent receipt
// signed with the person's Ed25519 key. Checking a receipt alone needs only
// the hashes and the signature; checking its figures runs the model again.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "json.hpp"
#include "result.hpp"
#include "zuverur_resource.hpp"

namespace kiv_zuverur::sig {
class SigningKey;
}

namespace kiv_zuverur::zuverur_resource_receipt {

using Hash = std::array<std::uint8_t, 32>;
using Signature = std::array<std::uint8_t, 64>;

// The largest search a job may ask the model for: the rounds of
// distillation and the code distance every evaluation gives. A job from
// outside asking for more is refused before the model searches.
inline constexpr std::uint64_t kMostRounds = 3;
inline constexpr std::uint32_t kMostDistance = 51;

// The input the counts came from.
enum class Origin : std::uint8_t { program, counts, routine };
// Whether the counts are exact or bound every run from above.
enum class Bound : std::uint8_t { exact, upper };

// Everything the physical model was given for one frontier point.
struct ResourceJob {
  Origin origin = Origin::program;
  Hash digest{};  // of the input the counts were taken from
  zuverur_resource::LogicalCounts counts;
  std::uint64_t ancillas = 0;
  std::uint64_t rotation_t = 0;
  std::optional<std::uint64_t> t_depth;
  std::optional<std::uint64_t> depth;
  double epsilon_synthesis = 0.0;
  double epsilon_each = 0.0;
  Bound bound = Bound::exact;
  zuverur_resource::Isa isa;
  zuverur_resource::QubitParams qubit;  // named by its label
  zuverur_resource::QecModel model;
  zuverur_resource::Budget budget;

  Hash job_hash() const;
  bool operator==(const ResourceJob&) const = default;
};

// A job with the clock its point ran on.
struct ClockedJob {
  zuverur_resource::Clock clock;
  ResourceJob job;

  // The job's own hash on the steps clock; on a reaction clock the hash of
  // the job hash and the reaction time.
  Hash job_hash() const;
  // The model run again, as the evaluation ran it for the point; a job
  // asking for a larger search than an evaluation gives is refused
  // (`Unsupported`).
  Result<zuverur_resource::Clocked, zuverur_resource::EstimateError> run() const;
  bool operator==(const ClockedJob&) const = default;
};

// Appends an Isa to a hash input: tiles, min_steps, t_states,
// t_per_rotation, then synthesizes as one byte.
void isa(const zuverur_resource::Isa& isa, std::vector<std::uint8_t>& out);

// The hash of an estimate's binary record, binding every double bit for bit.
Hash result_hash(const zuverur_resource::Estimate& estimate);

struct ResourceReceipt {
  zuverur_resource::Estimate estimate;  // the clocked fields are not kept
  std::string signer_id;                // did:key of the signer's public key
  Hash job_hash{};
  Hash result_hash{};
  Hash root_hash{};
  std::uint64_t joules_micro = 0;
  std::array<std::uint8_t, 32> signer_pubkey{};
  Signature sig{};
  std::optional<Hash> parent_receipt_hash;

  // Runs the job and seals its estimate; the model's refusal makes no
  // receipt.
  static Result<ResourceReceipt, zuverur_resource::EstimateError> seal_clocked(
      const sig::SigningKey& key, std::string signer_id, const ClockedJob& job, std::optional<Hash> parent);

  // The signed bytes.
  std::vector<std::uint8_t> payload_with() const;
  // The receipt's id, over the payload and the signature.
  Hash receipt_hash() const;
  // The result hash is the estimate's and the root joins the two hashes.
  bool body_verifies() const;
  // The body, then the signature by strict verification.
  bool verify() const;
  // The job hashes to this receipt's job hash and, run again, gives its
  // result hash; the model is run only when the job hash matches.
  bool computation_matches_clocked(const ClockedJob& job) const;

  // The receipt object as compact JSON text, every double of the estimate
  // also given bit for bit in a "_bits" member.
  std::string to_json() const;
  // {"kind": "reaction", "tick_time_ns_bits", "tick_time_s"} when the
  // estimate spent time outside its logical steps, else none.
  std::optional<json::Json> clock_json() const;

  bool operator==(const ResourceReceipt&) const = default;
};

// Lower-case hexadecimal, two digits per byte, high digit first.
std::string hx(std::span<const std::uint8_t> bytes);
// A double's bit pattern as 16 lower-case hexadecimal digits.
std::string bits(double value);
// The double of a "_bits" string: exactly 16 digits 0-9 or a-f; anything
// else gives none.
std::optional<double> unbits(const json::Json& value);

}  // namespace kiv_zuverur::zuverur_resource_receipt
