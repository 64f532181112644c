// The frame of a mitigation run as its methods see it: the job and the values
// computed once for it, what an expectation method hands back, and the
// record's echo of the options.
#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>
#include <vector>

#include "numeric/gates.hpp"
#include "result.hpp"
#include "zuverur_noisy/builtin_noise.hpp"

namespace kiv_zuverur::qasm {
struct Program;
}
namespace kiv_zuverur::engine::catalog {
struct Observable;
}

namespace kiv_zuverur::engine::mitigate {

struct Options;

// What every method reads: the job, its dense gates and its ideal values (one
// per observable; none for readout).
struct Frame {
  const qasm::Program& program;
  const std::vector<gates::Gate>& gates;
  const zuverur_noisy::BuiltinNoise& noise;
  const std::vector<catalog::Observable>& observables;
  const Options& options;
  const std::vector<double>& ideal;
};

// What an expectation method hands back to the frame.
struct Outcome {
  nlohmann::ordered_json rows = nlohmann::ordered_json::array();  // one row per observable, in order
  nlohmann::ordered_json details = nlohmann::ordered_json::object();
  std::uint64_t circuits = 0;  // the circuits it evaluated
};

// The arms, one per method. Readout corrects the job's counts and returns
// its members ("distribution", "details", "cost"); the others estimate the
// observables' values.
Result<nlohmann::ordered_json> readout(std::uint32_t bits, double flip, const nlohmann::ordered_json* counts);
Result<Outcome> vd(const Frame& frame);
Result<Outcome> zne(const Frame& frame);
Result<Outcome> pea(const Frame& frame);
Result<Outcome> pec(const Frame& frame);
Result<Outcome> cdr(const Frame& frame);

// The options as the method uses them: "method", "shots", "seed", then the
// members only that method reads.
nlohmann::ordered_json options_echo(const Options& options);

}  // namespace kiv_zuverur::engine::mitigate
