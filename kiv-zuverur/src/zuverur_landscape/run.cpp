#include "zuverur_landscape/run.hpp"

#include <algorithm>
#include <cmath>

#include "text.hpp"

namespace kiv_zuverur::zuverur_landscape::run {

namespace {

// The chains a settling run line samples with when a temperature is asked for.
constexpr std::uint32_t kSettleRestarts = 8;

Plan quench(std::uint32_t restarts, std::uint32_t sweeps, Plan::Source source) {
  return {Plan::Mode::quench, restarts, sweeps, 0.0, source};
}

Plan sampled(std::uint32_t restarts, std::uint32_t sweeps, double temperature, Plan::Source source) {
  return {Plan::Mode::sample, restarts, sweeps, temperature, source};
}

}  // namespace

double default_temperature(const energy::Landscape& landscape) {
  if (landscape.n == 0) return 1.0;
  const auto entries = static_cast<std::uint64_t>(
      std::count_if(landscape.couplings.begin(), landscape.couplings.end(), [](std::int8_t c) { return c != 0; }));
  const double mean = static_cast<double>(2 * (entries / 2)) / static_cast<double>(landscape.n);
  return std::max(1.0, std::sqrt(mean));
}

Result<Plan, program::Refusal> Plan::of(const program::Program& program, std::optional<double> temperature) {
  if (temperature) {
    if (auto refused = program::check_temperature(*temperature)) return program::Refusal{std::nullopt, *refused};
  }
  if (const auto* line = std::get_if<program::Minimize>(&program.run)) {
    if (!temperature) return Plan{Mode::settle, 0, line->steps, 0.0, Source::default_};
    if (*temperature == 0.0) return Plan{Mode::settle, 0, line->steps, 0.0, Source::request};
    return sampled(kSettleRestarts, line->steps, *temperature, Source::request);
  }
  const auto& line = std::get<program::Solve>(program.run);
  if (temperature) {
    if (*temperature == 0.0) return quench(line.restarts, line.steps, Source::request);
    return sampled(line.restarts, line.steps, *temperature, Source::request);
  }
  if (line.t0) {
    if (*line.t0 == 0.0) return quench(line.restarts, line.steps, Source::program);
    return sampled(line.restarts, line.steps, *line.t0, Source::program);
  }
  return sampled(line.restarts, line.steps, default_temperature(program.landscape), Source::default_);
}

std::vector<double> Plan::temperatures() const {
  if (mode != Mode::sample) return std::vector<double>(sweeps, 0.0);
  std::vector<double> out;
  out.reserve(sweeps);
  if (sweeps == 1) return {0.0};
  const double last = static_cast<double>(sweeps) - 1.0;
  for (std::uint32_t k = 0; k < sweeps; ++k) out.push_back(temperature - static_cast<double>(k) / last * temperature);
  return out;
}

std::string shown_temperature(double temperature) {
  std::string out = text::fixed(temperature, 3);
  while (!out.empty() && out.back() == '0') out.pop_back();
  while (!out.empty() && out.back() == '.') out.pop_back();
  return out;
}

}  // namespace kiv_zuverur::zuverur_landscape::run
