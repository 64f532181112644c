// The IQM back-end (kind "prx-circuits"): circuits of prx, cz and move on a
// quantum computer read from its dynamic architecture, sent with their shots
// and nothing else, their measurement counts read back by key.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/qpu.hpp"
#include "base/transport.hpp"
#include "zuverur_toolchain/coupling.hpp"

namespace kiv_zuverur_qpu::prx_circuits {

inline constexpr std::string_view kApiEndpoint = "https://resonance.meetiqm.com/api/v1";

// The place pairs a gate of the dynamic architecture joins: each locus of
// two names of every implementation, both names places, as their indices;
// other loci are skipped and duplicates stay.
std::vector<kiv_zuverur::zuverur_toolchain::native::PlacePair> locus_pairs(const Json& gate,
                                                                           const std::vector<std::string>& places);

class PrxCircuits : public Provider {
 public:
  // `qc`: the computer's name at the service (ending in ":mock" for its
  // mock); `endpoint`: the API's base, paths appended as they stand.
  PrxCircuits(std::unique_ptr<transport::Transport> transport, std::string token, std::string qc, std::string endpoint)
      : transport_(std::move(transport)),
        token_(std::move(token)),
        qc_(std::move(qc)),
        endpoint_(std::move(endpoint)) {}

  // The job body {"circuits": [{"name": "kiv", "instructions": [...]}],
  // "shots": shots}: the gates, then one measurement per classical bit keyed
  // "c" and the bit. Places are named as the last device reading named them.
  QpuResult<Json> body(const NativeProgram& program, std::uint64_t shots) const;

  // Reads the dynamic architecture; the place names are kept only when the
  // whole answer has been read.
  QpuResult<Device> device() override;
  QpuResult<std::string> submit(const NativeProgram& program, std::uint64_t shots) override;
  // "completed" is done, "failed" and "cancelled" end with the record's
  // "errors" as their reason, any other word waits.
  QpuResult<JobStatus> status(std::string_view id) override;
  QpuResult<Counts> counts(std::string_view id, const NativeProgram& program) override;
  QpuResult<Details> details() override;
  // The record of a client that sets nothing: every step the service's
  // default; none when the program cannot be sent.
  QpuResult<std::optional<Json>> execution(const NativeProgram& program) override;
  QpuResult<std::optional<QubitNames>> qubit_names(const NativeProgram& program) override;
  QpuResult<StatedCounts> counts_stated(std::string_view id, const NativeProgram& program, std::uint64_t shots,
                                        const std::optional<QubitNames>& names) override;

  const std::string& qc() const { return qc_; }
  const std::string& endpoint() const { return endpoint_; }
  const std::vector<std::string>& names() const { return names_; }

 private:
  // A request with its headers: the body's type when it has a body, the
  // bearer token, what it accepts.
  transport::Request request(transport::Method method, std::string url, std::optional<std::string> body) const;
  QpuResult<Json> exchange(const transport::Request& request) const;
  QpuResult<std::string> name_of(std::uint16_t place) const;

  std::unique_ptr<transport::Transport> transport_;
  std::string token_;
  std::string qc_;
  std::string endpoint_;
  std::vector<std::string> names_;  // qubits, then computational resonators
};

}  // namespace kiv_zuverur_qpu::prx_circuits
