#include "engine/verdict/distribution.hpp"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <functional>
#include <map>
#include <span>
#include <string>
#include <vector>

#include "engine/catalog/catalog.hpp"
#include "engine/verdict/verdict.hpp"
#include "json.hpp"
#include "numeric/tolerance.hpp"
#include "qasm/program.hpp"
#include "text.hpp"
#include "zuverur_noisy/zuverur_noisy.hpp"
#include "zuverur_sv/zuverur_sv.hpp"

namespace kiv_zuverur::engine::verdict {

namespace {

constexpr std::uint64_t kBesideBytes = std::uint64_t{256} << 20;
constexpr std::uint32_t kLargestExponent = 40;
constexpr std::uint64_t kFusionWidth = 3;
constexpr std::size_t kMostListedOutcomes = 64;
constexpr std::size_t kMostGaps = 4;

constexpr const char* kByVector = "the state vector, in double precision";
constexpr const char* kByDensity = "the density matrix under the run's noise, in double precision";

Json finite_or_null(double value) { return std::isfinite(value) ? Json(value) : Json(); }

Json gave_way(std::string why, double tolerance) {
  Json record = Json::object();
  record["kind"] = "distribution";
  record["outcome"] = "unchecked";
  record["strength"] = "none";
  record["how"] = "none";
  record["why"] = std::move(why);
  record["tolerance"] = finite_or_null(tolerance);
  return record;
}

// Which bits of a basis index the outcome reads. Each written bit shows the
// qubit last measured into it; the bits that show one qubit form a group, and
// an outcome is a code with one bit per group, the groups ordered by their
// highest bit. Codes in numeric order are then the outcome keys in byte
// order: a key puts the highest bit first, the bits of one group always
// agree, and a bit that no qubit is written to is always '0'.
struct Readout {
  std::vector<std::vector<std::uint32_t>> groups;  // per code bit: the bits it writes
  std::vector<std::uint32_t> places;               // per code bit: the index bit it reads
  // The code of index i as the OR of one table entry per byte of i.
  std::vector<std::array<std::uint32_t, 256>> tables;

  Readout(const qasm::Program& program, std::uint32_t n) {
    std::map<std::uint32_t, std::vector<std::uint32_t>> by_qubit;
    for (const auto& [bit, qubit] : qasm::readout(program.pairs)) {
      if (bit < program.bit_count && qubit < n) by_qubit[qubit].push_back(bit);
    }
    std::vector<std::pair<std::uint32_t, std::uint32_t>> order;  // (highest bit, qubit)
    for (const auto& [qubit, bits] : by_qubit) order.emplace_back(bits.back(), qubit);
    std::sort(order.begin(), order.end());
    for (const auto& [highest, qubit] : order) {
      groups.push_back(by_qubit[qubit]);
      places.push_back(n - 1 - qubit);
    }
    tables.resize((n + 7) / 8);
    for (std::size_t t = 0; t < tables.size(); ++t) {
      for (std::uint32_t v = 0; v < 256; ++v) {
        std::uint32_t code = 0;
        for (std::size_t j = 0; j < places.size(); ++j) {
          const std::uint32_t place = places[j];
          if (place / 8 == t && ((v >> (place % 8)) & 1U) != 0) code |= std::uint32_t{1} << j;
        }
        tables[t][v] = code;
      }
    }
  }

  std::uint64_t outcomes() const { return std::uint64_t{1} << groups.size(); }

