/*
 * Writes the parts of a compile's certificate that speak for the circuit as a whole. A small
 * circuit is multiplied out as dense unitaries, and the compile is refused if the output lies
 * farther from the program than the passes' bound; a larger one rests on the passes' own checks.
 * The overall verdict is drawn from the pass records alone, and the explanatory text from the
 * spent distance and the budget.
 */
#include "engine/compile/certificate.hpp"

#include "engine/compile/pass.hpp"
#include "engine/synth/mat.hpp"
#include "numeric/tolerance.hpp"
#include "text.hpp"

namespace kiv_zuverur::engine::compile {

bool dense_whole_affordable(std::uint32_t qubits, std::size_t source_ops, std::size_t output_ops) {
  // Tested first, which keeps the shift below at 16 bits or less.
  if (qubits >= 9) return false;
  const double entries = static_cast<double>(std::uint64_t{1} << (2 * qubits));
  // A dense matrix has 4^n entries and the cost grows with each op. At 8 qubits that is 65536
  // entries, so source and output together may have 3051 ops. The sum and product are taken in
  // doubles, so huge op counts cannot wrap around.
  return entries * (static_cast<double>(source_ops) + static_cast<double>(output_ops)) <= 2e8;
}

Result<nlohmann::ordered_json> whole_member(std::uint32_t qubits, std::span<const qasm::Op> source,
                                            std::span<const qasm::Op> output, double spent) {
  nlohmann::ordered_json whole = nlohmann::ordered_json::object();
  if (!dense_whole_affordable(qubits, source.size(), output.size())) {
    whole["how"] = "the passes' own checks, composed: each acts where it acts, and distances add by the triangle "
                   "inequality";
    whole["verdict"] = "composition";
    return whole;
  }
  // The comparison below is written negated because any comparison with NaN is false. With nothing
  // spent, the slack is the whole allowance.
  const double d = synth::mat::distance(synth::mat::Dense::of(qubits, output), synth::mat::Dense::of(qubits, source));
  // A distance that cannot be taken (NaN) is no pass either.
  if (!(d <= spent + tolerance::kDistanceSlack)) {
    return Error{"the output is " + text::shortest_exponent(d) + " from the program, more than the passes' bound " +
                 text::shortest_exponent(spent) + ": refused"};
  }
  whole["how"] = "the dense unitaries of the whole program and the whole output";
  whole["distance"] = record_number(d);
  // Decided by what the passes spent, not by `d`, so rounding alone does not turn an exact compile
  // into an approximate one.
  whole["verdict"] = spent > 0 ? "approximate" : "exact";
  return whole;
}

// The weakest claim wins. "approximate" ends the search at once, but "exact" is only noted, since
// a later record may still be approximate: exact, proof, approximate gives "approximate". Records
// without a check or a textual verdict are passed over, and an empty list gives "proof".
std::string_view composed_verdict(const nlohmann::ordered_json& pass_records) {
  bool exact = false;
  for (const auto& entry : pass_records) {
    if (!entry.is_object()) continue;
    const auto check = entry.find("check");
    if (check == entry.end() || !check->is_object()) continue;
    const auto verdict = check->find("verdict");
    if (verdict == check->end() || !verdict->is_string()) continue;
    const auto& word = verdict->get_ref<const std::string&>();
    if (word == "approximate") return "approximate";
    if (word == "exact") exact = true;
  }
  return exact ? "exact" : "proof";
}

std::string reading(double spent, double epsilon) {
  const std::string how = spent > 0 ? "to within " + text::shortest_exponent(spent) +
                                          " in the operator norm (the budget was " +
                                          text::shortest_exponent(epsilon) + ")"
                                    : std::string("exactly, to the rounding of doubles at most");
  // The factor 2 arises because the unitary stands on both sides of the observable: a bound of
  // 1e-6 and a norm of 1 allow a shift of 2e-6.
  return "The output equals the program up to a global phase " + how +
         ". On any input, the output distribution is then within bound of the program's in total variation (so is "
         "every outcome's probability), and an observable's expectation within 2\u00b7bound\u00b7\u2016O\u2016. "
         "Hashes are BLAKE3 of the program as read (written out as OpenQASM 3) and of the output text.";
}

}  // namespace kiv_zuverur::engine::compile
