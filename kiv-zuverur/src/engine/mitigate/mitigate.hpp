// Error mitigation as a job asks for it: its options, whether it can run, and
// the run that writes the result's "mitigation" record.
#pragma once

#include <nlohmann/json_fwd.hpp>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "result.hpp"
#include "zuverur_noisy/builtin_noise.hpp"

namespace kiv_zuverur::qasm {
struct Program;
}
namespace kiv_zuverur::engine::catalog {
struct Observable;
}

namespace kiv_zuverur::engine::mitigate {

// The six methods, by the names a request uses.
enum class Method : std::uint8_t { Zne, Pea, Pec, Cdr, Vd, Readout };
// How values measured at several noise scales are carried to zero noise.
enum class Extrapolation : std::uint8_t { Richardson, Linear, Exponential };

std::string_view name_of(Method method);
std::string_view name_of(Extrapolation extrapolation);

// The mitigation a job asks for. Every member is held to its range whatever
// the method, so a value out of range is refused even where it is not used.
struct Options {
  Method method = Method::Zne;
  std::uint64_t shots = 10000;  // shots per estimated value
  std::uint64_t seed = 1;       // all sampling and learning
  std::uint64_t samples = 200;  // pec's sampled circuits
  std::uint64_t training = 16;  // cdr's training circuits
  std::uint64_t keep = 2;       // cdr's non-Clifford gates kept per circuit
  std::uint32_t learn_shots = 60000;
  std::vector<double> factors;  // noise scales, in the order given
  Extrapolation extrapolation = Extrapolation::Richardson;

  // Reads the request's "mitigate" value (a method's name or an object of
  // options); `seed` stands in for an absent or null "seed". Pure: the form
  // and the runner both read the same value. A failure is a message without
  // a code (the request form tags it J008).
  static Result<Options> read(const nlohmann::ordered_json& mitigate, std::uint64_t seed);

  bool operator==(const Options&) const = default;
};

// The refusal "mitigate: {text}" that every mitigation message is made with.
Error bad(std::string_view text);

// A note for each member of the request's "mitigate" value, read as
// `options`, that runs as something other than it says: an "extrapolation"
// that is no text runs the method's own fit ("mitigate.extrapolation 3 is not
// a fit's name: richardson used"), and an option the method does not read is
// passed over ("mitigate.samples: only pec read it, not zne; passed over").
std::vector<std::string> passed_over(const nlohmann::ordered_json& mitigate, const Options& options);

// Success, or a message (without a code) saying why the mitigation cannot run
// on this job: its program, the job's built-in noise when the request has a
// "noise" object, its number of observables and its shots (0: none).
Status admits(const Options& options, const qasm::Program& program,
              const std::optional<zuverur_noisy::BuiltinNoise>& noise, std::size_t observables, std::uint64_t shots);

// Runs the mitigation on the program under the job's noise for its
// observables and, where there are any, the run's "counts": the mitigation's
// output object, or a message without a code (the runner tags it J008).
Result<nlohmann::ordered_json> run(const qasm::Program& program, const zuverur_noisy::BuiltinNoise& noise,
                                   const std::vector<catalog::Observable>& observables, const Options& options,
                                   const nlohmann::ordered_json* counts);

}  // namespace kiv_zuverur::engine::mitigate
