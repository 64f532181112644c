// Bounds on the size of a job's result, in bytes of canonical JSON, made at
// planning time without running anything.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <map>
#include <set>

#include "engine/catalog/catalog.hpp"
#include "engine/request/job_request.hpp"
#include "engine/receipt.hpp"
#include "json.hpp"
#include "qasm/diag.hpp"
#include "zuverur_tableau/zuverur_tableau.hpp"
#include "engine/request/bound.hpp"

namespace kiv_zuverur::engine::catalog {

namespace {

// Bytes of a string in canonical JSON, quotes included.
std::uint64_t string_len(std::string_view s) {
  std::uint64_t len = 2;
  for (unsigned char c : s) {
    if (c == '"' || c == '\\' || c == '\b' || c == '\t' || c == '\n' || c == '\f' || c == '\r') {
      len += 2;
    } else if (c < 0x20) {
      len += 6;
    } else {
      len += 1;  // every byte of a UTF-8 sequence counts once
    }
  }
  return len;
}

}  // namespace

std::uint64_t canonical_len(const Json& value) {
  std::map<std::uint64_t, std::uint64_t> lengths;  // by the bits of the double
  const auto number_len = [&](double d) {
    std::uint64_t bits = 0;
    static_assert(sizeof bits == sizeof d);
    std::memcpy(&bits, &d, sizeof d);
    const auto it = lengths.find(bits);
    if (it != lengths.end()) return it->second;
    const std::uint64_t len = receipt::es_number(d).size();
    lengths.emplace(bits, len);
    return len;
  };
  std::uint64_t total = 0;
  std::vector<const Json*> stack{&value};
  while (!stack.empty()) {
    const Json* v = stack.back();
    stack.pop_back();
    switch (v->type()) {
      case Json::value_t::null:
      case Json::value_t::discarded: total += 4; break;
      case Json::value_t::boolean: total += v->get<bool>() ? 4 : 5; break;
      case Json::value_t::string: total += string_len(v->get_ref<const std::string&>()); break;
      case Json::value_t::number_float: total += number_len(v->get<double>()); break;
      case Json::value_t::number_integer: {
        const std::int64_t i = v->get<std::int64_t>();
        total += std::max<std::uint64_t>(number_len(static_cast<double>(i)), std::to_string(i).size());
        break;
      }
      case Json::value_t::number_unsigned: {
        const std::uint64_t u = v->get<std::uint64_t>();
        total += std::max<std::uint64_t>(number_len(static_cast<double>(u)), std::to_string(u).size());
        break;
      }
      case Json::value_t::array:
        total += v->empty() ? 2 : v->size() + 1;
        for (const Json& e : *v) stack.push_back(&e);
        break;
      case Json::value_t::object:
        total += v->empty() ? 2 : v->size() + 1;
        for (auto it = v->begin(); it != v->end(); ++it) {
          total += string_len(it.key()) + 1;
          stack.push_back(&it.value());
        }
        break;
      case Json::value_t::binary: total += 2; break;
    }
  }
  return total;
}

ResultBound result_bound(const Json& request, const Request& form, const Plan& plan) {
  const JobRequest typed(request);
  return result_bound(typed, form, plan);
}

ResultBound result_bound(const JobRequest& request, const Request& form, const Plan& plan) {
  const qasm::Program& program = form.program;
  const std::uint64_t b = program.bit_count;
  const std::uint64_t n = program.qubit_count;
  const std::uint64_t amplitudes = form.amplitudes.size();
  const std::uint64_t observables = form.observables.size();
  // 1. Shots.
  std::uint64_t s = form.shots;
  if (plan.method == "trajectories" && s > 0) s = std::max(s, trajectory_count(form));
  // 2. Outcomes.
  std::uint64_t exponent = b;
  if (!program.steps) {
    std::set<std::uint32_t> bits;
    std::set<std::uint32_t> qubits;
    for (const auto& [q, bit] : program.pairs) {
      bits.insert(bit);
      qubits.insert(q);
    }
    exponent = bits.size();
    if (plan.method == "stabilizer" && !form.noise && !plan.target) {
      exponent = std::min<std::uint64_t>(exponent, qubits.size());
      const auto lowered = qasm::Program::lower_clifford(program.ops);
      if (lowered.ok()) {
        using K = zuverur_tableau::Clifford::Kind;
        const auto& gates = lowered->first;
        const auto h = static_cast<std::uint64_t>(std::count_if(gates.begin(), gates.end(), [](const auto& g) {
          return g.kind == K::H || g.kind == K::Sx || g.kind == K::Sxdg;
        }));
        exponent = std::min(exponent, h);
      }
    }
  }
  const std::uint64_t outcomes = exponent >= 63 ? std::numeric_limits<std::uint64_t>::max() : std::uint64_t{1} << exponent;
  // 3. Counts.
  std::uint64_t counts = 0;
  std::uint64_t e = 0;
  if (s > 0) {
    const std::uint64_t w = std::max<std::uint64_t>(b, 1);
    const std::uint64_t k = std::min<std::uint64_t>(65536, std::max<std::uint64_t>(1, 16777216 / w));
    e = std::min({s, outcomes, k});
    const double digits =
        std::ceil((std::log10(static_cast<double>(s) / static_cast<double>(e)) + 1.0) * static_cast<double>(e));
    counts = static_cast<std::uint64_t>(digits) + (b + 4) * e + 144;
  }
  // 4. Notes: the reader's, and the members the form passed over.
  std::uint64_t notes = 0;
  for (const qasm::diag::Diagnostic& note : form.notes) notes += canonical_len(note.to_json()) + 1;
  for (const std::string& note : form.passed_over) notes += canonical_len(Json(note)) + 1;
  // 5. The rest of the document.
  std::uint64_t rest = 16384;
  if (plan.target) rest += canonical_len(*plan.target);
  rest += 2 * canonical_len(Json(plan.why));
  rest += request.shots_length() + request.seed_length();
  for (const Observable& o : form.observables) rest += 6 * o.label.size() + 1026;
  rest += (n + 512) * amplitudes;
  for (const qasm::Output& output : program.extra.outputs) {
    rest += 68 + 6 * (output.name.size() + output.type.size());
    if (const auto* places = std::get_if<qasm::OutputBits>(&output.value)) {
      rest += 11 * places->bits.size();
    } else if (const auto* known = std::get_if<qasm::OutputValueOf>(&output.value)) {
      rest += canonical_len(known->value);
    }
  }
  for (const auto* record : {&form.repaired, &form.compiled, &form.passes}) {
    if (*record) rest += canonical_len(**record);
  }
  // 6. Mitigation.
  if (form.mitigate) {
    rest += 1024 * observables + 65536;
    if (s > 0) counts = saturating_add(counts, (b + 28) * e + 128);
  }
  // 7. The verdict.
  std::uint64_t verdict = 0;
  // An empty list of intents asks for no verdict of its own.
  const std::optional<std::vector<std::uint64_t>>& intents = request.intent_lengths();
  if (intents || request.verdict_true()) {
    verdict = form.verdict_bytes + (form.repaired ? canonical_len(*form.repaired) : 0) + notes + 16384;
    std::uint64_t largest = 0;
    for (const std::uint64_t length : intents.value_or(std::vector<std::uint64_t>{})) {
      const std::uint64_t r = saturating_add(256 * b + 24576, saturating_mul(2, length));
      verdict = saturating_add(verdict, r);
      largest = std::max(largest, r);
    }
    verdict = saturating_add(verdict, saturating_mul(2, largest));
  }
  // 8. The bound.
  const std::uint64_t document = saturating_add(rest, saturating_add(saturating_add(rest, notes), verdict) / 16);
  return ResultBound{counts, verdict, notes, 0, document};
}

}  // namespace kiv_zuverur::engine::catalog
