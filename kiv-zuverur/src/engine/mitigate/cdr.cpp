// Clifford data regression: near-Clifford training circuits made from the
// program, a straight line fitted from their noisy to their ideal values, and
// that line applied to the program's own noisy value.
#include "engine/mitigate/cdr.hpp"

#include <nlohmann/json.hpp>

#include <cmath>
#include <set>

#include "engine/catalog/catalog.hpp"
#include "engine/mitigate/mitigate.hpp"
#include "engine/mitigate/exact.hpp"
#include "engine/mitigate/run.hpp"
#include "engine/synth/lower.hpp"
#include "numeric/tolerance.hpp"
#include "qasm/gate_table.hpp"
#include "qasm/program.hpp"

namespace kiv_zuverur::engine::mitigate {

using Json = nlohmann::ordered_json;

namespace {

// Literal for π, used both to sort angles into Clifford and non-Clifford and to build the
// quarter-turn replacements.
constexpr double kPi = 3.141592653589793;

// Whether a lowered op is outside the Clifford group: t, tdg, or an rz off
// the multiples of π/2.
bool non_clifford(const qasm::Op& op) {
  if (qasm::gate_record(op.kind).t_count > 0) return true;
  if (op.kind != qasm::Kind::Rz) return false;
  // In units of π/4 a Clifford rz sits on an even integer: π/2 gives 2 and is Clifford, π/4 gives
  // 1 and is not, and 0.3 gives about 0.38, which the tolerance test below catches.
  const double x = op.params.at(0) / (kPi / 4);
  const double r = std::round(x);
  // Written as a negated <= so that a NaN angle, which fails every comparison, counts as
  // non-Clifford.
  if (!(std::fabs(x - r) <= tolerance::kExactMultiple)) return true;
  // fmod keeps the sign of r, so −π/4 gives −1 here; comparing with zero covers both signs.
  return std::fmod(r, 2.0) != 0;
}

// The rotation angle of a non-Clifford op: a T gate's is its fixed phase.
double angle_of(const qasm::Op& op) {
  // Called on ops that non_clifford accepted, so an op without a T count is an rz and has a first
  // parameter.
  const qasm::GateRecord& record = qasm::gate_record(op.kind);
  if (record.t_count > 0 && record.phase) return *record.phase;
  return op.params.at(0);
}

// Keeps the source's registers and pairs around a new op list, so the result acts on the same
// qubits; every other field stays at its default.
qasm::Program rebuilt(const qasm::Program& source, std::vector<qasm::Op> ops) {
  qasm::Program program;
  program.ops = std::move(ops);
  program.pairs = source.pairs;
  program.qubit_count = source.qubit_count;
  program.bit_count = source.bit_count;
  return program;
}

}  // namespace

// Least squares in centred form: the means first, then the sums about them. For x = 0, 1, 2 and y
// = 0, 1, 3 the means are 1 and 4/3, sxx is 2 and sxy is 3, so the slope is 1.5 and the intercept
// −1/6. y must be at least as long as x.
Result<Fit> fit_line(const std::vector<double>& x, const std::vector<double>& y, const std::string& label) {
  const auto n = static_cast<double>(x.size());
  double sum_x = 0, sum_y = 0;
  for (std::size_t i = 0; i < x.size(); ++i) {
    sum_x += x[i];
    sum_y += y[i];
  }
  Fit fit;
  fit.mean_x = sum_x / n;
  const double mean_y = sum_y / n;
  double syy = 0, sxy = 0;
  for (std::size_t i = 0; i < x.size(); ++i) {
    fit.sxx += (x[i] - fit.mean_x) * (x[i] - fit.mean_x);
    syy += (y[i] - mean_y) * (y[i] - mean_y);
    sxy += (x[i] - fit.mean_x) * (y[i] - mean_y);
  }
  // Must come before the division by sxx. A flat y is refused as well, since its line would send
  // every noisy value to one constant. A single point, or none, has zero spread and ends here too.
  if (fit.sxx < tolerance::kNoSpread || syy < tolerance::kNoSpread) {
    return bad(label +
               ": the training circuits' values do not vary, so no line can be fitted; give more training circuits or "
               "keep fewer non-Clifford gates");
  }
  fit.slope = sxy / fit.sxx;
  fit.intercept = mean_y - fit.slope * fit.mean_x;
  double rss = 0;
  for (std::size_t i = 0; i < x.size(); ++i) {
    const double residual = y[i] - fit.slope * x[i] - fit.intercept;
    rss += residual * residual;
  }
  // Two parameters were fitted, hence n − 2; the floor of 1 keeps two points from dividing by
  // zero.
  fit.variance = rss / std::max(n - 2, 1.0);
  return fit;
}

// Draws come from numbered streams, t for training circuit t and later numbers for the program's
// own estimates, so the same request and seed repeat the same result.
Result<Outcome> cdr(const Frame& frame) {
  const Options& options = frame.options;
  const std::uint32_t n = frame.program.qubit_count;
  auto standard = frame.program.lowered_lines();
  if (!standard.ok()) return standard.error().to_error();
  std::vector<qasm::Op> lowered;
  for (const qasm::Op& op : standard->first.ops) {
    for (qasm::Op& each : synth::lower::lower(op)) lowered.push_back(std::move(each));
  }
  // Indices into `lowered`; they hold for every training circuit because a replacement swaps one
  // op for one op.
  std::vector<std::size_t> positions;
  for (std::size_t i = 0; i < lowered.size(); ++i) {
    if (non_clifford(lowered[i])) positions.push_back(i);
  }
  if (positions.empty()) {
    return bad("cdr trains on near-Clifford versions of the program, and this program has no non-Clifford gate to "
               "vary: its noisy value is already all a Clifford simulation can say");
  }
  // At least one non-Clifford gate is replaced in each training circuit: with one such gate, keep
  // 5 becomes 0. The empty case has returned above, so the subtraction cannot wrap.
  const std::size_t kept_count = std::min<std::size_t>(options.keep, positions.size() - 1);
  const std::size_t count = frame.observables.size();
  std::vector<std::vector<double>> xs(count), ys(count);
  for (std::uint64_t t = 1; t <= options.training; ++t) {
    splitmix::SplitMix64 random = stream(options.seed, t);
    // A set, so a repeated draw adds nothing and the loop goes on to kept_count distinct
    // positions; it can finish because kept_count is below positions.size().
    std::set<std::size_t> kept;
    while (kept.size() < kept_count) kept.insert(positions[random.next() % positions.size()]);
    std::vector<qasm::Op> ops = qasm::copy_ops(lowered);
    for (const std::size_t position : positions) {
      if (kept.contains(position)) continue;
      const double theta = angle_of(ops[position]);
      // Rounds to a neighbouring quarter turn at random, weighted so that the mean angle is theta.
      // For 0.3, base is 0 and frac about 0.19, so π/2 is taken about 19% of the time; for −π/4,
      // floor gives base −π/2 and frac 0.5.
      const double base = std::floor(theta / (kPi / 2)) * (kPi / 2);
      const double frac = (theta - base) / (kPi / 2);
      const double angle = random.next_double() < frac ? base + kPi / 2 : base;
      ops[position] = qasm::Op{qasm::Kind::Rz, {ops[position].qubits.at(0)}, {angle}};
    }
    KIV_TRY(const std::vector<gates::Gate> gates, rebuilt(frame.program, std::move(ops)).matrices());
    KIV_TRY(const std::vector<double> ideals, ideal(n, gates, frame.observables));
    // steps_of picks noise by a gate's qubits alone, and a replacement keeps its qubit, so
    // training circuits meet the same noise as the program.
    KIV_TRY(const std::vector<double> noisy, exact(n, steps_of(gates, frame.noise), frame.observables));
    for (std::size_t o = 0; o < count; ++o) {
      // x carries shot noise as a measured value would, while y stays exact. The draws continue
      // the stream that chose the gates, so their order affects the result.
      xs[o].push_back(shot_estimate(noisy[o], options.shots, random));
      ys[o].push_back(ideals[o]);
    }
  }
  // The program runs in its lowered form too, since the line was learned under the noise of that
  // gate sequence.
  KIV_TRY(const std::vector<gates::Gate> gates, rebuilt(frame.program, std::move(lowered)).matrices());
  KIV_TRY(const std::vector<double> noisy, exact(n, steps_of(gates, frame.noise), frame.observables));
  Outcome outcome;
  Json fits = Json::array();
  const auto points = static_cast<double>(options.training);
  for (std::size_t o = 0; o < count; ++o) {
    const catalog::Observable& observable = frame.observables[o];
    KIV_TRY(const Fit fit, fit_line(xs[o], ys[o], observable.label));
    // Numbered past the training circuits: with 12 of them, the observables take streams 13, 14
    // and so on.
    splitmix::SplitMix64 random = stream(options.seed, options.training + 1 + o);
    const double r = shot_estimate(noisy[o], options.shots, random);
    const double raw_stderr = shot_stderr(r, options.shots);
    // Grows as r moves away from the training mean, where the line is less certain; fit_line has
    // already refused an sxx too small to divide by.
    const double spread = (r - fit.mean_x) * (r - fit.mean_x) / fit.sxx;
    // Prediction error of a fitted line at a new point, plus the program's own shot error carried
    // through the slope.
    const double stderr = std::sqrt((1 + 1 / points + spread) * fit.variance +
                                    (fit.slope * fit.slope) * (raw_stderr * raw_stderr));
    outcome.rows.push_back(row(r, raw_stderr, fit.slope * r + fit.intercept, stderr, frame.ideal[o], observable));
    Json record = Json::object();
    record["observable"] = observable.label;
    record["slope"] = number(fit.slope);
    record["intercept"] = number(fit.intercept);
    record["residual"] = number(std::sqrt(fit.variance));
    fits.push_back(std::move(record));
  }
  outcome.details["training"] = options.training;
  outcome.details["non_clifford_gates"] = positions.size();
  outcome.details["kept_per_circuit"] = kept_count;
  outcome.details["fits"] = std::move(fits);
  outcome.details["program"] = "lowered to the compile basis (h x y z s sdg t tdg cx cz swap rz)";
  // The extra circuit is the program itself; the observables share the circuits and do not
  // multiply them.
  outcome.circuits = options.training + 1;
  return outcome;
}

}  // namespace kiv_zuverur::engine::mitigate
