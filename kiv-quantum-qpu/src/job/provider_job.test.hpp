// A provider job from plan to record for the tests of starting, asking after
// and sealing one: a scripted provider that also scripts its estimate,
// qubit names, seeded submission and cancel; a target opened on it; and a
// ledger in a temporary folder.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/fake_program.test.hpp"
#include "base/scripted_provider.test.hpp"
#include "job_plan.hpp"
#include "ledger.hpp"

namespace kiv_zuverur_qpu::testing {

inline constexpr const char* kJobCredential = "sk-live-0123456789abcdef";
inline constexpr const char* kBellQasm = "OPENQASM 3.0; qubit[2] q; bit[2] c; h q[0]; cx q[0], q[1]; c = measure q;";

class JobProvider : public ScriptedProvider {
 public:
  QpuResult<Details> details_answer = Details{};
  QpuResult<std::optional<Estimate>> estimate_answer = std::optional<Estimate>{};
  QpuResult<std::optional<QubitNames>> names_answer = std::optional<QubitNames>{};
  Script<Unit> cancels;
  // Runs inside the submission, before it answers.
  std::function<void()> on_submit;

  QpuResult<Details> details() override { return details_answer; }
  QpuResult<std::optional<Estimate>> estimate(const NativeProgram&, std::uint64_t) override { return estimate_answer; }
  QpuResult<std::optional<QubitNames>> qubit_names(const NativeProgram&) override { return names_answer; }
  QpuResult<std::string> submit_seeded(const NativeProgram&, std::uint64_t shots,
                                       std::optional<std::uint64_t> seed) override {
    calls.push_back("submit_seeded " + std::to_string(shots) + " " + (seed ? std::to_string(*seed) : "none"));
    if (on_submit) on_submit();
    return submits.next("submit_seeded");
  }
  QpuResult<Unit> cancel(std::string_view id) override {
    calls.push_back("cancel " + std::string(id));
    return cancels.next("cancel");
  }
};

inline Coupling line_of(std::uint16_t n) {
  std::vector<std::pair<std::uint16_t, std::uint16_t>> pairs;
  for (std::uint16_t q = 0; q + 1 < n; ++q) pairs.emplace_back(q, q + 1);
  return Coupling::create(n, pairs).value();
}

// An open provider's description of a line of qubits in the rz, sx, x, cz
// family, stating no errors.
inline Json line_description(std::uint16_t n) {
  Json pairs = Json::array();
  for (std::uint16_t q = 0; q + 1 < n; ++q) pairs.push_back({q, q + 1});
  return Json{{"protocol", "kiv.zuverur.provider/1"},
              {"qubits", n},
              {"native_gates", {"rz", "sx", "x", "cz", "measure"}},
              {"connectivity", pairs}};
}

inline Json bell_request(const char* members = "{}") {
  Json request = Json{{"qasm", kBellQasm}, {"shots", 100}};
  request.update(Json::parse(members));
  return request;
}

inline Estimate usd(const char* amount) {
  Estimate estimate;
  estimate.amount = amount;
  estimate.currency = "USD";
  return estimate;
}

// The provider "b", an open provider over HTTP, on a device of `qubits` in a
// line, opened with the credential `kJobCredential`; its ledger folder is
// made by the first write.
struct JobBench {
  explicit JobBench(Provenance provenance = kiv_zuverur::zuverur_fabric::Simulator{"lab"}, std::uint16_t qubits = 3)
      : ledger(folder / "jobs") {
    auto made = std::make_unique<JobProvider>();
    provider = made.get();
    provider->devices.push(Device{provenance, "Lab Chip", line_of(qubits), 0});
    Details details;
    details.protocol = "kiv.zuverur.provider/1";
    details.billing = Billing{Billing::Free{}};
    details.device = line_description(qubits);
    provider->details_answer = details;
    target = job::Target::opened("b", registry::Kind{registry::Kind::Value::Http}, std::move(made),
                                 {Secret{kJobCredential}}, "");
    sampler = QpuSampler::create(*target.provider).value();
  }

  job::Plan plan(const Json& request) {
    auto planned = job::plan_with(target, sampler, request);
    if (!planned.ok()) throw std::runtime_error(planned.error().message());
    provider->calls.clear();
    return std::move(planned).value();
  }

  TempFolder folder;
  job::Target target;
  JobProvider* provider = nullptr;
  QpuSampler sampler;
  ledger::Ledger ledger;
};

}  // namespace kiv_zuverur_qpu::testing
