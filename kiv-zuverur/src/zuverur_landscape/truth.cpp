#include "zuverur_landscape/truth.hpp"

namespace kiv_zuverur::zuverur_landscape::truth {

namespace {

// least form: exhaustive truths are not built yet; a job that needs one is
// refused rather than told a lowest energy nobody checked.
Error truth_not_built() { return Error{"The exact truth of a landscape is not built into this engine yet."}; }

}  // namespace

Result<std::optional<Truth>> of_landscape(const program::Program&) { return truth_not_built(); }

Result<std::optional<Truth>> of_weights(const program::Program&) { return truth_not_built(); }

}  // namespace kiv_zuverur::zuverur_landscape::truth
