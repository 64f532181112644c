#include "absent_backend.hpp"

namespace kiv_zuverur_qpu {

QpuError AbsentBackend::absent() const { return QpuError{QpuError::Unsupported{what_ + " is not built into this version"}}; }

QpuResult<Device> AbsentBackend::device() { return absent(); }
QpuResult<std::string> AbsentBackend::submit(const NativeProgram&, std::uint64_t) { return absent(); }
QpuResult<JobStatus> AbsentBackend::status(std::string_view) { return absent(); }
QpuResult<Counts> AbsentBackend::counts(std::string_view, const NativeProgram&) { return absent(); }
QpuResult<Details> AbsentBackend::details() { return absent(); }
QpuResult<std::optional<Estimate>> AbsentBackend::estimate(const NativeProgram&, std::uint64_t) { return absent(); }
QpuResult<Unit> AbsentBackend::cancel(std::string_view) { return absent(); }
QpuResult<std::optional<Json>> AbsentBackend::execution(const NativeProgram&) { return absent(); }
QpuResult<std::optional<QubitNames>> AbsentBackend::qubit_names(const NativeProgram&) { return absent(); }
QpuResult<StatedCounts> AbsentBackend::counts_stated(std::string_view, const NativeProgram&, std::uint64_t,
                                                     const std::optional<QubitNames>&) {
  return absent();
}

}  // namespace kiv_zuverur_qpu
