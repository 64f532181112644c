// The built-in components: twelve simulation methods and the pulse method,
// eight compile passes, five noise channels and three front ends. Each
// answers the registry's questions from fixed tables and hands its real work
// to the subsystem that does it.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "engine/formats/mod.hpp"
#include "engine/catalog/registry.hpp"

namespace kiv_zuverur::engine::registry::builtin {

inline constexpr std::string_view kVersion = "0.9.0";

// A built-in simulation method: its ranks for "auto" (by AutoCase), name,
// accuracy classes and whether it simulates noise.
struct MethodRecord {
  std::array<std::optional<std::uint32_t>, 4> ranks;
  std::string_view name;
  std::array<std::string_view, 2> classes;  // unused places empty
  bool models_noise = false;
};

// The twelve records, in registry order.
const std::vector<MethodRecord>& method_records();

class BuiltinMethod final : public Method {
 public:
  explicit BuiltinMethod(const MethodRecord& record) : record_(record) {}
  std::string name() const override;
  std::string version() const override;
  std::vector<std::string> classes() const override;
  Json descriptor() const override;
  Json describe(std::uint64_t memory_bytes) const override;
  bool models_noise() const override;
  bool reads_program() const override;
  std::optional<std::uint32_t> auto_rank(AutoCase c) const override;
  Result<std::string> takes(const Channel& channel) const override;
  Result<catalog::Plan> plan(const Job& job) const override;
  Result<BoundedPlan> plan_bounded(const Job& job) const override;
  Status run(const Job& job, const catalog::Plan& plan, Json& result) const override;

 private:
  MethodRecord record_;
};

// The pulse method: reads its own program; everything else is the pulse
// subsystem's.
class PulseMethod final : public Method {
 public:
  std::string name() const override;
  std::string version() const override;
  std::vector<std::string> classes() const override;
  Json descriptor() const override;
  Json describe(std::uint64_t memory_bytes) const override;
  bool models_noise() const override;
  bool reads_program() const override;
  std::optional<std::uint32_t> auto_rank(AutoCase c) const override;
  Result<std::string> takes(const Channel& channel) const override;
  Result<catalog::Plan> plan(const Job& job) const override;
  Result<BoundedPlan> plan_bounded(const Job& job) const override;
  Status run(const Job& job, const catalog::Plan& plan, Json& result) const override;
};

// The result-size bound of a pulse plan: its five byte counts summed,
// saturating at the largest unsigned 64-bit value instead of wrapping.
std::uint64_t pulse_result_bound(const std::array<std::uint64_t, 5>& sizes);

// A built-in compile pass: the bound of its fidelity check (none: held to
// the rewrite ladder), its name and the gates it takes and gives.
class BuiltinPass final : public Pass {
 public:
  BuiltinPass(std::optional<double> bound, std::string_view name, GateSet takes, GateSet gives)
      : bound_(bound), name_(name), takes_(takes), gives_(gives) {}
  std::string name() const override;
  std::string version() const override;
  Json descriptor() const override;
  GateSet takes() const override;
  GateSet gives() const override;
  std::optional<double> check() const override;
  Result<compile::PassOutput> run(const compile::PassInput& input) const override;

 private:
  std::optional<double> bound_;
  std::string_view name_;
  GateSet takes_;
  GateSet gives_;
};

// A built-in noise channel with its one parameter p.
class BuiltinChannel final : public Channel {
 public:
  BuiltinChannel(std::string_view name, std::string_view title, std::string_view does)
      : name_(name), title_(title), does_(does) {}
  std::string name() const override;
  std::string version() const override;
  std::string title() const override;
  Json descriptor() const override;
  std::vector<Param> params() const override;
  std::uint32_t arity() const override;
  Placement placement() const override;
  std::vector<Matrix> kraus(std::span<const double> values) const override;
  std::optional<std::vector<PauliTerm>> pauli(std::span<const double> values) const override;
  Result<std::string> taken_by(std::string_view method) const override;

  // The Pauli form of the built-in channel `name` at p; none for amplitude
  // damping and for any other name.
  static std::optional<std::vector<PauliTerm>> form(std::string_view name, double p);

 private:
  std::string_view name_;
  std::string_view title_;
  std::string_view does_;
};

// A built-in front end for one interchange format.
class Fe final : public FrontEnd {
 public:
  explicit Fe(formats::Format format) : format_(format) {}
  std::string name() const override;
  std::string version() const override;
  std::string title() const override;
  Json descriptor() const override;
  bool binary() const override;
  std::vector<std::string> extensions() const override;
  std::vector<std::string> profiles() const override;
  Result<formats::Imported, qasm::diag::Diagnostic> read(std::span<const std::uint8_t> bytes) const override;
  Result<formats::Exported, qasm::diag::Diagnostic> write(const qasm::Program& program,
                                                          std::optional<std::string_view> profile) const override;

 private:
  formats::Format format_;
};

}  // namespace kiv_zuverur::engine::registry::builtin
