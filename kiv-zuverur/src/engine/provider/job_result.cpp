#include "engine/provider/job_result.hpp"

#include <algorithm>
#include <cmath>
#include <map>
#include <string_view>
#include <utility>

#include "engine/schema.hpp"
#include "json.hpp"
#include "text.hpp"

namespace kiv_zuverur::engine::provider {

namespace {

using u128 = unsigned __int128;
constexpr double kPi = 3.141592653589793;

constexpr std::string_view kProcessorNote =
    "counts from the processor the provider names, read as counts_source says (shot records, the provider's own "
    "counts, or counts rebuilt from probabilities); not reproducible by recomputation: the same job run again gives "
    "other counts, and no simulation stands in for them; what was set off at the provider, and what was left to its "
    "defaults, is in execution";
constexpr std::string_view kSimulatorNote =
    "counts from the provider's simulator or emulator, as provider.provenance names it, not measured on any device: "
    "classical software's sample of the program, read as counts_source says; they show what that software gives, "
    "under whatever noise it models, not what a device would";
constexpr std::string_view kApproximateClause =
    "; the provider states this simulator is approximate, so its counts may depart from the program's exact "
    "distribution by more than the shots alone";
constexpr std::string_view kIdealNote =
    "the circuit's exact distribution over its classical bits, by the bit-exact state vector here, against the "
    "provider's counts: the total variation distance, the Hellinger fidelity, and the distance this many shots of the "
    "exact distribution would leave on average (by the normal approximation); a distance well above that is the "
    "device's or the simulator's error, or a program not run as sent";

std::string decimal(u128 value) {
  std::string digits;
  do {
    digits.insert(digits.begin(), static_cast<char>('0' + static_cast<int>(value % 10)));
    value /= 10;
  } while (value != 0);
  return digits;
}

// 2^n in decimal, for any n.
std::string power_of_two(std::uint32_t n) {
  std::string digits = "1";  // least significant digit first
  for (std::uint32_t i = 0; i < n; ++i) {
    int carry = 0;
    for (char& d : digits) {
      const int twice = (d - '0') * 2 + carry;
      d = static_cast<char>('0' + twice % 10);
      carry = twice / 10;
    }
    if (carry != 0) digits.push_back(static_cast<char>('0' + carry));
  }
  return std::string(digits.rbegin(), digits.rend());
}

Json finite_or_null(double value) { return std::isfinite(value) ? Json(value) : Json(nullptr); }

// The bit strings of a program's classical bits, held as numbers while they
// are counted and compared. Every bit string has the program's bit count for
// its length and a bit that no qubit is measured into is always "0", so the
// byte order of the strings is the order of the numbers formed by the
// measured bits alone, the highest-numbered bit most significant. Programs
// that measure more than 64 distinct bits keep the strings themselves.
class BitStrings {
 public:
  explicit BitStrings(const qasm::Program& program) : program_(program) {
    for (const auto& [qubit, bit] : program.pairs) {
      if (bit < program.bit_count) measured_.push_back(bit);
    }
    std::sort(measured_.begin(), measured_.end());
    measured_.erase(std::unique(measured_.begin(), measured_.end()), measured_.end());
  }

  bool fit_numbers() const { return measured_.size() <= 64; }

  // The bits register value `value` leaves: bit c is 1 when a qubit measured
  // into it read 1.
  std::uint64_t number_of(std::uint64_t value) const {
    std::uint64_t key = 0;
    for (const auto& [qubit, bit] : program_.pairs) {
      if (qubit < 64 && bit < program_.bit_count && ((value >> qubit) & 1U) != 0) key |= std::uint64_t{1} << rank(bit);
    }
    return key;
  }
  std::string text_of(std::uint64_t key) const {
    std::string bits(program_.bit_count, '0');
    for (std::size_t r = 0; r < measured_.size(); ++r) {
      if (((key >> r) & 1U) != 0) bits[program_.bit_count - 1 - measured_[r]] = '1';
    }
    return bits;
  }
  // The highest-numbered bit stands first.
  std::string text_of_value(std::uint64_t value) const {
    std::string bits(program_.bit_count, '0');
    for (const auto& [qubit, bit] : program_.pairs) {
      if (qubit < 64 && bit < program_.bit_count && ((value >> qubit) & 1U) != 0) bits[program_.bit_count - 1 - bit] = '1';
    }
    return bits;
  }

 private:
  std::size_t rank(std::uint32_t bit) const {
    return static_cast<std::size_t>(std::lower_bound(measured_.begin(), measured_.end(), bit) - measured_.begin());
  }

