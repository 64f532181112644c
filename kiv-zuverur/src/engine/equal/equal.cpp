#include "engine/equal/equal.hpp"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>
#include <utility>

#include "qasm/program.hpp"
#include "numeric/repro.hpp"
#include "splitmix.hpp"
#include "text.hpp"
#include "zuverur_sv/zuverur_sv.hpp"
#include "zuverur_tableau/zuverur_tableau.hpp"

namespace kiv_zuverur::engine::equiv {

namespace {

using json::Json;
using linalg::C;

constexpr double kLeastOverlap = 0.99999999;
constexpr double kPhaseTolerance = 1e-6;
// Outputs equal to the rounding of doubles: every amplitude within this much
// of the other output's once the first input's phase is taken out. Each gate
// applied moves an amplitude by a few units in the last place at most, so the
// allowance grows with the gates applied; a difference in an angle well
// above 1e-12 is never within it.
constexpr double kRoundingFloor = 1e-12;
constexpr double kRoundingPerGate = 4e-15;
constexpr std::uint64_t kRandomSeed = 0x2545F4914F6CDD1DULL;
constexpr std::size_t kRandomInputs = 3;
constexpr double kPi = std::numbers::pi;

std::string phase_over_pi(double phase) { return text::fixed(phase / kPi, 4) + "π"; }

// A JSON number for a phase over π; -0 is written as 0.
Json global_phase(double phase) {
  const double turns = phase / kPi + 0.0;
  return std::isfinite(turns) ? Json(turns) : Json(nullptr);
}

std::vector<Preparation> basis_inputs(std::uint32_t n) {
  std::vector<Preparation> inputs;
  inputs.reserve(std::size_t{1} << n);
  for (std::uint64_t i = 0; i < (std::uint64_t{1} << n); ++i) inputs.push_back(basis(n, i));
  return inputs;
}

std::string basis_label(std::uint32_t n, std::size_t index) { return "|" + bits(n, index) + "⟩"; }

Compared compared_on(std::uint32_t n, std::span<const Preparation> inputs, std::span<const gates::Gate> first,
                     std::span<const gates::Gate> second, std::string_view how,
                     const std::function<std::string(std::size_t)>& label, std::string_view agreeing,
                     const std::atomic<bool>* stop);

// Bit `place` of an index; an index has no bits at 64 and above.
bool bit_of(std::uint64_t index, std::uint32_t place) { return place < 64 && ((index >> place) & 1U) != 0; }

// ⟨b|a⟩ summed in index order.
C overlap(const zuverur_sv::StateVector& a, const zuverur_sv::StateVector& b) {
  C sum{0.0, 0.0};
  for (std::size_t j = 0; j < a.re.size(); ++j) {
    sum.re = sum.re + (b.re[j] * a.re[j] + b.im[j] * a.im[j]);
    sum.im = sum.im + (b.re[j] * a.im[j] - b.im[j] * a.re[j]);
  }
  return sum;
}

// The largest |a_j − w·b_j| over all amplitudes, w a unit phase.
double largest_difference(const zuverur_sv::StateVector& a, const zuverur_sv::StateVector& b, C w) {
  double largest = 0.0;
  for (std::size_t j = 0; j < a.re.size(); ++j) {
    const double re = a.re[j] - (w.re * b.re[j] - w.im * b.im[j]);
    const double im = a.im[j] - (w.re * b.im[j] + w.im * b.re[j]);
    const double d = std::hypot(re, im);
    // Written so that a difference that is not a number is never within.
    if (!(d <= largest)) largest = d;
  }
  return largest;
}

// What an answer that agreed only within the overlap and phase tolerance
// adds to its sentence: the tolerance it used, and that it proves nothing.
std::string within_tolerance(std::size_t inputs) {
  std::string used = "overlap at least " + text::display(kLeastOverlap);
  if (inputs > 1) used += ", one phase within " + text::shortest_exponent(kPhaseTolerance) + " radians";
  return "; equal within this check's tolerance (" + used + "), not to rounding: not a proof";
}

}  // namespace

Json answer(std::string_view verdict, std::string_view how, std::string why) {
  return Json{{"verdict", verdict}, {"how", how}, {"why", std::move(why)}};
}

Json unchecked(std::string why) { return answer("unchecked", "none", std::move(why)); }

// Whether both programs lower to Clifford gates and both tableaus hold them:
// then whether the tableaus are equal; nothing otherwise.
std::optional<bool> same_tableau(std::uint32_t n, const qasm::Program& first, const qasm::Program& second) {
  auto a = qasm::Program::lower_clifford(first.ops);
  if (!a) return std::nullopt;
  auto b = qasm::Program::lower_clifford(second.ops);
  if (!b) return std::nullopt;
  auto ta = zuverur_tableau::Tableau::run(n, a->first);
  if (!ta) return std::nullopt;
  auto tb = zuverur_tableau::Tableau::run(n, b->first);
  if (!tb) return std::nullopt;
  return *ta == *tb;
}

Dense dense_pair(const qasm::Program& first, const qasm::Program& second) {
  Dense out;
  for (auto [program, list] : {std::pair{&first, &out.first}, std::pair{&second, &out.second}}) {
    auto made = program->matrices();
    if (!made) {
      out.failure = "a gate does not apply to the state vector: " + made.error().message;
      return out;
    }
    *list = std::move(*made);
  }
  return out;
}

bool exact_rung_holds(std::uint32_t n, std::size_t first_gates, std::size_t second_gates) {
  const double amplitudes = std::ldexp(1.0, static_cast<int>(n));
  return n <= kWidestExact &&
         (static_cast<double>(first_gates) + static_cast<double>(second_gates)) * amplitudes * amplitudes <=
             kMostExactWork;
}

Compared every_basis_input(std::uint32_t n, std::span<const gates::Gate> first,
                           std::span<const gates::Gate> second, const std::atomic<bool>* stop) {
  const std::vector<Preparation> inputs = basis_inputs(n);
  return compared_on(n, inputs, first, second, "exact", [n](std::size_t i) { return basis_label(n, i); },
                     "every one of the " + std::to_string(inputs.size()) +
                         " basis states gives the same output up to one global phase",
                     stop);
}

Preparation basis(std::uint32_t n, std::uint64_t index) {
  Preparation xs;
  for (std::uint32_t q = 0; q < n; ++q) {
    if (bit_of(index, n - 1 - q)) xs.push_back(gates::one(q, {C{0, 0}, C{1, 0}, C{1, 0}, C{0, 0}}));
  }
  return xs;
}

std::string bits(std::uint32_t n, std::uint64_t index) {
  std::string out(n, '0');
  for (std::uint32_t k = 0; k < n; ++k) {
    if (bit_of(index, n - 1 - k)) out[k] = '1';
  }
  return out;
}

std::vector<Preparation> random_products(std::uint32_t n) {
  splitmix::SplitMix64 draws(kRandomSeed);
  std::vector<Preparation> inputs(kRandomInputs);
  for (Preparation& input : inputs) {
    input.reserve(n);
    for (std::uint32_t q = 0; q < n; ++q) {
      const double u1 = draws.next_double();
      const double u2 = draws.next_double();
      const double u3 = draws.next_double();
      const double h = (u1 * kPi) * 0.5;
      const double phi = u2 * (2 * kPi);
      const double lambda = u3 * (2 * kPi);
      const auto [sin_h, cos_h] = repro::trig::sin_cos(h);
      const auto [sin_l, cos_l] = repro::trig::sin_cos(lambda);
      const auto [sin_p, cos_p] = repro::trig::sin_cos(phi);
      const auto [sin_lp, cos_lp] = repro::trig::sin_cos(lambda + phi);
      // On |0⟩ it makes cos h |0⟩ + e^{iφ} sin h |1⟩.
      input.push_back(gates::one(q, {C{cos_h, 0.0}, C{-(cos_l * sin_h), -(sin_l * sin_h)},
                                     C{cos_p * sin_h, sin_p * sin_h}, C{cos_lp * cos_h, sin_lp * cos_h}}));
    }
  }
  return inputs;
}

std::optional<zuverur_sv::StateVector> state(std::uint32_t n, std::span<const gates::Gate> input,
                                             std::span<const gates::Gate> program, const std::atomic<bool>* stop) {
  auto made = zuverur_sv::StateVector::zero(n);
  if (!made) return std::nullopt;
  zuverur_sv::StateVector s = std::move(*made);
  for (const std::span<const gates::Gate> list : {input, program}) {
    for (std::size_t i = 0; i < list.size(); ++i) {
      if (stop != nullptr && stop->load(std::memory_order_relaxed)) return std::nullopt;
      if (!zuverur_sv::StateVector::check(n, list[i], i)) return std::nullopt;
      s.apply_unchecked(list[i]);
    }
  }
  return s;
}

namespace {

Compared compared_on(std::uint32_t n, std::span<const Preparation> inputs, std::span<const gates::Gate> first,
                     std::span<const gates::Gate> second, std::string_view how,
                     const std::function<std::string(std::size_t)>& label, std::string_view agreeing,
                     const std::atomic<bool>* stop) {
  double first_phase = 0.0;
  C first_unit{1.0, 0.0};
  bool to_rounding = true;
  for (std::size_t k = 0; k < inputs.size(); ++k) {
    const auto a = state(n, inputs[k], first, stop);
    const auto b = a ? state(n, inputs[k], second, stop) : std::nullopt;
    if (stop != nullptr && stop->load(std::memory_order_relaxed)) return {unchecked("stopped before it was settled")};
    if (!a || !b) return {unchecked("a gate does not apply to the state vector")};
    const C o = overlap(*a, *b);
    const double magnitude = std::hypot(o.re, o.im);
    // Only a parameter that is not finite makes amplitudes that are not
    // numbers; such outputs were not compared, whatever the test below says.
    if (!std::isfinite(magnitude)) {
      return {unchecked("on " + label(k) + " the outputs are not numbers: a gate's parameter is not finite")};
    }
    if (magnitude < kLeastOverlap) {
      return {answer("different", how,
                     "on " + label(k) + " the outputs differ: their overlap is " + text::fixed(magnitude, 6))};
    }
    const double phase = std::atan2(o.im, o.re);
    if (k == 0) {
      first_phase = phase;
      first_unit = C{o.re / magnitude, o.im / magnitude};
    } else {
      double d = std::fmod(phase - first_phase + kPi, 2 * kPi);
      if (d < 0) d += 2 * kPi;
      if (std::fabs(d - kPi) > kPhaseTolerance) {
        return {answer("different", how,
                       "on " + label(k) + " the outputs agree only up to a different phase (" +
                           phase_over_pi(phase) + " against " + phase_over_pi(first_phase) +
                           "): a relative phase the circuits do not share")};
      }
    }
    if (to_rounding) {
      const std::size_t applied = inputs[k].size() + first.size() + second.size();
      const double allowance = kRoundingFloor + static_cast<double>(applied) * kRoundingPerGate;
      to_rounding = largest_difference(*a, *b, first_unit) <= allowance;
    }
  }
  std::string why(agreeing);
  if (!to_rounding) why += within_tolerance(inputs.size());
  Json out = answer("equivalent", how, std::move(why));
  out["global_phase"] = global_phase(first_phase);
  return {std::move(out), to_rounding};
}

}  // namespace

Json compare(std::uint32_t n, std::span<const Preparation> inputs, std::span<const gates::Gate> first,
             std::span<const gates::Gate> second, std::string_view how,
             const std::function<std::string(std::size_t)>& label, std::string_view agreeing,
             const std::atomic<bool>* stop) {
  return compared_on(n, inputs, first, second, how, label, agreeing, stop).answer;
}

std::uint64_t dense_bytes(std::uint32_t n) {
  // 2^n taken at most as 2^40, far past any vector made here.
  const std::uint64_t vector = std::uint64_t{16} << std::min(n, 40u);
  return 2 * (vector + vector / 32) + (std::uint64_t{64} << 20);
}

bool proved_equal(const qasm::Program& first, const qasm::Program& second) {
  const std::uint32_t n = first.qubit_count;
  if (n > kWidestExact || second.qubit_count != n) return false;
  if (const auto same = same_tableau(n, first, second)) return *same;
  const Dense dense = dense_pair(first, second);
  if (!dense.failure.empty()) return false;
  // A proof needs every output equal to rounding; agreement only within the
  // ladder's overlap and phase tolerance lets a wrong angle through.
  const Compared compared = every_basis_input(n, dense.first, dense.second);
  return compared.to_rounding && compared.answer["verdict"] == "equivalent";
}

}  // namespace kiv_zuverur::engine::equiv
