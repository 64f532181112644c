// Job request forms built by hand for the catalog's tests: a program of n
// qubits with the given ops, every qubit measured into its own bit, and the
// budget plans are made under; and a method to register from outside that
// declares what a test gives it and does nothing else.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "engine/catalog/catalog.hpp"
#include "engine/catalog/registry.hpp"

namespace kiv_zuverur::engine::catalog::testing {

// The memory budget most plans are made under.
inline constexpr std::uint64_t k16GiB = std::uint64_t{16} << 30;

inline Request form_of(std::uint32_t n, std::vector<qasm::Op> ops, std::uint64_t shots = 0,
                       std::string method = "auto") {
  Request form;
  form.program.qubit_count = n;
  form.program.bit_count = n;
  form.program.ops = std::move(ops);
  for (std::uint32_t q = 0; q < n; ++q) form.program.pairs.emplace_back(q, q);
  form.shots = shots;
  form.method = std::move(method);
  return form;
}

// A method declaring its name and accuracy classes, which plans and runs
// nothing: what a registry holds from outside, for the tests of what a
// request may name or hold beside it.
class Declaring final : public registry::Method {
 public:
  explicit Declaring(std::vector<std::string> classes, std::string name = "declaring")
      : name_(std::move(name)), classes_(std::move(classes)) {}
  std::string name() const override { return name_; }
  std::string version() const override { return "1"; }
  std::vector<std::string> classes() const override { return classes_; }
  Json descriptor() const override { return Json::object(); }
  Json describe(std::uint64_t) const override { return Json::object(); }
  bool models_noise() const override { return false; }
  bool reads_program() const override { return false; }
  std::optional<std::uint32_t> auto_rank(registry::AutoCase) const override { return std::nullopt; }
  Result<std::string> takes(const registry::Channel&) const override { return Error{"none"}; }
  Result<Plan> plan(const registry::Job&) const override { return Error{"none"}; }
  Result<registry::BoundedPlan> plan_bounded(const registry::Job&) const override { return Error{"none"}; }
  Status run(const registry::Job&, const Plan&, Json&) const override { return Error{"none"}; }

 private:
  std::string name_;
  std::vector<std::string> classes_;
};

}  // namespace kiv_zuverur::engine::catalog::testing
