// The job layer of provider jobs: planning, starting, asking after,
// cancelling and sealing them.
#pragma once

#include <string>
#include <variant>

#include "qpu.hpp"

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

}  // namespace kiv_zuverur_qpu::job
