/*
 * Decides whether a mitigation may run and with what settings, before any circuit is simulated.
 * Options::read turns the request's JSON into a full set of options, with defaults that depend on
 * the method, and refuses unknown names and values out of range. passed_over takes the same JSON
 * with those options and reports what was accepted but has no effect. admits then weighs the
 * options against the program, the noise and the observables, pricing both simulation work and
 * drawn shots. Refusals come back as errors made by bad; internal_fault is kept for enum values
 * outside the tables.
 */
#include "engine/mitigate/mitigate.hpp"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <array>
#include <cmath>
#include <compare>
#include <string>

#include "engine/catalog/catalog.hpp"
#include "json.hpp"
#include "qasm/program.hpp"
#include "text.hpp"

namespace kiv_zuverur::engine::mitigate {

using Json = nlohmann::ordered_json;

namespace {

constexpr std::array<std::string_view, 9> kOptionNames = {"method",        "shots",   "seed",
                                                          "factors",       "extrapolation", "samples",
                                                          "training",      "keep",    "learn_shots"};
// Read in both directions: Options::read looks up a method by its text, and name_of finds the text
// for a method. A method left out of this table would reach the internal fault in name_of.
constexpr std::array<std::pair<std::string_view, Method>, 6> kMethods = {{{"zne", Method::Zne},
                                                                           {"pea", Method::Pea},
                                                                           {"pec", Method::Pec},
                                                                           {"cdr", Method::Cdr},
                                                                           {"vd", Method::Vd},
                                                                           {"readout", Method::Readout}}};
constexpr std::array<std::pair<std::string_view, Extrapolation>, 3> kExtrapolations = {
    {{"richardson", Extrapolation::Richardson},
     {"linear", Extrapolation::Linear},
     {"exponential", Extrapolation::Exponential}}};

// The most qubits a mitigation simulates: each circuit's exact density matrix.
constexpr std::uint32_t kMostQubits = 8;
// The most work, 4^n × circuits × gates, a mitigation takes on.
constexpr double kMostWork = 3e10;
// The most shots a mitigation draws one by one over all its estimated
// values: each costs a few nanoseconds, so the shots are priced too.
constexpr double kMostDraws = 1e9;

// A whole-number option and its accepted range.
struct Whole {
  std::string_view name;
  std::uint64_t least;
  std::uint64_t most;
};

constexpr Whole kShots{"shots", 1, 1000000};
// Up to 2^53 - 1 a double holds each whole number exactly, so a seed survives JSON readers that
// keep numbers as doubles.
constexpr Whole kSeed{"seed", 0, (std::uint64_t{1} << 53) - 1};
constexpr Whole kSamples{"samples", 2, 5000};
constexpr Whole kTraining{"training", 3, 200};
constexpr Whole kKeep{"keep", 0, 64};
constexpr Whole kLearnShots{"learn_shots", 100, 1000000};

// The value of an object member, or nullptr when it is absent or null.
const Json* given(const Json& object, std::string_view name) {
  const auto at = object.find(name);
  if (at == object.end() || at->is_null()) return nullptr;
  return &*at;
}

// An absent or null option gives the fallback as it is, without a range check; a present one must
// lie within the inclusive bounds. A value that is not a whole number and one out of range get the
// same message.
Result<std::uint64_t> whole(const Json& object, const Whole& option, std::uint64_t otherwise) {
  const Json* value = given(object, option.name);
  if (value == nullptr) return otherwise;
  // A whole number however written (1e3 is 1000); a fraction or a negative
  // number is refused.
  if (const std::optional<std::uint64_t> number = json::whole_count(*value)) {
    if (*number >= option.least && *number <= option.most) return *number;
  }
  return bad("\"" + std::string(option.name) + "\" is a whole number from " + std::to_string(option.least) + " to " +
             std::to_string(option.most));
}

// Checks only that the value is a list of numbers. Their count, range and distinctness are left to
// scales_fit, which runs just for the methods that use them.
Result<std::vector<double>> factors_in(const Json& object, Method method) {
  const Json* value = given(object, "factors");
  if (value == nullptr) {
    return method == Method::Zne ? std::vector<double>{1, 3, 5} : std::vector<double>{1, 1.5, 2};
  }
  if (!value->is_array()) return bad("\"factors\" is a list of numbers");
  std::vector<double> factors;
  factors.reserve(value->size());
  for (const Json& factor : *value) {
    if (!factor.is_number()) return bad("\"factors\" is a list of numbers");
    factors.push_back(factor.get<double>());
  }
  return factors;
}

// The checks of the noise scales that zne and pea extrapolate over.
Status scales_fit(const std::vector<double>& factors, Method method) {
  if (factors.size() < 2 || factors.size() > 8) return bad("\"factors\" holds 2 to 8 noise scales");
  std::vector<double> sorted = factors;
  // Plain < is no valid sort order once a NaN is present; strong_order ranks every double, so the
  // sort stays defined whatever the list holds. Sorting a copy brings equal factors together for
  // the next loop and keeps the caller's order.
  std::sort(sorted.begin(), sorted.end(), [](double a, double b) { return std::strong_order(a, b) < 0; });
  for (std::size_t i = 1; i < sorted.size(); ++i) {
    if (std::strong_order(sorted[i - 1], sorted[i]) == 0) return bad("\"factors\" are distinct");
  }
  for (const double factor : factors) {
    // Both range tests are written so that a NaN fails them. For zne the bounds come before the
    // cast, because casting a negative or huge double to an unsigned integer is undefined. So 3
    // passes, while 2, 2.5 and 43 are refused.
    if (method == Method::Zne) {
      const bool odd_whole = factor >= 1 && factor <= 41 && factor == std::trunc(factor) &&
                             (static_cast<std::uint64_t>(factor) & 1U) == 1;
      if (!odd_whole) return bad("zne folds the whole program, so its factors are odd whole numbers from 1 to 41");
    } else if (!(factor >= 1 && factor <= 10)) {
      return bad("pea amplifies the learned noise, so its factors are from 1 to 10");
    }
  }
  return success();
}

// The number of circuits a method evaluates, for the work bound.
double circuits_of(const Options& options) {
  switch (options.method) {
    case Method::Zne: {
      double sum = 0;
      // A program folded by factor 3 is as long as three plain ones, so factors are summed, not
      // counted: 1, 3 and 5 cost 9 circuits. Methods that don't use factors never reach this sum.
      for (const double factor : options.factors) sum += factor > 0 ? std::trunc(factor) : 0.0;
      return sum;
    }
    case Method::Pea: return static_cast<double>(options.factors.size());
    case Method::Pec: return static_cast<double>(options.samples) + 1;
    // With the default 16 training circuits this is 4 × 17 = 68.
    case Method::Cdr: return 4 * (static_cast<double>(options.training) + 1);
    case Method::Vd:
    case Method::Readout: return 2;
  }
  internal_fault("internal error: entered unreachable code: every method is handled");
}

// The number of values a method estimates from shots for each observable.
double estimates_of(const Options& options) {
  // This counts values per observable, where circuits_of counts simulations; the two feed separate
  // limits in admits. Readout has none here, so the draw limit never stops it.
  switch (options.method) {
    case Method::Zne:
    case Method::Pea: return static_cast<double>(options.factors.size());
    // Each sampled circuit, and the unmitigated value with all their shots.
    case Method::Pec: return 2 * static_cast<double>(options.samples);
    case Method::Cdr: return static_cast<double>(options.training) + 1;
    // The value, the numerator and the purity.
    case Method::Vd: return 3;
    case Method::Readout: return 0;
  }
  internal_fault("internal error: entered unreachable code: every method is handled");
}

}  // namespace

std::string_view name_of(Method method) {
  for (const auto& [name, each] : kMethods) {
    if (each == method) return name;
  }
  internal_fault("internal error: entered unreachable code: every method is handled");
}

std::string_view name_of(Extrapolation extrapolation) {
  for (const auto& [name, each] : kExtrapolations) {
    if (each == extrapolation) return name;
  }
  internal_fault("internal error: entered unreachable code: every extrapolation is handled");
}

Error bad(std::string_view text) { return Error{"mitigate: " + std::string(text)}; }

// The seed argument is the fallback for a request that names none. Steps follow a needed order:
// the method is settled first, because the defaults for shots, factors and extrapolation depend on
// it. Options the method does not use are still read and held to their ranges, so a bad "samples"
// is refused even for zne.
Result<Options> Options::read(const Json& mitigate, std::uint64_t seed) {
  Json object;
  if (mitigate.is_string()) {
    // A bare name becomes an object with one member, so "zne" and {"method": "zne"} take the same
    // path from here on.
    object = Json{{"method", mitigate}};
  } else if (mitigate.is_object()) {
    object = mitigate;
  } else {
    return bad("\"mitigate\" is a method's name or {\"method\", \xE2\x80\xA6}");
  }
  // Unknown names are refused before anything else is read, so a misspelt option can't silently
  // fall back to its default.
  for (const auto& [name, value] : object.items()) {
    if (std::find(kOptionNames.begin(), kOptionNames.end(), name) == kOptionNames.end()) {
      return bad(name + ": no such option; the options are method, shots, seed, factors, extrapolation, samples, "
                        "training, keep, learn_shots");
    }
  }
  const auto method = object.find("method");
  if (method == object.end() || !method->is_string()) {
    return bad("give \"method\": one of zne, pea, pec, cdr, vd, readout");
  }
  const std::string& method_name = method->get_ref<const std::string&>();
  const auto known = std::find_if(kMethods.begin(), kMethods.end(),
                                  [&](const auto& entry) { return entry.first == method_name; });
  if (known == kMethods.end()) {
    return bad(method_name + ": no such method; the methods are zne, pea, pec, cdr, vd, readout");
  }
  Options options;
  options.method = known->second;
  KIV_TRY(options.shots, whole(object, kShots, options.method == Method::Pec ? 2000 : 10000));
  KIV_TRY(options.seed, whole(object, kSeed, seed));
  KIV_TRY(options.samples, whole(object, kSamples, 200));
  KIV_TRY(options.training, whole(object, kTraining, 16));
  KIV_TRY(options.keep, whole(object, kKeep, 2));
  KIV_TRY(const std::uint64_t learn_shots, whole(object, kLearnShots, 60000));
  options.learn_shots = static_cast<std::uint32_t>(learn_shots);
  KIV_TRY(options.factors, factors_in(object, options.method));
  // Other methods carry factors too, but nothing here checks their scales; passed_over notes them
  // when they were given.
  if (options.method == Method::Zne || options.method == Method::Pea) {
    KIV_CHECK(scales_fit(options.factors, options.method));
  }
  options.extrapolation = options.method == Method::Pea ? Extrapolation::Exponential : Extrapolation::Richardson;
  // A value that is not a string keeps the method's default instead of failing, and passed_over
  // reports it. An unknown name is an error.
  if (const auto fit = object.find("extrapolation"); fit != object.end() && fit->is_string()) {
    const std::string& fit_name = fit->get_ref<const std::string&>();
    const auto chosen = std::find_if(kExtrapolations.begin(), kExtrapolations.end(),
                                     [&](const auto& entry) { return entry.first == fit_name; });
    if (chosen == kExtrapolations.end()) return bad("extrapolation " + fit_name + ": richardson, linear or exponential");
    options.extrapolation = chosen->second;
  }
  return options;
}

namespace {

// The options only some methods read, and which: beside another method
// they are read and held to their range, and not used.
struct ReadBy {
  std::string_view option;
  std::string_view methods;  // as the note names them
  bool (*reads)(Method method);
};

// Also stands for "extrapolation" in the table below, since the same two methods fit over noise
// scales.
bool reads_factors(Method m) { return m == Method::Zne || m == Method::Pea; }
bool reads_samples(Method m) { return m == Method::Pec; }
bool reads_training(Method m) { return m == Method::Cdr; }
bool learns_noise(Method m) { return m == Method::Pea || m == Method::Pec; }

// "method", "shots" and "seed" have no row, so they never produce a note.
constexpr ReadBy kReadBy[] = {
    {"factors", "zne and pea", reads_factors}, {"extrapolation", "zne and pea", reads_factors},
    {"samples", "pec", reads_samples},         {"training", "cdr", reads_training},
    {"keep", "cdr", reads_training},           {"learn_shots", "pea and pec", learns_noise}};

}  // namespace

// Expects the options that Options::read made from this same JSON. A request that is just a name
// holds no options to pass over, so it yields no notes.
std::vector<std::string> passed_over(const Json& mitigate, const Options& options) {
  std::vector<std::string> notes;
  if (!mitigate.is_object()) return notes;
  const Json* fit = given(mitigate, "extrapolation");
  // Limited to methods that fit, so a non-string value beside another method gets one note, from
  // the loop below, and not two.
  if (fit != nullptr && !fit->is_string() && reads_factors(options.method)) {
    notes.push_back(catalog::passed_over_note("mitigate.extrapolation", *fit, "is not a fit's name",
                                              std::string(name_of(options.extrapolation)) + " used"));
  }
  for (const ReadBy& read_by : kReadBy) {
    if (given(mitigate, read_by.option) == nullptr || read_by.reads(options.method)) continue;
    notes.push_back("mitigate." + std::string(read_by.option) + ": only " + std::string(read_by.methods) +
                    " read it, not " + std::string(name_of(options.method)) + "; passed over");
  }
  return notes;
}

// Checks run from basic to costly, and the first failure is the one reported. The qubit limit
// comes before the pricing, which keeps 4^n at 65536 or less. The shots argument is the job's own
// count and matters only to readout; the mitigation's draws are priced by options.shots.
Status admits(const Options& options, const qasm::Program& program,
              const std::optional<catalog::BuiltinNoise>& noise, std::size_t observables, std::uint64_t shots) {
  if (!noise) return bad("mitigation is of noise: give the job's \"noise\"");
  if (program.steps) {
    return bad("the program measures in the middle, resets after a gate or acts on what it measured; mitigation "
               "takes programs whose measurements all come at the end");
  }
  const std::uint32_t n = program.qubit_count;
  if (n > kMostQubits) {
    return bad(std::to_string(n) + " qubits; mitigation runs each circuit's exact density matrix, up to " +
               std::to_string(kMostQubits) + " qubits");
  }
  if (options.method == Method::Readout) {
    if (shots == 0) return bad("readout mitigation corrects counts: give \"shots\"");
  } else if (observables == 0) {
    return bad(std::string(name_of(options.method)) + " mitigates expectation values: give \"observables\"");
  }
  // A program without gates still counts as one, so its circuits are not priced at zero.
  const double gates = std::max(1.0, static_cast<double>(qasm::Program::standard_gates(program.ops)));
  const double circuits = circuits_of(options);
  // On 8 qubits with factors 1, 3, 5 and 50,000 gates: 65536 × 9 × 50000 is about 2.95e10, just
  // within the limit. Doubles keep the product from wrapping round as an integer could.
  const double work = std::ldexp(1.0, static_cast<int>(2 * n)) * circuits * gates;
  if (work > kMostWork) {
    return bad("about " + text::exponent(work, 1) + " units of work (" + text::display(circuits) + " circuits of " +
               text::display(gates) + " gates on " + std::to_string(n) + " qubits), more than the 3e10 mitigation " +
               "takes");
  }
  // pec with its defaults, 200 samples of 2000 shots, prices 400 values and 800,000 draws for each
  // observable.
  const double values = estimates_of(options) * static_cast<double>(observables);
  const double draws = values * static_cast<double>(options.shots);
  if (draws > kMostDraws) {
    return bad("about " + text::exponent(draws, 1) + " shots drawn (" + text::display(values) + " values of " +
               std::to_string(options.shots) + " shots), more than the 1e9 mitigation takes; give fewer shots");
  }
  return success();
}

}  // namespace kiv_zuverur::engine::mitigate
