#include "engine/run/run.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <type_traits>
#include <utility>

#include "engine/refusal.hpp"
#include "json.hpp"
#include "qasm/dyadic.hpp"
#include "numeric/quantum.hpp"
#include "splitmix.hpp"
#include "text.hpp"
#include "zuverur_sv/zuverur_sv.hpp"

namespace kiv_zuverur::engine::run {

// ---- result helpers ----

std::vector<std::uint64_t> sample_distribution(std::span<const double> probabilities, std::uint64_t shots,
                                               std::uint64_t seed) {
  std::vector<std::uint64_t> out;
  const std::size_t n = probabilities.size();
  if (n == 0 || shots == 0) return out;
  std::vector<double> uniforms;
  uniforms.reserve(shots);
  splitmix::SplitMix64 gen(seed);
  for (std::uint64_t k = 0; k < shots; ++k) {
    uniforms.push_back((static_cast<double>(gen.next() >> 11) + 0.5) * 0x1.0p-53);
  }
  std::sort(uniforms.begin(), uniforms.end());
  double total = 0.0;
  for (double p : probabilities) total = total + p;
  out.reserve(shots);
  double running = 0.0;
  std::size_t j = 0;
  for (std::size_t i = 0; i < n && j < uniforms.size(); ++i) {
    running = probabilities[i] / total + running;
    if (i + 1 == n) {
      out.resize(uniforms.size(), i);
      j = uniforms.size();
      break;
    }
    while (j < uniforms.size() && uniforms[j] < running) {
      out.push_back(i);
      ++j;
    }
  }
  return out;
}

void reserve_members(Json& object, std::size_t members) { object.get_ptr<Json::object_t*>()->reserve(members); }

Json counts(Tally tally) {
  std::vector<std::pair<std::string, std::uint64_t>> pairs(std::make_move_iterator(tally.begin()),
                                                           std::make_move_iterator(tally.end()));
  tally.clear();
  std::sort(pairs.begin(), pairs.end(), [](const auto& a, const auto& b) {
    if (a.second != b.second) return a.second > b.second;
    return a.first < b.first;
  });
  const std::size_t w = pairs.empty() || pairs.front().first.empty() ? 1 : pairs.front().first.size();
  const std::size_t keep = counts_kept(w);
  const std::uint64_t distinct = pairs.size();
  std::uint64_t omitted = 0;
  for (std::size_t i = keep; i < pairs.size(); ++i) omitted += pairs[i].second;
  if (pairs.size() > keep) pairs.resize(keep);
  return counts_members(std::move(pairs), distinct, omitted);
}

std::size_t counts_kept(std::size_t width) {
  constexpr std::size_t kText = 16777216;
  return std::min<std::size_t>(std::max<std::size_t>(kText / std::max<std::size_t>(width, 1), 1), 65536);
}

Json counts_members(std::vector<std::pair<std::string, std::uint64_t>> kept, std::uint64_t distinct,
                    std::uint64_t omitted) {
  Json object = Json::object();
  // The outcomes are distinct, so they are appended without the look-up an
  // insertion into an ordered object makes (quadratic in their number).
  auto& members = *object.get_ptr<Json::object_t*>();
  members.reserve(kept.size());
  for (auto& [outcome, count] : kept) members.Container::emplace_back(std::move(outcome), Json(count));
  Json out = Json::object();
  reserve_members(out, 3);
  out["counts"] = std::move(object);
  out["distinct_outcomes"] = distinct;
  out["omitted_shots"] = omitted;
  return out;
}

void merge(Json& target, Json extra) {
  if (!target.is_object() || !extra.is_object()) return;
  for (auto it = extra.begin(); it != extra.end(); ++it) target[it.key()] = std::move(it.value());
}

std::string hex(const hash::Digest& digest) { return hash::hex(digest); }

Json number(double value) { return std::isfinite(value) ? Json(value) : Json(nullptr); }

namespace {

// A count of angles the exact lowering treated specially, its largest in
// radians and what happened to them.
Json angles_member(std::uint64_t count, double largest, const char* note) {
  Json member = Json::object();
  member["angles"] = count;
  member["largest_radians"] = number(largest);
  member["note"] = note;
  return member;
}

}  // namespace

double exact_error_bound(const quantum::Circuit& circuit, const qasm::DyadicReport& report) {
  // A product rounded to the nearest 2^-30 is off by at most 2^-31; each
  // output part of a gate sums two such products. A matrix entry rounded
  // the same way in both parts is off by at most √2·2^-31 = 2^-30.5, which
  // bounds the whole 2×2 matrix's error for the Hadamard (s·[[1,1],[1,−1]])
  // and for a phase alike; it acts on a state of norm at most 1 + the error
  // so far.
  const double part = std::ldexp(1.0, -30);
  const double entry = std::ldexp(1.0, -30) / std::sqrt(2.0);
  double bound = 0.0;
  for (const quantum::Gate& gate : circuit.gates) {
    using quantum::BaseGate;
    const bool hadamard = gate.base == BaseGate::H;
    const bool phase = gate.base == BaseGate::T || gate.base == BaseGate::Tdg || gate.base == BaseGate::P;
    if (!hadamard && !phase) continue;
    // The pairs the gate changes: 2^(n − 1 − controls); the Hadamard writes
    // both amplitudes of a pair (four parts), a phase the upper one (two).
    const int free_bits = static_cast<int>(circuit.n_qubits) - 1 - static_cast<int>(gate.controls.size());
    const double parts = std::ldexp(hadamard ? 4.0 : 2.0, std::max(free_bits, 0));
    bound = bound + std::sqrt(parts) * part + entry * (1.0 + bound);
  }
  // Angles run as no phase, or as a dyadic angle near them, each change a
  // gate by at most the angle's change |e^(iδ) − 1| ≤ δ.
  bound = bound + static_cast<double>(report.below) * std::fabs(report.below_max);
  bound = bound + static_cast<double>(report.rounded) * std::fabs(report.rounded_max);
  return bound;
}

Json exact_accuracy(const qasm::DyadicReport& report, double error_bound) {
  Json accuracy = Json::object();
  accuracy["class"] = "bit-exact";
  if (report.phase != 0) {
    constexpr std::uint64_t kTurn = std::uint64_t{1} << 33;
    const std::int64_t v = report.phase > (kTurn >> 1) ? static_cast<std::int64_t>(report.phase) - static_cast<std::int64_t>(kTurn)
                                                       : static_cast<std::int64_t>(report.phase);
    const double radians = static_cast<double>(v) * 1.1641532182693481e-10 * 6.283185307179586;
    Json phase = Json::object();
    phase["turns_over_2_33"] = report.phase;
    phase["radians"] = number(radians);
    phase["note"] =
        "method statevector's state of the program that ran is e^(i·radians) times these amplitudes: this method "
        "lowers rz, rx, ry, rxx, ryy, rzz and u to phase gates, each without that method's e^(−iθ/2). No measurement "
        "sees it; a gate under a control keeps its phase. Neither method holds the language's own phase where it "
        "differs: its U is e^(iθ/2) times the matrix both take as u, and the reader drops an uncontrolled gphase.";
    accuracy["global_phase"] = std::move(phase);
  }
  if (report.below != 0) {
    accuracy["below_table"] = angles_member(
        report.below, report.below_max,
        "phase gates of the lowering (one angle written may be several) within 1e-14 of a turn of a whole turn are "
        "below every entry of the phase table and ran as no phase; this method's bound holds, and method statevector "
        "applies them");
  }
  if (report.rounded != 0) {
    accuracy["moved_angles"] = angles_member(
        report.rounded, report.rounded_max,
        "phase gates of the lowering within the reader's tolerance, 1e-14 of a turn, of a dyadic angle, by more than a "
        "double's rounding, ran as that dyadic angle");
  }
  if (error_bound > 0.0) {
    Json bound = Json::object();
    bound["amplitude"] = number(error_bound);
    // |⟨φ|P|φ⟩ − ⟨ψ|P|ψ⟩| ≤ ‖φ − ψ‖·(‖φ‖ + ‖ψ‖), with the exact sum's two
    // roundings to a double beside it.
    bound["expectation"] = number(error_bound * (2.0 + error_bound) + std::ldexp(1.0, -51));
    bound["note"] =
        "bit-exact means the same bits on every machine, not the exact value: the fixed point holds 1.0 as 2^30 and "
        "rounds each product to the nearest 2^-30. Every amplitude lies within \"amplitude\" of the exact amplitude of "
        "the program (up to the global phase above), and each expectation value within \"expectation\" times |coeff|; "
        "a worst case summed gate by gate, which the usual error lies far below";
    accuracy["error_bound"] = std::move(bound);
  }
  return accuracy;
}

Json expectation_entry(const catalog::Observable& o, double value) {
  Json e = Json::object();
  e["observable"] = o.label;
  e["coeff"] = number(o.coefficient);
  e["value"] = number(value);
  return e;
}

Json amplitude_entry(const std::string& bits, double re, double im) {
  Json a = Json::object();
  a["bits"] = bits;
  a["re"] = number(re);
  a["im"] = number(im);
  return a;
}

std::vector<std::uint8_t> qubit_values(std::string_view bits) {
  std::vector<std::uint8_t> out(bits.size());
  for (std::size_t q = 0; q < bits.size(); ++q) out[q] = bits[bits.size() - 1 - q] == '1' ? 1 : 0;
  return out;
}

Result<Json> weighed_entries(const std::vector<catalog::Observable>& observables, std::span<const double> values) {
  if (values.size() != observables.size()) {
    // Writing the shorter list would drop observables without a word.
    return Error::internal("the dynamic walk gave " + std::to_string(values.size()) + " expectation values for " +
                           std::to_string(observables.size()) + " observables");
  }
  Json list = Json::array();
  for (std::size_t i = 0; i < values.size(); ++i) {
    list.push_back(expectation_entry(observables[i], observables[i].coefficient * values[i]));
  }
  return list;
}

Json expectation_entries(const std::vector<catalog::Observable>& observables, const zuverur_sv::StateVector& state) {
  Json list = Json::array();
  for (const catalog::Observable& o : observables) {
    const double e = state.expectation(o.factors);
    list.push_back(expectation_entry(o, o.coefficient * (e + 0.0)));
  }
  return list;
}

Started Started::now() { return Started{std::chrono::steady_clock::now()}; }

void Started::stamp(Json& document) const {
  const auto now = std::chrono::steady_clock::now();
  std::uint64_t ms = 0;
  if (now > at) {
    const auto elapsed = now - at;
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(elapsed);
    const auto nanos = std::chrono::duration_cast<std::chrono::nanoseconds>(elapsed - seconds);
    ms = static_cast<std::uint64_t>(seconds.count()) * 1000 + static_cast<std::uint64_t>(nanos.count()) / 1000000;
  }
  if (document.is_object()) document["elapsed_ms"] = ms;
}

Status contract(std::string_view method, const std::vector<std::string>& classes, const Json& before,
                const Json& after) {
  const std::string name(method);
  if (!after.is_object()) {
    return Error{refusal::tag("the method " + name + " gave a result that is not an object", "J064")};
  }
  for (std::string_view member : kEngineOwned) {
    const std::string key(member);
    const bool was = before.is_object() && before.contains(key);
    const bool is = after.contains(key);
    if (was != is || (was && before.at(key) != after.at(key))) {
      return Error{refusal::tag("the method " + name + " wrote `" + key + "`, which the engine writes", "J064")};
    }
  }
  std::string cls;
  if (const Json* accuracy = json::member(after, "accuracy")) {
    if (const auto c = json::string_member(*accuracy, "class")) cls = std::string(*c);
  }
  if (std::find(classes.begin(), classes.end(), cls) == classes.end()) {
    std::string declared = "[";
    for (std::size_t i = 0; i < classes.size(); ++i) {
      if (i > 0) declared += ", ";
      declared += text::quoted(classes[i]);
    }
    declared += "]";
    return Error{refusal::tag("the method " + name + " gave the accuracy class " + text::quoted(cls) +
                                  "; it declared " + declared,
                              "J064")};
  }
  return success();
}

void carried(const catalog::Request& form, const catalog::Plan& plan, Json& document) {
  const qasm::Program& program = form.program;
  if (!program.extra.outputs.empty()) {
    Json outputs = Json::array();
    for (const qasm::Output& output : program.extra.outputs) {
      Json o = Json::object();
      o["name"] = output.name;
      o["type"] = output.type;
      if (const auto* bits = std::get_if<qasm::OutputBits>(&output.value)) {
        o["bits"] = bits->bits;
      } else {
        o["value"] = std::get<qasm::OutputValueOf>(output.value).value;
      }
      outputs.push_back(std::move(o));
    }
    document["outputs"] = std::move(outputs);
  }
  const bool timed = std::any_of(program.extra.timing.begin(), program.extra.timing.end(), [](const qasm::Timing& t) {
    return t.duration.has_value() || t.kind == qasm::Timing::Kind::Delay;
  });
  if (timed) {
    Json timing = Json::object();
    timing["applied"] = false;
    timing["code"] = "Q400";
    timing["why"] = plan.method +
                    " applies the gates in order and no durations: the program's delays, boxes and stretches change "
                    "nothing it computes";
    document["timing"] = std::move(timing);
  }
  if (!form.notes.empty()) {
    Json notes = Json::array();
    for (const qasm::diag::Diagnostic& note : form.notes) notes.push_back(note.to_json());
    document["diagnostics"] = std::move(notes);
  }
  passed_over(form, document);
}

void note(Json& document, std::string sentence) {
  if (!document.is_object()) return;
  Json& notes = document["notes"];
  if (!notes.is_array()) notes = Json::array();
  notes.push_back(std::move(sentence));
}

void passed_over(const catalog::Request& form, Json& document) {
  // A method's own notes stay; the reading's follow them.
  for (const std::string& sentence : form.passed_over) note(document, sentence);
}

}  // namespace kiv_zuverur::engine::run
