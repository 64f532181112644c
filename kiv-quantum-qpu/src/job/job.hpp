// The job layer of provider jobs: planning, starting, asking after,
// cancelling and sealing them.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "base/qpu.hpp"
#include "hash.hpp"
#include "registry/registry.hpp"

namespace kiv_zuverur_qpu::job {

// The error of every job operation; it displays its message alone.
struct JobError {
  // A run not known to be free that the person has not confirmed; `plan`
  // is the plan's JSON object, so that the caller can show it and ask.
  struct NeedsConfirmation {
    std::string message;
    Json plan;
    bool operator==(const NeedsConfirmation&) const = default;
  };
  // Every other failure, its text already free of credentials.
  struct Failed {
    std::string message;
    bool operator==(const Failed&) const = default;
  };
  std::variant<NeedsConfirmation, Failed> value;

  const std::string& message() const;
  bool operator==(const JobError&) const = default;
};

// The memory bound the route planner is given for the built-in routes it
// weighs against a provider: 8 GiB.
inline constexpr std::uint64_t kTargetMemoryBytes = 8589934592;

// An opened provider: what every job operation takes. Dropping it drops the
// back-end (and so ends a provider program it runs).
struct Target {
  std::string name;
  registry::Kind kind;
  // The back-end; `opened` shows it through the secrets.
  std::unique_ptr<Provider> provider;
  // Every credential text the target holds, the whole credential first,
  // then its parts: each is removed, in this order, from every message a
  // job operation shows or records.
  std::vector<Secret> secrets;
  // One line of compact JSON saying how the entry was opened; it never
  // holds a credential.
  std::string description;
  std::uint64_t memory_bytes = kTargetMemoryBytes;

  // The target of a back-end opened with `secrets`: its provider is the
  // back-end seen through them, so that every text it answers (description,
  // estimate, status, result, error) comes without them.
  static Target opened(std::string name, registry::Kind kind, std::unique_ptr<Provider> backend,
                       std::vector<Secret> secrets, std::string description);

  // `message` with each of the secrets removed in turn.
  std::string redact(std::string_view message) const;
  // A failure as the job layer's error, its text without the secrets.
  JobError fail(const QpuError& error) const;
  JobError fail(std::string_view message) const;
};

// 32 bytes as 64 lower-case hexadecimal digits.
using kiv_zuverur::hash::hex;

// What the provider's `estimate` gave: an estimate, none, or the failure's
// text with the target's secrets removed.
struct Estimated {
  struct None {
    bool operator==(const None&) const = default;
  };
  struct Failed {
    std::string text;
    bool operator==(const Failed&) const = default;
  };
  std::variant<Estimate, None, Failed> value;

  // The provider's answer as it is kept with a plan: a failure becomes its
  // text without any of the target's credentials.
  static Estimated of(const Target& target, const QpuResult<std::optional<Estimate>>& answer);
  bool operator==(const Estimated&) const = default;
};

// The price decision of a plan.
struct Price {
  bool free = false;
  std::string cost;          // "free", or "not free: " and the reason
  std::string confirmation;  // whether it runs without the person's confirmation
  bool operator==(const Price&) const = default;
};

// Whether a run is free, from the estimate when it settles it and from the
// billing otherwise. A failure's text never reaches these sentences.
Price priced(const Estimated& estimated, const Billing& billing);

// The plan's provider block: the target, its device and a digest of the
// description the job is planned against.
Json provider_json(const Target& target, const Device& device, const Details& details);

// How the provider bills, ending with its free-tier statement when it has one.
Json billing_json(const Details& details);

// The estimate as the plan and the ledger record keep it; amounts stay the
// provider's text.
Json estimate_json(const Estimated& estimated);

}  // namespace kiv_zuverur_qpu::job
