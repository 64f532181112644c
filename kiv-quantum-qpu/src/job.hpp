// The job layer of provider jobs: planning, starting, asking after,
// cancelling and sealing them.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "qpu.hpp"
#include "registry.hpp"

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
  std::unique_ptr<Provider> provider;
  // Every credential text the target holds, the whole credential first,
  // then its parts: each is removed, in this order, from every message a
  // job operation shows or records.
  std::vector<Secret> secrets;
  // One line of compact JSON saying how the entry was opened; it never
  // holds a credential.
  std::string description;
  std::uint64_t memory_bytes = kTargetMemoryBytes;

  // `message` with each of the secrets removed in turn.
  std::string redact(std::string_view message) const;
};

}  // namespace kiv_zuverur_qpu::job
