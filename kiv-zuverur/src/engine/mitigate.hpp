// Error mitigation as a job asks for it: its options and whether it can run.
#pragma once

#include <nlohmann/json_fwd.hpp>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "result.hpp"

namespace kiv_zuverur::qasm {
struct Program;
}
namespace kiv_zuverur::engine::catalog {
struct BuiltinNoise;
struct Observable;
}

namespace kiv_zuverur::engine::mitigate {

// The mitigation a job asks for.
struct Options {
  // Reads the request's "mitigate" value under the request's seed; a failure
  // is a message without a code (the request form tags it J008).
  static Result<Options> read(const nlohmann::ordered_json& mitigate, std::uint64_t seed);
};

// Success, or a message (without a code) saying why the mitigation cannot run
// on this job: its program, the job's built-in noise when the request has a
// "noise" object, its number of observables and its shots.
Status admits(const Options& options, const qasm::Program& program,
              const std::optional<catalog::BuiltinNoise>& noise, std::size_t observables, std::uint64_t shots);

// Runs the mitigation on the program under the job's noise for its
// observables and, where there are any, the run's "counts": the mitigation's
// output object, or a message without a code (the runner tags it J008).
Result<nlohmann::ordered_json> run(const qasm::Program& program, const catalog::BuiltinNoise& noise,
                                   const std::vector<catalog::Observable>& observables, const Options& options,
                                   const nlohmann::ordered_json* counts);

}  // namespace kiv_zuverur::engine::mitigate
