/*
 * Runs a program at several noise factors and carries the sampled values back to factor 0. zne
 * raises the noise by folding the gates, pea by composing extra learned noise onto each gate; both
 * pass the exact values of a factor to Scales, which samples them. Once add() has run for the
 * factors, rows() extrapolates per observable. Random streams are numbered in call order, so a run
 * repeats for a given seed, but its numbers depend on the order of factors and observables.
 */
#include "engine/mitigate/scales.hpp"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>

#include "engine/catalog/catalog.hpp"
#include "engine/mitigate/exact.hpp"
#include "engine/mitigate/learn.hpp"
#include "engine/mitigate/run.hpp"
#include "qasm/program.hpp"
#include "qasm/value.hpp"
#include "numeric/repro.hpp"
#include "text.hpp"

namespace kiv_zuverur::engine::mitigate {

using Json = nlohmann::ordered_json;

namespace {

// How far a folded program's ideal values may stray from the program's.
constexpr double kFoldingTolerance = 1e-9;

// The least-squares intercept's coefficients: the value is Σ c_j·y_j.
std::vector<double> intercept_coefficients(const std::vector<Point>& points) {
  const auto n = static_cast<double>(points.size());
  double sum = 0;
  for (const Point& p : points) sum += p.x;
  const double mean = sum / n;
  double sxx = 0;
  for (const Point& p : points) sxx += (p.x - mean) * (p.x - mean);
  std::vector<double> c;
  c.reserve(points.size());
  // The intercept is the mean of y minus the slope times the mean of x, written here as one weight
  // per point. For x = 1 and 3 the mean is 2, sxx is 2 and the weights are 1.5 and −0.5. The x
  // values must not all be equal, or sxx is 0.
  for (const Point& p : points) c.push_back(1 / n - (p.x - mean) * mean / sxx);
  return c;
}

std::vector<double> richardson_coefficients(const std::vector<Point>& points) {
  std::vector<double> c;
  c.reserve(points.size());
  for (std::size_t j = 0; j < points.size(); ++j) {
    double product = 1;
    for (std::size_t k = 0; k < points.size(); ++k) {
      // These are Lagrange weights at x = 0, the polynomial through the points evaluated there.
      // Factors 1, 3 and 5 give 1.875, −1.25 and 0.375, which sum to 1, so a constant stays
      // unchanged. Two equal factors would divide by zero.
      if (k != j) product *= (0 - points[k].x) / (points[j].x - points[k].x);
    }
    c.push_back(product);
  }
  return c;
}

// The sampled estimate of an exact value and its standard error.
Point estimate(double factor, double exact_value, std::uint64_t shots, std::uint64_t seed, std::uint64_t stream_number) {
  splitmix::SplitMix64 random = stream(seed, stream_number);
  const double y = shot_estimate(exact_value, shots, random);
  return Point{factor, y, shot_stderr(y, shots)};
}

// The gate with the conjugate transpose of its matrix.
gates::Gate inverse(const gates::Gate& gate) {
  gates::Gate out = gate;
  const std::size_t dim = std::size_t{1} << gate.qubits.size();
  for (std::size_t r = 0; r < dim; ++r) {
    for (std::size_t c = 0; c < dim; ++c) {
      // Row and column are swapped in a row-major matrix and the result goes to a copy, so entries
      // still to be read stay unchanged. For a unitary gate this is the inverse.
      const linalg::C entry = gate.matrix[c * dim + r];
      out.matrix[r * dim + c] = linalg::C{entry.re, -entry.im};
    }
  }
  return out;
}

// The scales' points per observable, the record of each scale, and the rows
// after extrapolating.
struct Scales {
  std::vector<std::vector<Point>> points;  // per observable, in factor order
  Json records = Json::array();
  std::uint64_t next_stream = 1;

  explicit Scales(std::size_t observables) : points(observables) {}

  // Estimates the exact values at one factor; returns the record's "values".
  Json add(double factor, const std::vector<double>& exact_values, const Options& options) {
    Json values = Json::array();
    for (std::size_t k = 0; k < exact_values.size(); ++k) {
      // With two observables, the second factor's second value takes stream 4. Reordering either
      // loop changes the sampled numbers.
      const Point p = estimate(factor, exact_values[k], options.shots, options.seed, next_stream++);
      points[k].push_back(p);
      Json value = Json::object();
      value["value"] = number(p.y);
      value["stderr"] = number(p.s);
      values.push_back(std::move(value));
    }
    return values;
  }