  std::uint32_t code(std::uint64_t index) const {
    std::uint32_t code = 0;
    for (std::size_t t = 0; t < tables.size(); ++t) code |= tables[t][(index >> (8 * t)) & 0xFF];
    return code;
  }
};

// Adds each probability to its outcome's entry in index order: entry c of
// `sums` ends as the probability of code c, and above 0 exactly when some
// basis state of non-zero probability reads c (a sum of positive doubles
// never returns to 0).
void accumulate(const Readout& readout, std::span<const double> probabilities, std::span<double> sums) {
  std::fill(sums.begin(), sums.end(), 0.0);
  for (std::uint64_t i = 0; i < probabilities.size(); ++i) {
    const double p = probabilities[i];
    if (p != 0.0) sums[readout.code(i)] += p;
  }
}

// Gaps are ranked in steps of 1e-12: far finer than the four digits a gap is
// written with, far coarser than the rounding of double arithmetic, so two
// gaps that differ by rounding alone (0.5 against 0.5000000000000001, where
// a state was |00⟩ + |11⟩) count as equal and keep their outcome order.
constexpr double kGapSteps = 1e12;

struct Gap {
  std::string outcome;
  double program = 0.0;
  double intent = 0.0;
  double rank = 0.0;
};

// One pass over the rows (the union of both distributions, ascending by
// outcome): the distance, the largest gaps and the outcomes the record lists.
struct Comparison {
  double sum = -0.0;
  std::vector<Gap> gaps;  // at most kMostGaps, largest rank first, equal ranks in outcome order
  std::uint64_t outcomes = 0;
  Json listed = Json::object();

  void row(const std::string& outcome, double p, double q) {
    const double size = std::fabs(p - q);
    sum = sum + size;
    const double rank = std::round(size * kGapSteps);
    const auto at = std::find_if(gaps.begin(), gaps.end(), [&](const Gap& g) { return rank > g.rank; });
    if (at != gaps.end() || gaps.size() < kMostGaps) {
      gaps.insert(at, Gap{outcome, p, q, rank});
      if (gaps.size() > kMostGaps) gaps.pop_back();
    }
  }

