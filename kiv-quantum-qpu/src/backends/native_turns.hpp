// The IonQ back-end (kind "native-turns"): the backend's qubit count read as
// a fully connected device running gpi, gpi2 and zz; a program sent as an
// "ionq.circuit.v1" job in those native gates with every angle in turns and
// error-mitigation debiasing off; the job's status; its result
// probabilities turned into counts over the program's classical bits, with
// the energy the service states.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "base/qpu.hpp"
#include "base/transport.hpp"

namespace kiv_zuverur_qpu::native_turns {

inline constexpr std::string_view kApiEndpoint = "https://api.ionq.co/v0.4";

// Every pair of n places coupled.
Coupling complete(std::uint16_t n);

class NativeTurns : public Provider {
 public:
  NativeTurns(std::unique_ptr<transport::Transport> transport, std::string key, std::string backend,
              std::string endpoint, std::optional<std::string> noise)
      : transport_(std::move(transport)),
        key_(std::move(key)),
        backend_(std::move(backend)),
        endpoint_(std::move(endpoint)),
        noise_(std::move(noise)) {}

  // The job: the circuit on physical qubits 0 to n−1 (n one more than the
  // highest qubit measured or touched), no measurement instructions, and on
  // the service's simulator the noise model when one is set. A program in
  // another family, or a gate other than gpi, gpi2 and zz, is refused.
  QpuResult<Json> body(const NativeProgram& program, std::uint64_t shots) const;

  QpuResult<Device> device() override;
  QpuResult<std::string> submit(const NativeProgram& program, std::uint64_t shots) override;
  QpuResult<JobStatus> status(std::string_view id) override;
  // The service states probabilities, and this call carries no shot count:
  // refused without asking. `counts_stated` reads them.
  QpuResult<Counts> counts(std::string_view id, const NativeProgram& program) override;
  QpuResult<Details> details() override;
  QpuResult<std::optional<Json>> execution(const NativeProgram& program) override;
  QpuResult<StatedCounts> counts_stated(std::string_view id, const NativeProgram& program, std::uint64_t shots,
                                        const std::optional<QubitNames>& names) override;

  const std::string& backend() const { return backend_; }
  const std::optional<std::string>& noise() const { return noise_; }

 private:
  transport::Request request(transport::Method method, std::string url) const;
  QpuResult<Json> get(std::string url) const;

  std::unique_ptr<transport::Transport> transport_;
  std::string key_;
  std::string backend_;
  std::string endpoint_;
  std::optional<std::string> noise_;
};

}  // namespace kiv_zuverur_qpu::native_turns
