// The plan of one landscape run: settle from all zeros within a sweep limit,
// quench chains from random starts at temperature 0, or sample chains along
// a temperature that falls to 0.
#pragma once

#include <cstdint>
#include <optional>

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

  // The plan of a program's run line, or of an override temperature.
  static Result<Plan, program::Refusal> of(const program::Program& program, std::optional<double> temperature);
  bool operator==(const Plan&) const = default;
};

}  // namespace kiv_zuverur::zuverur_landscape::run