  void exact(const std::string& outcome, double p) {
    ++outcomes;
    if (outcomes <= kMostListedOutcomes + 1) listed[outcome] = p;
  }
};

Comparison compare(const Readout& readout, std::uint32_t bit_count, std::span<const double> sums,
                   const std::map<std::string, double, std::less<>>& stated) {
  Comparison out;
  std::string key(bit_count, '0');
  std::uint32_t shown = 0;  // the code `key` spells
  auto next = stated.begin();
  for (std::uint32_t code = 0; code < sums.size(); ++code) {
    const double p = sums[code];
    if (!(p > 0.0)) continue;
    for (std::uint32_t diff = code ^ shown; diff != 0; diff &= diff - 1) {
      for (const std::uint32_t bit : readout.groups[static_cast<std::size_t>(std::countr_zero(diff))]) {
        key[bit_count - 1 - bit] ^= 1;
      }
    }
    shown = code;
    while (next != stated.end() && next->first < key) {
      out.row(next->first, 0.0, next->second);
      ++next;
    }
    double q = 0.0;
    if (next != stated.end() && next->first == key) q = (next++)->second;
    out.row(key, p, q);
    out.exact(key, p);
  }
  for (; next != stated.end(); ++next) out.row(next->first, 0.0, next->second);
  return out;
}

std::string gaps_text(const std::vector<Gap>& gaps) {
  std::string out;
  for (const Gap& g : gaps) {
    if (!out.empty()) out += ", ";
    out += g.outcome + " " + text::fixed(g.program, 4) + " against " + text::display(g.intent);
  }
  return out;
}

}  // namespace

std::uint64_t exact_distribution_bytes(std::uint32_t qubits, bool noise) {
  const std::uint64_t exponent =
      std::min<std::uint64_t>(noise ? std::uint64_t{2} * qubits : std::uint64_t{qubits}, kLargestExponent);
  const std::uint64_t m = std::uint64_t{16} << exponent;
  return m + m / 32 + kBesideBytes;
}

Result<Json> distribution(const Json& intent, const qasm::Program& program, const catalog::BuiltinNoise* noise,
                          std::uint64_t memory_bound) {
  const double tolerance = json::number_member(intent, "tolerance").value_or(tolerance::kSameProbability);
  std::map<std::string, double, std::less<>> stated;
  if (const Json* given = json::member(intent, "distribution"); given != nullptr && given->is_object()) {
    for (const auto& [outcome, p] : given->items()) stated[outcome] = p.is_number() ? p.get<double>() : 0.0;
  }

  if (program.steps.has_value()) {
    return gave_way(
        "the program measures in the middle, resets after a gate or acts on what it measured; this check computes "
        "the distribution of programs whose measurements all come at the end",
        tolerance);
  }
  const std::uint32_t n = program.qubit_count;
  const std::uint64_t need = exact_distribution_bytes(n, noise != nullptr);
  if (noise != nullptr && (n > zuverur_noisy::kMaxQubits || need > memory_bound)) {
    return gave_way(std::to_string(n) + " qubits under noise: the density matrix needs about " + mib(need) +
                        ", more than this job was admitted with (" + mib(memory_bound) + ")",
                    tolerance);
  }
  if (noise == nullptr && n > kWidestExactVector) {
    return gave_way(std::to_string(n) + " qubits: wider than this check computes a distribution (" +
                        std::to_string(kWidestExactVector) + " qubits)",
                    tolerance);
  }
  if (noise == nullptr && need > memory_bound) {
    return gave_way(std::to_string(n) + " qubits: the state vector needs about " + mib(need) +
                        ", more than this job was admitted with (" + mib(memory_bound) + ")",
                    tolerance);
  }

  KIV_TRY(const std::vector<gates::Gate> gates, program.matrices());
  const Readout readout(program, n);
  Comparison found;
  const char* how = nullptr;
  const char* by = nullptr;
  if (noise != nullptr) {
    auto evolved = zuverur_noisy::DensityMatrix::evolve(gates, n, *noise);
    if (!evolved.ok()) return evolved.error().to_error();
    const std::vector<double> probabilities = evolved->probabilities(noise->readout);
    std::vector<double> sums(readout.outcomes());
    accumulate(readout, probabilities, sums);
    found = compare(readout, program.bit_count, sums, stated);
    how = "density_matrix";
    by = kByDensity;
  } else {
    auto state = zuverur_sv::StateVector::zero(n);
    if (!state.ok()) return state.error().to_error();
    const auto ran = state->run_scheduled(gates, kFusionWidth);
    if (!ran.ok()) return ran.error().to_error();
    // The probabilities overwrite the real parts and the sums the imaginary
    // ones: no more memory than the state itself.
    double* re = state->re.data();
    double* im = state->im.data();
    for (std::size_t i = 0; i < state->re.size(); ++i) re[i] = re[i] * re[i] + im[i] * im[i];
    const std::span<double> sums = state->im.span().first(readout.outcomes());
    accumulate(readout, state->re.span(), sums);
    found = compare(readout, program.bit_count, sums, stated);
    how = "statevector";
    by = kByVector;
  }

  const double distance = found.sum / 2;
  const bool holds = tolerance >= distance;
  Json record = Json::object();
  record["kind"] = "distribution";
  record["outcome"] = holds ? "holds" : "fails";
  record["strength"] = "proof";
  record["how"] = how;
  if (holds) {
    record["why"] = "the exact distribution of the measured bits is within " + text::display(tolerance) +
                    " of the intent's (total variation distance " + text::exponent(distance, 3) + "), computed by " +
                    by;
  } else {
    record["why"] = "the exact distribution of the measured bits is " + text::fixed(distance, 4) +
                    " from the intent's in total variation distance, past the tolerance " + text::display(tolerance) +
                    ", computed by " + by + "; the largest gaps: " + gaps_text(found.gaps);
  }
  record["distance"] = finite_or_null(distance);
  record["tolerance"] = finite_or_null(tolerance);
  record["outcomes"] = found.outcomes;
  if (found.outcomes <= kMostListedOutcomes) record["distribution"] = std::move(found.listed);
  if (!holds) {
    Json gaps = Json::array();
    for (const Gap& g : found.gaps) {
      gaps.push_back(Json::object(
          {{"outcome", g.outcome}, {"program", finite_or_null(g.program)}, {"intent", finite_or_null(g.intent)}}));
    }
    record["largest_gaps"] = std::move(gaps);
  }
  return record;
}

}  // namespace kiv_zuverur::engine::verdict
