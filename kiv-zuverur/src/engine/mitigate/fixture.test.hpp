// Mitigation runs built by hand for the tests: a program of ops, a noise
// record, observables, and the run's record.
#pragma once

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <string>
#include <vector>

#include "engine/catalog/catalog.hpp"
#include "engine/mitigate/mitigate.hpp"
#include "qasm/program.hpp"

namespace kiv_zuverur::engine::mitigate::testing {

inline qasm::Program program_of(std::uint32_t n, std::vector<qasm::Op> ops) {
  qasm::Program program;
  program.qubit_count = n;
  program.bit_count = n;
  program.ops = std::move(ops);
  for (std::uint32_t q = 0; q < n; ++q) program.pairs.emplace_back(q, q);
  return program;
}

inline catalog::BuiltinNoise noise_of(double p1, double p2, double gamma, double pz, double pr = 0) {
  return catalog::BuiltinNoise{p1, p2, gamma, pz, pr};
}

inline catalog::Observable z_on(std::uint32_t q, double coefficient = 1.0) {
  return catalog::Observable{"Z" + std::to_string(q), coefficient, {{q, 'Z'}}};
}

// The run's record, or a failing test and the message under "error".
inline nlohmann::ordered_json record_of(const qasm::Program& program, const catalog::BuiltinNoise& noise,
                                        const std::vector<catalog::Observable>& observables, const char* mitigate,
                                        const nlohmann::ordered_json* counts = nullptr) {
  const auto options = Options::read(nlohmann::ordered_json::parse(mitigate), 1);
  if (!options.ok()) return nlohmann::ordered_json{{"error", options.error().message}};
  auto ran = run(program, noise, observables, *options, counts);
  if (!ran.ok()) return nlohmann::ordered_json{{"error", ran.error().message}};
  return *ran;
}

}  // namespace kiv_zuverur::engine::mitigate::testing
