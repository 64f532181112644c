// A provider seen through the credentials it was opened with. Every text a
// back-end answers comes from the provider's own data (its description,
// estimates, statuses, results and errors) and may carry a credential; this
// removes them all where the answers enter the job layer, so that nothing
// planned, recorded, sealed or shown from them can hold one.
#pragma once

#include <memory>
#include <vector>

#include "base/qpu.hpp"

namespace kiv_zuverur_qpu {

class RedactedProvider : public Provider {
 public:
  RedactedProvider(std::unique_ptr<Provider> backend, std::vector<Secret> secrets)
      : backend_(std::move(backend)), secrets_(std::move(secrets)) {}

  // The back-end it speaks through.
  Provider& backend() const { return *backend_; }

  QpuResult<Device> device() override;
  // A job's id that holds a credential cannot be cut, for it names the job
  // later: it is refused as an answer that does not read (the job may have
  // reached the provider).
  QpuResult<std::string> submit(const NativeProgram& program, std::uint64_t shots) override;
  QpuResult<JobStatus> status(std::string_view id) override;
  QpuResult<Counts> counts(std::string_view id, const NativeProgram& program) override;
  QpuResult<Details> details() override;
  QpuResult<std::optional<Estimate>> estimate(const NativeProgram& program, std::uint64_t shots) override;
  QpuResult<std::string> submit_seeded(const NativeProgram& program, std::uint64_t shots,
                                       std::optional<std::uint64_t> seed) override;
  QpuResult<Unit> cancel(std::string_view id) override;
  bool can_cancel() override;
  QpuResult<std::optional<Json>> execution(const NativeProgram& program) override;
  QpuResult<std::optional<QubitNames>> qubit_names(const NativeProgram& program) override;
  QpuResult<StatedCounts> counts_stated(std::string_view id, const NativeProgram& program, std::uint64_t shots,
                                        const std::optional<QubitNames>& names) override;
  std::optional<QpuResult<Json>> open_describe() override;
  QpuResult<Json> open_call(std::string_view message, Json body) override;

 private:
  std::unique_ptr<Provider> backend_;
  std::vector<Secret> secrets_;
};

}  // namespace kiv_zuverur_qpu
