/*
 * Builds the JSON answer that describes where a debugger stands: its place in the steps, the
 * decisions taken so far and the quantities read from its state. The answer's common members come
 * first, then one of two routes fills in the rest, for a pure state or for a density matrix, each
 * writing both to the answer and to its nested state object. Nothing here moves the debugger;
 * finding the length of the run steps a copy. The JSON type keeps insertion order, so the order of
 * the assignments is the order of the members.
 */
#include "engine/debug/probe.hpp"

#include <algorithm>
#include <cmath>
#include <string>
#include <variant>

#include "domain_tags.hpp"
#include "engine/debug/debugger.hpp"
#include "engine/debug/reduced.hpp"
#include "engine/debug/state.hpp"

namespace kiv_zuverur::engine::debug {

namespace {

constexpr std::string_view kIdealNote =
    "the same path without noise: its probabilities, and ⟨ψ|ρ|ψ⟩, the noisy state's fidelity to it";

Status check_qubits(const std::vector<std::uint32_t>& qubits, std::uint32_t n) {
  // Sorting a copy puts duplicates side by side and the largest index last, while the caller's
  // order stays as given. With 3 qubits, {2, 0, 2} sorts to {0, 2, 2} and is refused for the
  // repeated 2.
  std::vector<std::uint32_t> sorted = qubits;
  std::sort(sorted.begin(), sorted.end());
  // The emptiness test must stay first, because back() on an empty vector is undefined.
  const bool fits = !sorted.empty() && sorted.size() <= kMostProbedQubits && sorted.back() < n &&
                    std::adjacent_find(sorted.begin(), sorted.end()) == sorted.end();
  if (fits) return success();
  return Error{"probe.qubits: from 1 to " + std::to_string(kMostProbedQubits) + " of the program's " +
               std::to_string(n) + " qubits, each once"};
}

Json decision_json(const Decision& d) {
  Json out = Json::object();
  out["position"] = d.position;
  out["step"] = d.step;
  out["kind"] = d.kind;
  // A missing line or bit is written as null, so each decision has the same members.
  out["line"] = d.line ? Json(*d.line) : Json(nullptr);
  out["qubit"] = d.qubit;
  out["bit"] = d.bit ? Json(*d.bit) : Json(nullptr);
  out["outcome"] = d.outcome;
  out["p"] = number(d.p);
  out["by"] = d.by;
  return out;
}

// The bits from the highest-numbered to bit 0.
std::string classical_text(const std::vector<std::uint8_t>& bits) {
  std::string out;
  out.reserve(bits.size());
  // Bits {1, 0, 0} give "001": bit 0 is the rightmost character.
  for (auto it = bits.rbegin(); it != bits.rend(); ++it) out += *it != 0 ? '1' : '0';
  return out;
}

Json bloch_of_pure(const zuverur_sv::StateVector& psi) {
  Json out = Json::array();
  for (std::uint32_t q = 0; q < psi.n_qubits; ++q) {
    // Each qubit is reduced on its own, as a list of one.
    const std::uint32_t one[] = {q};
    out.push_back(bloch_json(q, reduced_pure(psi, one)));
  }
  return out;
}

// The members of a pure state: its Bloch vectors, reduced state and
// entanglement into `answer`, the rest of its state object into `state`.
void probe_pure(const zuverur_sv::StateVector& psi, const Probe& probe, Json& answer, Json& state) {
  double norm = 0.0;
  // The squared magnitudes are added in index order; another order could change the last digits of
  // the result.
  for (std::size_t i = 0; i < psi.re.size(); ++i) norm = norm + (psi.re[i] * psi.re[i] + psi.im[i] * psi.im[i]);
  auto [listed, nonzero] = amplitudes(psi, probe.top);
  answer["bloch"] = bloch_of_pure(psi);
  if (probe.qubits) answer["reduced"] = reduced_json(*probe.qubits, reduced_pure(psi, *probe.qubits));
  answer["entanglement"] = entanglement_pure(psi, cut_of(probe.cut, psi.n_qubits));
  state["norm"] = number(norm);
  // A state vector describes a pure state, so the purity is written as a constant and not
  // computed.
  state["purity"] = 1.0;
  state["nonzero"] = nonzero;
  state["of"] = static_cast<std::uint64_t>(psi.re.size());
  state["amplitudes"] = std::move(listed);
}

// The noisy state's fidelity to the noise-free one, ⟨φ|ρ|φ⟩ / Tr ρ, rows outer.
double ideal_fidelity(const zuverur_sv::StateVector& phi, const Rho& rho, double trace) {
  // The matrix is stored row by row, with entry (r, c) at r * side + c, and phi must have the same
  // side amplitudes.
  const std::uint64_t side = std::uint64_t{1} << rho.n;
  double sum = 0.0;
  for (std::uint64_t r = 0; r < side; ++r) {
    for (std::uint64_t c = 0; c < side; ++c) {
      const double a = phi.re[r], b = phi.im[r], x = rho.vector.re[r * side + c], y = rho.vector.im[r * side + c];
      // conj(φ_r)·ρ(r, c), then its product with φ_c, real part.
      const double left_re = a * x + b * y;
      const double left_im = a * y - b * x;
      // Only the real part is summed, since for a Hermitian matrix the imaginary parts cancel over
      // the whole sum.
      sum = sum + (left_re * phi.re[c] - left_im * phi.im[c]);
    }
  }
  // Dividing by the trace makes the result independent of the matrix's scale. For φ = (1, 0) and a
  // diagonal of 0.9 and 0.1 the sum is 0.9 and the trace 1, so the fidelity is 0.9.
  return sum / trace;
}

Json ideal_json(const Debugger& debugger, const Rho& rho, double trace, const Probe& probe) {
  // Without a noise-free state to compare with, the answer is a note alone, empty if the debugger
  // has none.
  if (!debugger.ideal) return Json{{"note", debugger.note.value_or("")}};
  const zuverur_sv::StateVector& phi = *debugger.ideal;
  std::vector<double> p(phi.re.size());
  for (std::size_t i = 0; i < p.size(); ++i) p[i] = phi.re[i] * phi.re[i] + phi.im[i] * phi.im[i];
  Json out = Json::object();
  out["probabilities"] = probabilities(p, rho.n, probe.top).first;
  out["fidelity"] = number(ideal_fidelity(phi, rho, trace));
  out["bloch"] = bloch_of_pure(phi);
  out["note"] = kIdealNote;
  return out;
}

// The members of a density matrix, as `probe_pure` writes those of a pure
// state, with the noise-free path beside it under noise.
void probe_rho(const Debugger& debugger, const Rho& rho, const Probe& probe, Json& answer, Json& state) {
  const std::uint64_t side = std::uint64_t{1} << rho.n;
  double trace = 0.0;
  for (std::uint64_t i = 0; i < side; ++i) trace = trace + rho.vector.re[i * side + i];
  // For a Hermitian matrix the sum of all squared magnitudes equals Tr ρ², which the purity below
  // needs, so no matrix product is formed.
  double squares = 0.0;
  for (std::size_t i = 0; i < rho.vector.re.size(); ++i) {
    squares = squares + (rho.vector.re[i] * rho.vector.re[i] + rho.vector.im[i] * rho.vector.im[i]);
  }
  std::vector<double> p(side);
  // Diagonal entries over the trace, so the listed probabilities add up to 1 apart from rounding.
  for (std::uint64_t i = 0; i < side; ++i) p[i] = rho.vector.re[i * side + i] / trace;
  auto [listed, nonzero] = probabilities(p, rho.n, probe.top);

  Json bloch = Json::array();
  for (std::uint32_t q = 0; q < rho.n; ++q) {
    const std::uint32_t one[] = {q};
    bloch.push_back(bloch_json(q, reduced_rho(rho, one)));
  }
  answer["bloch"] = std::move(bloch);
  if (probe.qubits) answer["reduced"] = reduced_json(*probe.qubits, reduced_rho(rho, *probe.qubits));
  answer["entanglement"] = entanglement_rho(rho, cut_of(probe.cut, rho.n));
  if (debugger.prepared.noise) answer["ideal"] = ideal_json(debugger, rho, trace, probe);

  state["trace"] = number(trace);
  // The trace is squared because the numerator is quadratic in the matrix: a diagonal of 0.5 and
  // 0.5 gives 0.5 / 1, and the same state scaled to 1 and 1 gives 2 / 4, again 0.5.
  state["purity"] = number(squares / (trace * trace));
  state["nonzero"] = nonzero;
  // This counts the diagonal, 2^n outcomes, and not the 4^n entries of the matrix.
  state["of"] = side;
  state["probabilities"] = std::move(listed);
}

}  // namespace

hash::Digest digest(const State& state) {
  // The exact form brings its own hash; the two others are hashed below as tag, qubit count and
  // bytes, in that order. Changing the order or the tags changes their digests.
  if (const auto* exact = std::get_if<quantum::StateVector>(&state.form)) return exact->statevector_hash();
  hash::Blake3Hasher hasher;
  std::uint32_t n = 0;
  if (const auto* rho = std::get_if<Rho>(&state.form)) {
    hasher.update(domain_tags::kDebugDensity);
    n = rho->n;
  } else {
    hasher.update(domain_tags::kDebugStatevector);
    n = std::get<zuverur_sv::StateVector>(state.form).n_qubits;
  }
  // The count goes in as four bytes, lowest first, whatever the machine's byte order: 3 qubits
  // give 3, 0, 0, 0.
  const std::uint8_t count[] = {static_cast<std::uint8_t>(n), static_cast<std::uint8_t>(n >> 8),
                                static_cast<std::uint8_t>(n >> 16), static_cast<std::uint8_t>(n >> 24)};
  hasher.update(count);
  hasher.update(state.bytes());
  return hasher.finish();
}

Result<Json> Debugger::probe(const Probe& probe) const {
  const std::uint32_t n = prepared.program.qubit_count;
  // The qubit list is checked before any reduction uses it as indices.
  if (probe.qubits) KIV_CHECK(check_qubits(*probe.qubits, n));
  const std::size_t count = prepared.steps.size();

  Json answer = Json::object();
  answer["ok"] = true;
  answer["method"] = prepared.method.name();
  answer["accuracy"] = prepared.method.accuracy();
  answer["qubits"] = n;
  answer["bits"] = prepared.program.bit_count;
  answer["position"] = position;
  answer["at_end"] = next >= count;
  // At the end there is no next step to describe, and before the first step there is no last one;
  // both are then null.
  answer["next"] = next < count ? prepared.describe(next) : Json(nullptr);
  answer["last"] = executed.empty() ? Json(nullptr) : prepared.describe(executed.back());
  Json listed = Json::array();
  Json outcomes = Json::array();
  for (const Decision& d : decisions) {
    listed.push_back(decision_json(d));
    outcomes.push_back(d.outcome);
  }
  answer["decisions"] = std::move(listed);
  answer["outcomes"] = std::move(outcomes);
  answer["weight"] = number(weight);
  answer["classical"] = classical_text(bits);

  Json state_json = Json::object();
  state_json["digest"] = hash::hex(digest(state));
  if (const auto psi = state.pure()) {
    probe_pure(*psi, probe, answer, state_json);
  } else {
    const Rho* rho = std::get_if<Rho>(&state.form);
    // A state that is not pure has to be in density matrix form; anything else is an internal
    // error and not a refusal.
    if (rho == nullptr) internal_fault("a mixed state is a density matrix");
    probe_rho(*this, *rho, probe, answer, state_json);
  }
  answer["state"] = std::move(state_json);

  if (probe.length) {
    // The run is finished on a copy, so this debugger keeps its place. The length is the position
    // the copy ends at, which costs running all the remaining steps, and a step that fails makes
    // the whole probe fail.
    Debugger ahead = *this;
    for (;;) {
      KIV_TRY(const bool ran, ahead.step());
      if (!ran) break;
    }
    answer["length"] = ahead.position;
  }
  if (probe.outline) {
    Json outline = Json::array();
    for (std::size_t s = 0; s < count; ++s) {
      const qasm::Instr& step = prepared.steps[s];
      // Branches and jumps are left out, so an entry's place in the outline can differ from its
      // step index: gate, branch, gate lists steps 0 and 2.
      if (std::holds_alternative<qasm::instr::Branch>(step) || std::holds_alternative<qasm::instr::Jump>(step)) continue;
      outline.push_back(prepared.describe(s));
    }
    answer["outline"] = std::move(outline);
  }
  return answer;
}

}  // namespace kiv_zuverur::engine::debug
