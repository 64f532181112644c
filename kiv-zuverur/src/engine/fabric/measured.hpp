// The measured-rate table built into the engine: timed runs of a reference
// circuit on three measured hosts, each on the host's CPU and on one of its
// accelerator members, and the placement rules that follow from them.
#pragma once

#include <nlohmann/json.hpp>

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/fabric/members.hpp"

namespace kiv_zuverur::engine::fabric_measured {

// Minimum, median and maximum of the timed runs, in milliseconds.
using Times = std::array<double, 3>;

struct Row {
  std::string_view host;
  std::string_view member;
  std::string_view key;
  Times cpu_ms;
  Times member_ms;
  std::uint32_t fusion;
  std::uint32_t qubits;
  std::uint32_t launches;
  std::uint32_t runs;
};

struct MeasuredHost {
  std::string_view host;
  std::string_view about;
  std::string_view measured;  // YYYY-MM-DD
  std::string_view load;
  double discovery_ms;
};

// On `host`, at `fusion`, the member beat the CPU at every measured size
// from from_qubits to to_qubits.
struct Rule {
  std::string host;
  std::string member;
  std::string key;
  std::uint32_t fusion = 0;
  std::uint32_t from_qubits = 0;
  std::uint32_t to_qubits = 0;

  // The rule's row measured nearest below or at `qubits`, or none.
  static std::optional<Row> basis(const Rule& rule, std::uint32_t qubits);
};

// The table: host by host, fusion 3, 2, 1, qubits ascending, the host's two
// members at each size.
std::span<const Row> table();

// The three measured hosts.
std::span<const MeasuredHost> hosts();

// The measured host with this identity, or none.
std::optional<MeasuredHost> measured_host(std::string_view host);

// The rules the table yields, derived afresh, in the order of each group's
// first row.
std::vector<Rule> rules();

}  // namespace kiv_zuverur::engine::fabric_measured

namespace kiv_zuverur::engine::fabric::imp {

// Why a rule placed a job of `qubits` qubits on `member`.
std::string auto_said(const Accelerator& member, const fabric_measured::Rule& rule, std::uint32_t qubits);

// The "auto" block of a run report placed by `rule`.
nlohmann::ordered_json auto_json(const fabric_measured::Rule& rule, std::uint32_t qubits);

}  // namespace kiv_zuverur::engine::fabric::imp