  const qasm::Program& program_;
  std::vector<std::uint32_t> measured_;  // distinct, ascending
};

// How one kind of key is made from a register value and written out.
struct NumberKeys {
  const BitStrings& strings;
  std::uint64_t of(std::uint64_t value) const { return strings.number_of(value); }
  std::string text(std::uint64_t key) const { return strings.text_of(key); }
};
struct TextKeys {
  const BitStrings& strings;
  std::string of(std::uint64_t value) const { return strings.text_of_value(value); }
  std::string text(const std::string& key) const { return key; }
};

Json not_computed(std::string why) {
  Json ideal = Json::object();
  ideal["computed"] = false;
  ideal["why"] = std::move(why);
  return ideal;
}

// The exact distribution over the classical bits, ascending by key, or why
// there is none. Each key's probability is summed in ascending order of the
// register values that give it.
template <class Keys>
Result<std::vector<std::pair<decltype(std::declval<Keys>().of(0)), double>>> exact_distribution(const Request& request,
                                                                                               const Keys& keys) {
  using Key = decltype(keys.of(0));
  const std::uint32_t n = request.program.qubit_count;
  if (n > kMostIdealQubits) {
    return Error{std::to_string(n) + " qubits; the exact distribution is set beside a result of at most " +
                 std::to_string(kMostIdealQubits)};
  }
  auto state = request.circuit.simulate_from();
  if (!state.ok()) return Error{state.error().message()};
  const auto weight = [](const quantum::Amplitude& a) {
    const auto square = [](std::int64_t x) {
      const u128 m = static_cast<u128>(x < 0 ? -static_cast<__int128>(x) : static_cast<__int128>(x));
      return m * m;
    };
    return square(a.re) + square(a.im);
  };
  u128 sum = 0;
  for (const quantum::Amplitude& a : state->amplitudes) sum += weight(a);
  if (sum == 0) return Error{"the circuit's state has no weight"};
  std::vector<std::pair<Key, double>> terms;
  for (std::size_t i = 0; i < state->amplitudes.size(); ++i) {
    const double p = static_cast<double>(weight(state->amplitudes[i])) / static_cast<double>(sum);
    if (p > kLeastIdealProbability) terms.emplace_back(keys.of(i), p);
  }
  std::stable_sort(terms.begin(), terms.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<std::pair<Key, double>> distribution;
  for (auto& [key, p] : terms) {
    if (!distribution.empty() && distribution.back().first == key) {
      distribution.back().second += p;
    } else {
      distribution.emplace_back(std::move(key), p);
    }
  }
  return distribution;
}

template <class Keys, class Key>
Json ideal_of(const Request& request, const Keys& keys, const std::map<Key, std::uint64_t>& counts,
              std::uint64_t shots) {
  auto exact = exact_distribution(request, keys);
  if (!exact.ok()) return not_computed(exact.error().message);
  const double n = static_cast<double>(shots);
  double differences = 0.0;
  double overlap = 0.0;
  // Every bit string of either side once, in ascending byte order.
  auto p_it = exact->begin();
  auto q_it = counts.begin();
  while (p_it != exact->end() || q_it != counts.end()) {
    double p = 0.0;
    double q = 0.0;
    const bool take_p = q_it == counts.end() || (p_it != exact->end() && p_it->first <= q_it->first);
    const bool take_q = p_it == exact->end() || (q_it != counts.end() && q_it->first <= p_it->first);
    if (take_p) p = (p_it++)->second;
    if (take_q) q = static_cast<double>((q_it++)->second) / n;
    differences += std::abs(q - p);
    overlap += std::sqrt(q * p);
  }
  double spread = 0.0;
  for (const auto& [bits, p] : *exact) spread += std::sqrt((2.0 * p * (1.0 - p)) / (kPi * n));
  Json ideal = Json::object();
  ideal["computed"] = true;
  ideal["method"] = "exact";
  ideal["total_variation_distance"] = finite_or_null(0.5 * differences);
  ideal["hellinger_fidelity"] = finite_or_null(overlap * overlap);
  ideal["sampling_tvd_expected"] = finite_or_null(0.5 * spread);
  ideal["ideal_outcomes"] = exact->size();
  ideal["note"] = kIdealNote;
  return ideal;
}

// The counts by bit string and the exact distribution's comparison with
// them, into the document: "ideal" now, "counts", "distinct_outcomes" and
// "omitted_shots" when `write_counts` is called.
template <class Keys>
struct Tally {
  using Key = decltype(std::declval<Keys>().of(0));
  Keys keys;
  std::map<Key, std::uint64_t> by_bits;

  Tally(Keys k, const std::map<std::uint64_t, std::uint64_t>& counts) : keys(k) {
    for (const auto& [value, count] : counts) {
      if (count != 0) by_bits[keys.of(value)] += count;
    }
  }

  Json ideal(const Request& request) const { return ideal_of(request, keys, by_bits, request.shots); }

  void write_counts(Json& document) const {
    // The most frequent outcomes first, equal counts by bit string.
    std::vector<std::pair<Key, std::uint64_t>> outcomes(by_bits.begin(), by_bits.end());
    std::stable_sort(outcomes.begin(), outcomes.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
    std::uint64_t omitted = 0;
    Json counts = Json::object();
    // The bit strings are distinct, so each is appended without the search
    // that keyed insertion makes, which would be quadratic over 65536 members.
    auto& members = static_cast<Json::object_t::Container&>(counts.get_ref<Json::object_t&>());
    for (std::size_t i = 0; i < outcomes.size(); ++i) {
      if (i < kMostKeptOutcomes) {
        members.emplace_back(keys.text(outcomes[i].first), Json(outcomes[i].second));
      } else {
        omitted += outcomes[i].second;
      }
    }
    document["counts"] = std::move(counts);
    document["distinct_outcomes"] = outcomes.size();
    document["omitted_shots"] = omitted;
  }
};

template <class Keys>
Json document_of(const Request& request, Measured measured, const Stated& stated, Json accuracy,
                 const Tally<Keys>& tally) {
  const std::uint32_t n = request.program.qubit_count;

  Json document = Json::object();
  document["method"] = "provider";
  document["qubits"] = n;
  document["gates"] = request.program.ops.size();
  document["accuracy"] = std::move(accuracy);
  document["shots"] = request.shots;
  document["provider"] = std::move(measured.provider);
  document["calibration"] = measured.calibration ? Json(*measured.calibration) : Json(nullptr);
  document["compiled"] = std::move(measured.compiled);
  document["job"] = std::move(measured.job);
  document["ideal"] = tally.ideal(request);
  document["cost"] = std::move(measured.cost);
  document["energy"] = std::move(measured.energy);
  document["counts_source"] = stated.counts_source.value_or(CountsSource{CountsSource::Value::VendorCounts}).label();
  document["execution"] = stated.execution;

  tally.write_counts(document);
  schema::stamp_as(document, "kiv.zuverur.job-result/1");
  return document;
}

}  // namespace

Result<Json> result_of(const Request& request, Measured measured, const Stated& stated) {
  const Json* provenance = measured.provider.is_object() ? json::member(measured.provider, "provenance") : nullptr;
  const std::string word = provenance != nullptr && provenance->is_string() ? provenance->get<std::string>() : "";
  const std::optional<std::string_view> cls = class_of_provenance(word);
  if (!cls) return Error{"the provider's provenance " + text::quoted(word) + " is not silicon, a simulator or an emulator"};
  Json accuracy = Json::object();
  accuracy["class"] = *cls;
  if (*cls == "measured") {
    if (stated.approximate) return Error{"a processor's counts are not approximate; a simulator's may be"};
    accuracy["note"] = kProcessorNote;
  } else if (stated.approximate) {
    accuracy["approximate"] = true;
    accuracy["note"] = std::string(kSimulatorNote) + std::string(kApproximateClause);
  } else {
    accuracy["note"] = kSimulatorNote;
  }

  const std::uint32_t n = request.program.qubit_count;
  u128 sum = 0;
  for (const auto& [value, count] : measured.counts) sum += count;
  // The counts stand for a table of one entry per register value: 2^n
  // entries when every value is within the register, else as many as reach
  // the greatest value.
  const bool covers = measured.counts.empty() || n >= 64 || measured.counts.rbegin()->first < (std::uint64_t{1} << n);
  if (!covers || sum != request.shots) {
    const std::string entries =
        covers ? power_of_two(n) : decimal(static_cast<u128>(measured.counts.rbegin()->first) + 1);
    return Error{"the provider's counts are " + entries + " outcomes summing to " + decimal(sum) + ", for " +
                 std::to_string(n) + " qubits and " + std::to_string(request.shots) + " shots"};
  }
  const BitStrings strings(request.program);
  if (strings.fit_numbers()) {
    const Tally<NumberKeys> tally(NumberKeys{strings}, measured.counts);
    return document_of(request, std::move(measured), stated, std::move(accuracy), tally);
  }
  const Tally<TextKeys> tally(TextKeys{strings}, measured.counts);
  return document_of(request, std::move(measured), stated, std::move(accuracy), tally);
}

}  // namespace kiv_zuverur::engine::provider
