// The plan of one landscape run and its schedule of temperatures: settle
// from all zeros within a sweep budget, quench chains of deterministic
// sweeps, or sample chains along a temperature that falls to 0. This is the
// one place the default temperature is worked out.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "result.hpp"
#include "zuverur_landscape/program.hpp"

namespace kiv_zuverur::zuverur_landscape::run {

struct Plan {
  enum class Mode : std::uint8_t { settle = 0, quench = 1, sample = 2 };
  // Where a chain's temperature came from: the landscape's default, the
  // program's run line, or the request.
  enum class Source : std::uint8_t { default_ = 0, program = 1, request = 2 };

  Mode mode = Mode::settle;
  std::uint32_t restarts = 0;  // chains per seed (quench and sample)
  std::uint32_t sweeps = 0;    // a settle's budget, or each chain's schedule length
  double temperature = 0.0;    // the starting temperature (sample)
  Source source = Source::default_;

  // The plan of a program's run line, or of an override temperature, which
  // must keep the temperature rule (a refusal without a line otherwise).
  static Result<Plan, program::Refusal> of(const program::Program& program, std::optional<double> temperature);

  // The schedule: zeros for settle and quench; for sample, `sweeps` values
  // falling linearly from the temperature to exactly 0.
  std::vector<double> temperatures() const;

  bool operator==(const Plan&) const = default;
};

// The default temperature of a landscape: max(1, sqrt(2 floor(k / 2) / n)),
// k the non-zero coupling entries; 1 with no variables.
double default_temperature(const energy::Landscape& landscape);

// Three decimals, correctly rounded, trailing zeros and point removed:
// 1.63299 is "1.633", 10 is "10", 0.0001 is "0".
std::string shown_temperature(double temperature);

}  // namespace kiv_zuverur::zuverur_landscape::run
