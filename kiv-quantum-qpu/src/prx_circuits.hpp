// The IQM back-end (kind "prx-circuits").
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "absent_backend.hpp"
#include "transport.hpp"

namespace kiv_zuverur_qpu::prx_circuits {

inline constexpr std::string_view kApiEndpoint = "https://resonance.meetiqm.com/api/v1";

// least form: every operation answers unsupported until the back-end is built.
class PrxCircuits : public AbsentBackend {
 public:
  PrxCircuits(std::unique_ptr<transport::Transport> transport, std::string token, std::string qc, std::string endpoint)
      : AbsentBackend("the IQM back-end (prx-circuits)"),
        transport_(std::move(transport)),
        token_(std::move(token)),
        qc_(std::move(qc)),
        endpoint_(std::move(endpoint)) {}

  const std::string& qc() const { return qc_; }
  const std::string& endpoint() const { return endpoint_; }

 private:
  std::unique_ptr<transport::Transport> transport_;
  std::string token_;
  std::string qc_;
  std::string endpoint_;
  std::vector<std::string> names_;  // the device's place names, once learnt
};

}  // namespace kiv_zuverur_qpu::prx_circuits
