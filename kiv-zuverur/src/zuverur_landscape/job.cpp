#include "zuverur_landscape/job.hpp"

#include <nlohmann/json.hpp>

namespace kiv_zuverur::zuverur_landscape::job {

namespace {

// least form: the landscape job's request reading is not built yet; each
// member is refused rather than given a value the request never stated.
Error not_built(std::string_view member) {
  return Error{"The landscape job's `" + std::string(member) + "` is not built into this engine yet."};
}

}  // namespace

Result<std::uint64_t> seed_of(const nlohmann::ordered_json&) { return not_built("seed"); }

Result<std::optional<double>> temperature_of(const nlohmann::ordered_json&) { return not_built("temperature"); }

Result<std::uint32_t> seeds_of(const nlohmann::ordered_json&) { return not_built("seeds"); }

Result<std::vector<double>> temperatures_of(const nlohmann::ordered_json&, const program::Program&) {
  return not_built("temperatures");
}

}  // namespace kiv_zuverur::zuverur_landscape::job
