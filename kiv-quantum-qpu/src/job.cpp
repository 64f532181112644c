#include "job.hpp"

namespace kiv_zuverur_qpu::job {

const std::string& JobError::message() const {
  return std::visit([](const auto& e) -> const std::string& { return e.message; }, value);
}

}  // namespace kiv_zuverur_qpu::job
