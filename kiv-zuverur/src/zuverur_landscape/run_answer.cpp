#include "zuverur_landscape/run.hpp"

namespace kiv_zuverur::zuverur_landscape::run {

// least form: the run document is not built yet; a run is refused rather
// than answered with a document that says less than it should.
Result<json::Json, program::Refusal> answer_of(const member::Certified&, const Job&, const Plan&, std::uint64_t,
                                               const Found&) {
  return program::Refusal{std::nullopt, "Landscape runs on a member are not built into this engine yet."};
}

}  // namespace kiv_zuverur::zuverur_landscape::run
