/*
 * Reads the message out of either kind of job error, and strips a target's secrets from a text one
 * after another.
 */
#include "job.hpp"

namespace kiv_zuverur_qpu::job {

const std::string& JobError::message() const {
  return std::visit([](const auto& e) -> const std::string& { return e.message; }, value);
}

std::string Target::redact(std::string_view message) const {
  std::string text(message);
  for (const Secret& secret : secrets) text = Secret::redact(secret.text, text);
  return text;
}

}  // namespace kiv_zuverur_qpu::job
