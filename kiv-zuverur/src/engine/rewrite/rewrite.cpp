/*
 * Answers the named calls about rewriting, taking JSON arguments or parsed programs and giving
 * JSON back. Simplifying rewrites one gate list and renders what is left. Proving appends the
 * second program's inverse to the first and rewrites the joined list, where an empty result is the
 * proof. Explaining simplifies both programs, compares the two forms and falls back on such a
 * proof when they differ. Each of these prices its memory before it starts rewriting, and the stop
 * flag and memory bound travel down in `limits`, so a call can end in an error as well as in an
 * answer.
 */
#include "engine/rewrite/rewrite.hpp"

#include <cstdint>
#include <limits>
#include <nlohmann/json.hpp>
#include <string>
#include <utility>
#include <vector>

#include "engine/named_call.hpp"
#include "engine/rewrite/canonical.hpp"
#include "engine/rewrite/loop.hpp"
#include "engine/rewrite/options.hpp"
#include "engine/rewrite/render.hpp"
#include "qasm/gate_table.hpp"
#include "qasm/program.hpp"
#include "qasm/elab/read.hpp"
#include "text.hpp"

namespace kiv_zuverur::engine::rewrite {

namespace {

using qasm::Kind;
using qasm::Op;

// Appends the inverse of the gate: its adjoint kind, its angles negated (u and
// cu with φ and λ trading places), or iswap three times, iswap⁴ being the
// identity.
void append_inverse(std::vector<Op>& out, const Op& op) {
  // Starts as a copy, so the qubits and whatever a case below leaves alone carry over.
  Op inverse = op;
  const qasm::GateRecord& record = qasm::gate_record(op.kind);
  switch (record.inverse_form) {
    case qasm::InverseForm::Partner: inverse.kind = record.inverse; break;
    case qasm::InverseForm::NegatedAngle:
      if (!op.params.empty()) inverse.params = {-op.params[0]};
      break;
    case qasm::InverseForm::NegatedU:
      // The new angles are read from `op`, not from the copy, because two of them trade places:
      // u(1, 2, 3) becomes u(-1, -3, -2). A fourth angle, as cu has, is just negated.
      if (op.params.size() >= 3) {
        inverse.params[0] = -op.params[0];
        inverse.params[1] = -op.params[2];
        inverse.params[2] = -op.params[1];
        for (std::size_t k = 3; k < op.params.size(); ++k) inverse.params[k] = -op.params[k];
      }
      break;
    // Two copies here and the one pushed after the switch make three. With the gate being undone
    // that is four, the identity.
    case qasm::InverseForm::Cubed:
      out.push_back(op);
      out.push_back(op);
      break;
    case qasm::InverseForm::Itself: break;
  }
  out.push_back(std::move(inverse));
}

// Decides only whether a proof is worth trying. Programs with a step list are left out because the
// gate list alone would not tell what they do, and the readouts must agree because the proof looks
// at gates only.
bool provable_shapes(const qasm::Program& a, const qasm::Program& b) {
  return !a.steps && !b.steps && a.qubit_count == b.qubit_count && qasm::readout(a.pairs) == qasm::readout(b.pairs) &&
         a.ops.size() + b.ops.size() <= kMostProofGates;
}

using Json = nlohmann::ordered_json;

// What rewriting a gate list holds beside its steps: the list it came from
// and the copy being rewritten.
std::uint64_t rewriting_bytes(std::span<const Op> ops) { return times_bytes(2, ops_bytes(ops)); }

// simplify_within, refused before it starts when the `held` bytes it is
// priced at (the caller's, the lists' and the proof cache's) pass the memory
// the limits allow.
Result<Rewritten> priced_simplify(std::vector<Op> ops, Checker& checker, const Limits& limits, std::string_view name,
                                  std::uint64_t held) {
  // Refusing here costs nothing yet, as no rewriting has been done.
  if (held > limits.memory_bytes) return over_memory(name, "rewriting this program", held, limits.memory_bytes);
  return simplify_within(std::move(ops), checker, limits, name, held);
}

std::optional<Json> proof_answer(const Rewritten& rewritten) {
  const auto& [left, steps] = rewritten;
  // Gates left over prove nothing either way, so this gives no answer instead of a verdict that
  // the programs differ.
  if (!left.empty()) return std::nullopt;
  const std::string count = std::to_string(steps.size());
  Json answer = Json::object();
  answer["verdict"] = "equivalent";
  answer["how"] = "rewrites";
  answer["why"] = "the first followed by the second's inverse rewrites to nothing in " + count +
                  " steps, each checked on the qubits it touches: the same unitary up to a global phase, at any "
                  "number of qubits";
  answer["steps"] = steps.size();
  return answer;
}

// Three outcomes: an error when the limits end the work, an empty optional when the programs do
// not qualify or gates remain, and the answer when the list vanished.
Result<std::optional<Json>> proof_within(const qasm::Program& a, const qasm::Program& b, const Limits& limits,
                                         std::string_view name) {
  if (!provable_shapes(a, b)) return std::optional<Json>();
  std::vector<Op> both = a.ops;
  // Walks b backwards, since the inverse of a product is the inverses in reverse order. With a =
  // g1 g2 and b = h1 h2 the list is g1, g2, inverse of h2, inverse of h1, so equal programs start
  // to cancel from the middle.
  for (auto op = b.ops.rbegin(); op != b.ops.rend(); ++op) append_inverse(both, *op);
  Checker checker(kMostCheckerBytes);
  // Has to be worked out before the next line moves `both` away.
  const std::uint64_t held = add_bytes(rewriting_bytes(both), kMostCheckerBytes);
  KIV_TRY(const Rewritten rewritten, priced_simplify(std::move(both), checker, limits, name, held));
  return proof_answer(rewritten);
}

// The values of the program's integer inputs: none when "inputs" is absent
// or null, else as the tools take them (`named_call::whole_inputs`).
Result<qasm::Inputs> rewrite_inputs(const Json& args) {
  if (!args.is_object()) return qasm::Inputs{};
  const auto given = args.find("inputs");
  if (given == args.end()) return qasm::Inputs{};
  return named_call::whole_inputs(*given);
}

// The program the text member `key` holds, read with the call's inputs.
Result<qasm::Program> program_argument(const Json& args, std::string_view name, std::string_view key) {
  KIV_TRY(const std::string_view text, named_call::text_member(args, name, key));
  // The call has one "inputs" member, so when it names two programs both are read with the same
  // values.
  KIV_TRY(const qasm::Inputs inputs, rewrite_inputs(args));
  auto read = qasm::parse_lines_with(text, inputs);
  // The key tells the caller which text failed, as in "b does not read: ".
  if (!read) return Error::wrapped(std::string(key) + " does not read: ", read.error());
  // The line list read along with the program is dropped; only the listing of options needs it.
  return std::move(read->first);
}

Json steps_json(const std::vector<Step>& steps) {
  Json list = Json::array();
  for (const Step& step : steps) {
    Json entry = Json::object();
    entry["rule"] = rule_name(step.rule);
    entry["why"] = step.why;
    list.push_back(std::move(entry));
  }
  return list;
}

Result<Json> apply_call(std::string_view name, const Json& args, const Limits& limits) {
  KIV_TRY(const std::string_view id, named_call::text_member(args, name, "id"));
  KIV_TRY(const std::string_view text, named_call::text_member(args, name, "qasm"));
  // The whole listing is made again from the text, so nothing is kept between calls. An id is good
  // only for the very text it was listed for, and applying one rewrite costs as much as listing
  // them all.
  KIV_TRY(const Json listing, options_within(text, limits, name));
  const auto rows = listing.find("options");
  // An unread text gives an answer without "options", and a generator gives an empty one. Both end
  // in the same "no such rewrite" error as an unknown id.
  if (rows != listing.end()) {
    for (const Json& row : *rows) {
      const auto row_id = row.find("id");
      if (row_id == row.end() || !row_id->is_string() || row_id->get_ref<const std::string&>() != id) continue;
      Json answer = Json::object();
      answer["result"] = row.contains("result") ? row["result"] : Json(nullptr);
      answer["why"] = row.contains("why") ? row["why"] : Json(nullptr);
      return answer;
    }
  }
  return Error{std::string(id) + ": no such rewrite of this program"};
}

Result<Json> prove_call(std::string_view name, const Json& args, const Limits& limits) {
  KIV_TRY(const qasm::Program a, program_argument(args, name, "a"));
  KIV_TRY(const qasm::Program b, program_argument(args, name, "b"));
  KIV_TRY(std::optional<Json> proof, proof_within(a, b, limits, name));
  if (proof) return std::move(*proof);
  // Failing to prove is a normal answer, not an error; errors are left for bad arguments and for
  // the limits.
  Json answer = Json::object();
  answer["verdict"] = "unproved";
  answer["how"] = "rewrites";
  answer["why"] = "the first followed by the second's inverse does not rewrite to nothing; that concludes nothing";
  return answer;
}

Result<Json> simplify_call(std::string_view name, const Json& args, const Limits& limits) {
  // Fetched here for its length, which the price below needs; the program itself is read from the
  // same member on the next line.
  KIV_TRY(const std::string_view text, named_call::text_member(args, name, "qasm"));
  KIV_TRY(const qasm::Program program, program_argument(args, name, "qasm"));
  // The answer's program is written about as long as the one given, once
  // as a value and once more as the text sent back.
  Checker checker(kMostCheckerBytes);
  const std::uint64_t held =
      add_bytes(add_bytes(rewriting_bytes(program.ops), kMostCheckerBytes), times_bytes(2, text.size()));
  KIV_TRY(const Rewritten rewritten, priced_simplify(program.ops, checker, limits, name, held));
  const auto& [ops, steps] = rewritten;
  Json answer = Json::object();
  answer["steps"] = steps_json(steps);
  // The gate counts before and after.
  answer["gates"] = Json::array({program.ops.size(), ops.size()});
  // The result is written from the gate list, so comments, layout and loops of the given text do
  // not survive. The measurements are taken over unchanged from the program as read.
  answer["result"] = render(ops, program.qubit_count, program.pairs, program.bit_count);
  return answer;
}

Result<Json> explain_within(const qasm::Program& a, const qasm::Program& b, const Limits& limits,
                            std::string_view name) {
  // Both programs' lists are held while the second is rewritten, and the
  // cache serves both.
  const std::uint64_t held = add_bytes(add_bytes(rewriting_bytes(a.ops), rewriting_bytes(b.ops)), kMostCheckerBytes);
  Checker checker(kMostCheckerBytes);
  // Both programs are rewritten even when their shapes differ, because the steps of each are
  // reported whatever the comparison says.
  KIV_TRY(const Rewritten simple_a, priced_simplify(a.ops, checker, limits, name, held));
  KIV_TRY(const Rewritten simple_b, priced_simplify(b.ops, checker, limits, name, held));
  const auto& [form_a, steps_a] = simple_a;
  const auto& [form_b, steps_b] = simple_b;
  bool found = false;
  bool reordered = false;
  // With unequal widths or readouts both flags stay false and no proof is tried.
  if (a.qubit_count == b.qubit_count && qasm::readout(a.pairs) == qasm::readout(b.pairs)) {
    // The cheap comparison comes first. The proof is needed only for forms that differ as lists
    // and may still be the same unitary.
    if (same_form(form_a, form_b)) {
      found = true;
    } else {
      // The two forms as programs of a's shape, so that the proof weighs the
      // forms alone: a's measurements, no steps, no extra parts.
      qasm::Program first;
      first.ops = form_a;
      first.pairs = a.pairs;
      first.qubit_count = a.qubit_count;
      first.bit_count = a.bit_count;
      // Copied from `first` so that the two agree in everything but their gates. The proof can
      // then be turned away only for the number of gates.
      qasm::Program second = first;
      second.ops = form_b;
      KIV_TRY(const std::optional<Json> proof, proof_within(first, second, limits, name));
      // "reordered" is thus set only together with "found", and marks a match that needed the
      // proof. When both are false, no match was found, which does not show that the programs
      // differ.
      if (proof) found = reordered = true;
    }
  }
  Json answer = Json::object();
  answer["ok"] = true;
  answer["found"] = found;
  answer["reordered"] = reordered;
  answer["a_steps"] = steps_json(steps_a);
  answer["b_steps"] = steps_json(steps_b);
  answer["gates"] = Json::array({a.ops.size(), b.ops.size()});
  // The size of the first program's form alone. After a match by proof the second form may have
  // another size.
  answer["form"] = form_a.size();
  return answer;
}

Result<Json> explain_call(std::string_view name, const Json& args, const Limits& limits) {
  KIV_TRY(const qasm::Program a, program_argument(args, name, "a"));
  KIV_TRY(const qasm::Program b, program_argument(args, name, "b"));
  return explain_within(a, b, limits, name);
}

}  // namespace

Result<nlohmann::ordered_json> call(std::string_view name, const nlohmann::ordered_json& args,
                                    const Limits& limits) {
  // This list and the branches below must agree: "explain" has no test of its own, so a name added
  // here without a branch would run as an explanation.
  KIV_CHECK(named_call::pick(name, {"options", "apply", "prove", "simplify", "explain"}, "the rewrites"));
  if (name == "options") {
    KIV_TRY(const std::string_view text, named_call::text_member(args, name, "qasm"));
    return options_within(text, limits, name);
  }
  if (name == "apply") return apply_call(name, args, limits);
  if (name == "prove") return prove_call(name, args, limits);
  if (name == "simplify") return simplify_call(name, args, limits);
  return explain_call(name, args, limits);
}

nlohmann::ordered_json explain(const qasm::Program& a, const qasm::Program& b) {
  auto answer = explain_within(a, b, Limits{}, "explain");
  // Without a stop flag or a memory bound nothing ends the rewriting early.
  if (!answer) internal_fault("an unbounded explanation that failed");
  return std::move(answer).value();
}

// An empty result means not proved, whether the programs did not qualify or gates were left. It
// must not be read as a proof that they differ.
std::optional<nlohmann::ordered_json> prove(const qasm::Program& a, const qasm::Program& b) {
  auto proof = prove_within(a, b, Limits{});
  if (!proof) internal_fault("an unbounded proof by rewriting that failed");
  return std::move(proof).value();
}

Result<std::optional<nlohmann::ordered_json>> prove_within(const qasm::Program& a, const qasm::Program& b,
                                                           const Limits& limits) {
  // The fixed name is what a memory refusal is reported under, as there is no named call behind
  // this entry.
  return proof_within(a, b, limits, "prove");
}

}  // namespace kiv_zuverur::engine::rewrite
