// A back-end that this build does not hold yet: every operation answers the
// unsupported error naming it, so that a provider list entry of its kind is
// refused when used, never answered with a made-up result.
#pragma once

#include <string>
#include <string_view>

#include "qpu.hpp"

namespace kiv_zuverur_qpu {

// least form: stands in for a back-end until it is built; each back-end that
// derives from it replaces it with its own operations.
class AbsentBackend : public Provider {
 public:
  explicit AbsentBackend(std::string what) : what_(std::move(what)) {}

  // "unsupported: {what} is not built into this version".
  QpuError absent() const;

  QpuResult<Device> device() override;
  QpuResult<std::string> submit(const NativeProgram& program, std::uint64_t shots) override;
  QpuResult<JobStatus> status(std::string_view id) override;
  QpuResult<Counts> counts(std::string_view id, const NativeProgram& program) override;
  QpuResult<Details> details() override;
  QpuResult<std::optional<Estimate>> estimate(const NativeProgram& program, std::uint64_t shots) override;
  QpuResult<Unit> cancel(std::string_view id) override;
  QpuResult<std::optional<Json>> execution(const NativeProgram& program) override;
  QpuResult<std::optional<QubitNames>> qubit_names(const NativeProgram& program) override;
  QpuResult<StatedCounts> counts_stated(std::string_view id, const NativeProgram& program, std::uint64_t shots,
                                        const std::optional<QubitNames>& names) override;

 private:
  std::string what_;
};

}  // namespace kiv_zuverur_qpu