  Result<Json> rows(const Frame& frame) const {
    Json out = Json::array();
    for (std::size_t k = 0; k < points.size(); ++k) {
      KIV_TRY(const Extrapolated fit, extrapolate(frame.options.extrapolation, points[k]));
      // The point at factor 1 supplies the row's raw value. Without one the first listed factor
      // stands in, 5 for the factors [5, 3], so at least one point must have been added.
      const auto one = std::find_if(points[k].begin(), points[k].end(), [](const Point& p) { return p.x == 1.0; });
      const Point& reference = one == points[k].end() ? points[k].front() : *one;
      out.push_back(row(reference.y, reference.s, fit.value, fit.stderr, frame.ideal[k], frame.observables[k]));
    }
    return out;
  }
};

}  // namespace

Result<Extrapolated> extrapolate(Extrapolation method, const std::vector<Point>& points) {
  if (method == Extrapolation::Exponential) {
    const bool negative = !points.empty() && std::signbit(points.front().y);
    for (const Point& p : points) {
      // The fit takes ln|y| and puts one common sign back at the end, so mixed signs cannot be
      // represented. NaN needs its own test because it is not equal to 0 and may carry the same
      // sign bit.
      if (std::isnan(p.y) || p.y == 0 || std::signbit(p.y) != negative) {
        return bad("exponential extrapolation needs the values to keep one sign and never be zero: use linear or "
                   "richardson");
      }
    }
  }
  // Linear and exponential share the intercept weights: an exponential decay is a straight line in
  // ln|y|, whose intercept is the logarithm of the magnitude at zero.
  const std::vector<double> c =
      method == Extrapolation::Richardson ? richardson_coefficients(points) : intercept_coefficients(points);
  double value = 0, variance = 0;
  if (method == Extrapolation::Exponential) {
    double log_sum = 0;
    for (std::size_t j = 0; j < points.size(); ++j) log_sum += c[j] * qasm::value::ln(std::fabs(points[j].y));
    value = repro::exp(log_sum);
    if (std::signbit(points.front().y)) value = -value;
    for (std::size_t j = 0; j < points.size(); ++j) {
      // To first order s / y is the error of ln|y|, and squaring drops its sign. Multiplying by
      // |value| below turns the sum back into an absolute error.
      const double relative = points[j].s / points[j].y;
      variance += c[j] * c[j] * (relative * relative);
    }
    return Extrapolated{value, std::fabs(value) * std::sqrt(variance)};
  }
  for (std::size_t j = 0; j < points.size(); ++j) {
    value += c[j] * points[j].y;
    // For 0.8 ± 0.01 at factor 1 and 0.5 ± 0.02 at factor 3, the value is 1.5·0.8 − 0.5·0.5 = 0.95
    // and the error √(0.000225 + 0.0001) ≈ 0.018.
    variance += c[j] * c[j] * (points[j].s * points[j].s);
  }
  return Extrapolated{value, std::sqrt(variance)};
}

Result<Outcome> zne(const Frame& frame) {
  const std::uint32_t n = frame.program.qubit_count;
  std::vector<gates::Gate> inverse_list;
  inverse_list.reserve(frame.gates.size());
  // The inverse of a product is the inverses in reverse order, hence the backward walk.
  for (auto gate = frame.gates.rbegin(); gate != frame.gates.rend(); ++gate) inverse_list.push_back(inverse(*gate));
  Scales scales(frame.observables.size());
  double largest = 0;
  for (const double factor : frame.options.factors) {
    std::vector<gates::Gate> folded = frame.gates;
    // Factor 5 gives 2 folds: the program followed by two rounds of inverse and program, five
    // times the gates. The cast and the division truncate, so only odd whole factors are met
    // exactly. The subtraction is unsigned and needs a factor of at least 1.
    const auto folds = (static_cast<std::uint64_t>(factor) - 1) / 2;
    for (std::uint64_t f = 0; f < folds; ++f) {
      folded.insert(folded.end(), inverse_list.begin(), inverse_list.end());
      folded.insert(folded.end(), frame.gates.begin(), frame.gates.end());
    }
    KIV_TRY(const std::vector<double> folded_ideal, ideal(n, folded, frame.observables));
    for (std::size_t k = 0; k < folded_ideal.size(); ++k) {
      const double difference = std::fabs(folded_ideal[k] - frame.ideal[k]);
      if (difference > largest) largest = difference;
    }
    // Noise is attached after folding, so the inserted gates are noisy like the original ones.
    KIV_TRY(const std::vector<double> values, exact(n, steps_of(folded, frame.noise), frame.observables));
    Json record = Json::object();
    record["factor"] = number(factor);
    record["gates"] = static_cast<std::uint64_t>(folded.size());
    record["values"] = scales.add(factor, values, frame.options);
    scales.records.push_back(std::move(record));
  }
  // Folding must leave the noise-free values alone; a larger shift would be extrapolated as if
  // noise had caused it.
  if (largest > kFoldingTolerance) {
    return bad("a folded program differs from the program by " + text::shortest_exponent(largest) +
               " without noise");
  }
  Outcome outcome;
  KIV_TRY(outcome.rows, scales.rows(frame));
  outcome.details["scales"] = std::move(scales.records);
  Json check = Json::object();
  check["how"] = "each folded program's ideal values against the program's, on the state vector";
  check["largest_difference"] = number(largest);
  outcome.details["folding_check"] = std::move(check);
  outcome.circuits = frame.options.factors.size();
  return outcome;
}

Result<Outcome> pea(const Frame& frame) {
  const std::uint32_t n = frame.program.qubit_count;
  const Options& options = frame.options;
  // A gate on any number of qubits other than two counts as single. The gate loop below splits the
  // same way; if the two diverged, a gate could lack its model and hit the fault there.
  const bool any_single = std::any_of(frame.gates.begin(), frame.gates.end(),
                                      [](const gates::Gate& g) { return g.qubits.size() != 2; });
  const bool any_pair = std::any_of(frame.gates.begin(), frame.gates.end(),
                                    [](const gates::Gate& g) { return g.qubits.size() == 2; });
  std::optional<Learned> single, pair;
  // Only the models some gate needs are learned, and the XOR gives the two learnings different
  // seeds.
  if (any_single) single = learn(1, native(frame.noise, 1).values, options.learn_shots, options.seed ^ 1);
  if (any_pair) pair = learn(2, native(frame.noise, 2).values, options.learn_shots, options.seed ^ 2);
  Scales scales(frame.observables.size());
  for (const double factor : options.factors) {
    const auto extra = [&](const std::optional<Learned>& model, const char* which) {
      if (!model) internal_fault(which);
      std::vector<double> scaled = model->learned;
      // Only the excess over the native noise is scaled: factor 1.5 adds half the learned rates,
      // factor 1 adds none.
      for (double& rate : scaled) rate = rate * (factor - 1);
      return fidelities_of(model->qubits, scaled);
    };
    const std::optional<Fidelities> single_extra =
        single ? std::optional<Fidelities>(extra(single, "a qubit's model")) : std::nullopt;
    const std::optional<Fidelities> pair_extra =
        pair ? std::optional<Fidelities>(extra(pair, "a pair's model")) : std::nullopt;
    std::vector<zuverur_noisy::Step> steps;
    steps.reserve(3 * frame.gates.size());
    for (const gates::Gate& gate : frame.gates) {
      steps.push_back(zuverur_noisy::Step{zuverur_noisy::Step::Unitary{gate}});
      const bool two = gate.qubits.size() == 2;
      const std::optional<Fidelities>& amplified = two ? pair_extra : single_extra;
      if (!amplified) internal_fault(two ? "a pair's model" : "a qubit's model");
      // Pauli channels compose by multiplying their fidelities, so the product is the native noise
      // together with the extra noise.
      noise_steps(mul(native(frame.noise, gate.qubits.size()), *amplified), gate.qubits, steps);
    }
    KIV_TRY(const std::vector<double> values, exact(n, steps, frame.observables));
    Json record = Json::object();
    record["factor"] = number(factor);
    record["values"] = scales.add(factor, values, options);
    scales.records.push_back(std::move(record));
  }
  Outcome outcome;
  KIV_TRY(outcome.rows, scales.rows(frame));
  outcome.details["scales"] = std::move(scales.records);
  Json learned = Json::array();
  if (single) learned.push_back(Learned::summary(*single));
  if (pair) learned.push_back(Learned::summary(*pair));
  outcome.details["learned"] = std::move(learned);
  outcome.details["learning"] = kLearningSentence;
  // One circuit is counted per factor; the learning is not included.
  outcome.circuits = options.factors.size();
  return outcome;
}

}  // namespace kiv_zuverur::engine::mitigate
