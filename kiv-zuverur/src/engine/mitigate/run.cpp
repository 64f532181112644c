// The frame every mitigation run shares: the record's opening members, the
// ideal values, the dispatch to one method and the closing cost.
#include "engine/mitigate/run.hpp"

#include <nlohmann/json.hpp>

#include <string>

#include "engine/catalog/catalog.hpp"
#include "engine/mitigate/mitigate.hpp"
#include "engine/mitigate/exact.hpp"
#include "engine/mitigate/run.hpp"
#include "qasm/program.hpp"

namespace kiv_zuverur::engine::mitigate {

using Json = nlohmann::ordered_json;

namespace {

// Both pointers refer to string literals, which live as long as the program, so nothing here owns
// or frees them.
struct Assumptions {
  const char* bias;
  const char* variance;
};

Assumptions assumptions_of(Method method) {
  // The switch has no default, so a compiler that warns on unhandled enumerators can point at a
  // method added without its text.
  switch (method) {
    case Method::Zne:
      // Non-ASCII characters are written as UTF-8 bytes in hex escapes. A literal is closed after
      // an escape when the next character is a hex digit, as in the minus sign before 1: \x92
      // followed directly by 1 would be read as one longer escape.
      return {"Assumes the expectation varies smoothly with the noise scale and that folding the program (U U\xE2\x80\xA0 "
              "U) multiplies its noise by the factor. Richardson is exact for a polynomial of one degree less than the "
              "number of factors; linear and exponential are exact for their own shapes. A curve of another shape "
              "leaves a bias the error bar does not include.",
              "Each factor's value carries the shot noise of its shots; the error bar is that noise carried through "
              "the extrapolation's coefficients, (\xCE\xA3 c_i\xC2\xB2 \xCF\x83_i\xC2\xB2)^\xC2\xBD, which grows with "
              "the number and spread of the factors. An extrapolated value can fall outside [\xE2\x88\x92" "1, 1]; it "
              "is reported as computed, not clipped."};
    case Method::Pea:
      return {"Assumes the noise is the learned sparse Pauli\xE2\x80\x93Lindblad model (the circuit runs "
              "Pauli-twirled), so amplification multiplies each generator's rate. An error in the learned rates, and "
              "the extrapolation's model error, remain as bias; learned against true rates is in details.",
              "As zne: each factor's shot noise carried through the extrapolation's coefficients, and the value "
              "reported as computed, not clipped to [\xE2\x88\x92" "1, 1]. The learning's own shot noise enters as "
              "the model error above, not in the error bar."};
    case Method::Pec:
      return {"Unbiased when the learned model is the noise: each gate's learned channel is inverted as a "
              "quasi-probability and sampled. An error in the learned rates leaves a bias: converges_to is where the "
              "estimate goes as samples grow, for this learned model.",
              "The estimator's variance grows as \xCE\xB3\xC2\xB2 (\xCE\xB3 the product over gates of each inverse's "
              "\xCE\xA3|q|); the error bar is the standard deviation of the sampled circuits' signed, "
              "\xCE\xB3-scaled values over \xE2\x88\x9Asamples, which includes their shot noise."};
    case Method::Cdr:
      return {"Assumes one line relates noisy to ideal values for the program and for near-Clifford circuits made "
              "from it. How far the program departs from that line is a bias the error bar does not include.",
              "The error bar combines the program's shot noise scaled by the fitted slope and the fit's residual "
              "spread over the training circuits, as a prediction from a straight-line fit."};
    case Method::Vd:
      return {"Assumes the error-free state is the noisy state's dominant eigenvector. What remains is that "
              "eigenvector's own distance from the ideal state (the noise floor), which two copies do not remove.",
              "Numerator and denominator are each estimated with the shots given, on two copies of the circuit; the "
              "error bar is their ratio's, to first order."};
    case Method::Readout:
      return {"Assumes each qubit misreads on its own, at the job's readout probability, the same either way; "
              "correlated misreads are not inverted.",
              "Inverting k bits amplifies the counts' sampling noise by (1 \xE2\x88\x92 2p)^\xE2\x88\x92k; the "
              "quasi-distribution may hold small negative entries, which are kept as they are."};
  }
  internal_fault("internal error: entered unreachable code: every method is handled");
}

}  // namespace

// Members are appended in the order they are written out, since ordered_json keeps insertion order
// and the echo is compared as text. A pec echo therefore ends in "samples", "learn_shots" and a
// pea echo in "factors", "extrapolation", "learn_shots".
Json options_echo(const Options& options) {
  const Method m = options.method;
  Json out = Json::object();
  out["method"] = name_of(m);
  out["shots"] = options.shots;
  out["seed"] = options.seed;
  if (m == Method::Zne || m == Method::Pea) {
    Json factors = Json::array();
    for (const double factor : options.factors) factors.push_back(number(factor));
    out["factors"] = std::move(factors);
    out["extrapolation"] = name_of(options.extrapolation);
  }
  if (m == Method::Pec) out["samples"] = options.samples;
  if (m == Method::Cdr) {
    out["training"] = options.training;
    out["keep"] = options.keep;
  }
  if (m == Method::Pea || m == Method::Pec) out["learn_shots"] = options.learn_shots;
  return out;
}

namespace {

// The shots an expectation method spends over its circuits.
std::uint64_t shots_spent(const Options& options, std::uint64_t circuits) {
  // learn_shots does not enter the result for any method.
  switch (options.method) {
    // Shots are per sampled circuit here, so 2000 shots and 20 samples cost 40000; the circuits
    // argument is not used.
    case Method::Pec: return options.shots * options.samples;
    // Numerator and denominator each take the full shots, so a request for 10000 costs 20000.
    case Method::Vd: return 2 * options.shots;
    default: return options.shots * circuits;
  }
}

Result<Outcome> dispatch(const Frame& frame) {
  switch (frame.options.method) {
    case Method::Zne: return zne(frame);
    case Method::Pea: return pea(frame);
    case Method::Pec: return pec(frame);
    case Method::Cdr: return cdr(frame);
    case Method::Vd: return vd(frame);
    // run() returns before dispatching when the method is readout, so this arm is listed only to
    // keep the switch complete; reaching it ends in the fault below.
    case Method::Readout: break;
  }
  internal_fault("internal error: entered unreachable code: every method is handled");
}

}  // namespace

// counts is read only for readout and may be null for the other methods. An error from a KIV_TRY
// step goes back in place of the record, so the caller does not get a partly filled one.
Result<Json> run(const qasm::Program& program, const catalog::BuiltinNoise& noise,
                 const std::vector<catalog::Observable>& observables, const Options& options, const Json* counts) {
  // The matrices are built before the method is looked at, so a program that cannot give them is
  // refused for readout too.
  KIV_TRY(const std::vector<gates::Gate> gates, program.matrices());
  Json record = Json::object();
  record["method"] = name_of(options.method);
  record["options"] = options_echo(options);
  const Assumptions assumptions = assumptions_of(options.method);
  record["assumptions"] = Json{{"bias", assumptions.bias}, {"variance", assumptions.variance}};
  // Readout corrects counts and needs neither observables nor ideal values, so it leaves before
  // those are computed, and its record has no "noise", "note" or "observables".
  if (options.method == Method::Readout) {
    KIV_TRY(Json members, readout(program.bit_count, noise.readout, counts));
    // Copying member by member keeps readout's own order and puts its members after the three
    // already written.
    for (auto member = members.begin(); member != members.end(); ++member) record[member.key()] = *member;
    return record;
  }
  record["noise"] =
      "each gate's noise is its Pauli twirl (depolarizing noise and dephasing unchanged, amplitude damping the Pauli "
      "channel with its fidelities), as averaging over twirled instances gives; readout acts on counts, not on these "
      "values";
  record["note"] = "ideal is known here because the engine simulates the program; a device does not know it";
  KIV_TRY(const std::vector<double> ideals, ideal(program.qubit_count, gates, observables));
  // Frame holds only references, here to locals and arguments of run(). The temporary lives until
  // dispatch has returned, so a method may read through it but must not keep a reference to it in
  // its Outcome.
  KIV_TRY(Outcome outcome, dispatch(Frame{program, gates, noise, observables, options, ideals}));
  record["observables"] = std::move(outcome.rows);
  record["details"] = std::move(outcome.details);
  Json cost = Json::object();
  cost["circuits"] = outcome.circuits;
  // For zne with three factors at 100000 shots this gives 3 × 100000 = 300000, beside a circuit
  // count of 3.
  cost["shots"] = shots_spent(options, outcome.circuits);
  record["cost"] = std::move(cost);
  return record;
}

}  // namespace kiv_zuverur::engine::mitigate
