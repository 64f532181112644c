#include "zuverur_landscape/run.hpp"

namespace kiv_zuverur::zuverur_landscape::run {

Result<Plan, program::Refusal> Plan::of(const program::Program&, std::optional<double>) {
  // least form: run plans are not built yet; no run is planned rather than
  // planned with figures the program never stated.
  return program::Refusal{std::nullopt, "Landscape run plans are not built into this engine yet."};
}

}  // namespace kiv_zuverur::zuverur_landscape::run
