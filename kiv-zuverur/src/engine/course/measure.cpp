/*
 * Measures the programs of an exercise's instances and holds them against its constraints.
 * Measuring gives each instance a critique and, if its text parses, a program; constraining then
 * takes the rules in order, evaluates them on the usable instances and keeps one verdict for a
 * rule. A kept verdict becomes a record and, if it carries an item, an entry in the list of what
 * is wrong. The inject rule goes its own way, because it compares the instances with each other.
 * Smells that no constraint rules out are reported separately as notes.
 */
#include "engine/course/measure.hpp"

#include <cmath>
#include <numbers>
#include <utility>

#include "engine/course/exercise.hpp"
#include "engine/course/mod.hpp"
#include "engine/course/texts.hpp"
#include "engine/checks/critique.hpp"
#include "engine/estimate/evaluate.hpp"
#include "engine/refusal.hpp"
#include "json.hpp"
#include "lower/clifford.hpp"
#include "numeric/tolerance.hpp"
#include "qasm/elab/read.hpp"
#include "qasm/gate_table.hpp"

namespace kiv_zuverur::engine::course {

namespace {

// A member read as a whole number of 0 or more.
std::optional<std::uint64_t> counted(const Json* value) {
  if (!value) return std::nullopt;
  if (value->is_number_unsigned()) return value->get<std::uint64_t>();
  // The JSON library stores a parsed 3 as unsigned but a 3 built from a signed int as signed, so
  // both kinds are read. -1 and 2.0 give nothing.
  if (value->is_number_integer() && value->get<std::int64_t>() >= 0)
    return static_cast<std::uint64_t>(value->get<std::int64_t>());
  return std::nullopt;
}

// A side that is missing or not a whole number of 0 or more sets no limit: with only a max of 3,
// counts 0 to 3 are inside and 4 is outside.
bool outside(const Json& bound, std::uint64_t value) {
  const auto min = counted(json::member(bound, "min"));
  const auto max = counted(json::member(bound, "max"));
  return (min && value < *min) || (max && value > *max);
}

std::string limit_of(const Json& bound) {
  const auto max = counted(json::member(bound, "max"));
  return max ? std::to_string(*max) : "?";
}

std::string comma_joined(const std::vector<std::string>& parts) {
  std::string out;
  for (const std::string& part : parts) {
    if (!out.empty()) out += ", ";
    out += part;
  }
  return out;
}

std::string trimmed(std::string text) {
  const auto first = text.find_first_not_of(" \t\n\r");
  if (first == std::string::npos) return {};
  // Both positions are inclusive, hence the + 1: " at most 2 " has its first character at 1 and
  // its last at 9, which makes 9 characters. The second search cannot fail, because the first one
  // found a character.
  return text.substr(first, text.find_last_not_of(" \t\n\r") - first + 1);
}

std::vector<std::string> string_entries(const Json* list) {
  std::vector<std::string> out;
  // A null pointer is accepted, so the result of json::member can be handed in unchecked; entries
  // that are not strings are passed over.
  if (list && list->is_array()) {
    for (const Json& entry : *list) {
      if (entry.is_string()) out.push_back(entry.get<std::string>());
    }
  }
  return out;
}

bool listed(const std::vector<std::string>& names, std::string_view name) {
  for (const std::string& one : names) {
    if (one == name) return true;
  }
  return false;
}

// A smell's lines that are whole numbers of 0 or more, and their text.
std::pair<std::vector<std::int64_t>, std::string> smell_lines(const Json& smell) {
  std::vector<std::int64_t> lines;
  std::vector<std::string> texts;
  if (const Json* list = json::member(smell, "lines"); list && list->is_array()) {
    for (const Json& entry : *list) {
      if (const auto line = counted(&entry)) {
        lines.push_back(static_cast<std::int64_t>(*line));
        texts.push_back(std::to_string(*line));
      }
    }
  }
  return {std::move(lines), comma_joined(texts)};
}

// One constraint evaluated on one instance.
struct Verdict {
  // True, false, or null when the rule could not be checked. It is Json rather than bool so that
  // null reaches the record unchanged.
  Json holds = true;
  Json found;
  // Set when the rule does not pass; constrain moves it to the list of what is wrong.
  std::optional<Wrong> item;
};

Verdict failing(Json found, Wrong item) {
  Verdict verdict;
  verdict.holds = false;
  verdict.found = std::move(found);
  verdict.item = std::move(item);
  return verdict;
}

// Callers word the item before the count is tested, and it is dropped when the count is within the
// bound.
Verdict bounded(std::uint64_t found, const Json& bound, Wrong item) {
  if (!outside(bound, found)) return Verdict{true, found, std::nullopt};
  return failing(found, std::move(item));
}

// Looks only at which gates occur, not how often. With h and cx allowed and h, cx and t in
// by_gate, found is the list holding t. The message names all the gates outside the list, the
// pointer just the first; a critique without by_gate passes.
Verdict allow_rule(const Json& critique, const Json& constraints, std::string_view locale) {
  const std::vector<std::string> allowed = string_entries(json::member(constraints, "allow"));
  std::vector<std::string> disallowed;
  if (const Json* by_gate = json::member(critique, "by_gate"); by_gate && by_gate->is_object()) {
    for (auto it = by_gate->begin(); it != by_gate->end(); ++it) {
      if (!listed(allowed, it.key())) disallowed.push_back(it.key());
    }
  }
  if (disallowed.empty()) return Verdict{true, Json::array(), std::nullopt};
  Wrong item = Wrong::of("constraint",
                         say(locale, "wrong.allow", {{"gates", comma_joined(disallowed)}, {"allowed", comma_joined(allowed)}}),
                         say(locale, "pointer.allow", {{"gate", disallowed.front()}}));
  return failing(Json(disallowed), std::move(item));
}

Verdict count_rule(const Json& critique, const std::string& gate, const Json& bound, std::string_view locale) {
  // A gate missing from by_gate counts as 0, so a min of 1 fails a program that does not use the
  // gate.
  const std::uint64_t found = counted(json::member(json::member_or_null(critique, "by_gate"), gate)).value_or(0);
  const std::string limit = trimmed(bound_text(bound, "", locale));
  return bounded(found, bound,
                 Wrong::of("constraint",
                           say(locale, "wrong.count",
                               {{"gate", gate}, {"found", std::to_string(found)}, {"limit", limit}}),
                           say(locale, "pointer.count", {{"gate", gate}})));
}

Verdict qubits_rule(const Json& critique, const Json& bound, std::string_view locale) {
  const std::uint64_t found = counted(json::member(critique, "qubits")).value_or(0);
  return bounded(found, bound,
                 Wrong::of("constraint",
                           say(locale, "wrong.qubits", {{"found", std::to_string(found)}, {"limit", limit_of(bound)}}),
                           say(locale, "pointer.qubits")));
}

// T gates counted as they stand: Clifford ops count nothing, t and tdg one,
// and rz or p one at an odd multiple of a quarter turn's half; any other op
// leaves the count open and is returned.
std::pair<std::uint64_t, const qasm::Op*> t_gates(const qasm::Program& program) {
  std::uint64_t count = 0;
  for (const qasm::Op& op : program.ops) {
    if (qasm::Program::lower_clifford(std::span<const qasm::Op>(&op, 1)).ok()) continue;
    const qasm::GateRecord& record = qasm::gate_record(op.kind);
    if (record.t_count > 0) {
      count += record.t_count;
      continue;
    }
    if (record.z_angle && !op.params.empty()) {
      // The angle in units of pi/4: 3*pi/4 gives 3, which is odd and counts one. std::fmod keeps
      // the sign, so -pi/4 gives -1 and still tests as odd. An angle that is not close to a whole
      // multiple leaves the count open.
      const double eighths = op.params.front() / (std::numbers::pi / 4);
      const double nearest = std::round(eighths);
      if (std::fabs(eighths - nearest) < tolerance::kSameAngle && std::fmod(nearest, 2.0) != 0.0) {
        ++count;
        continue;
      }
    }
    // The first op that cannot be counted ends the walk. The count then covers only the ops before
    // it, and t_count_rule does not use it.
    return {count, &op};
  }
  return {count, nullptr};
}

Verdict t_count_rule(const qasm::Program& program, const Json& bound, std::string_view locale) {
  const auto [found, other] = t_gates(program);
  const std::string limit = limit_of(bound);
  // An open count fails the rule whatever the bound says, with found null because no number can be
  // given.
  if (other) {
    // The table is indexed by the enum's value, so its order must follow that of the gate kinds.
    const std::string gate(kGateNames[static_cast<std::size_t>(other->kind)]);
    return failing(nullptr, Wrong::of("constraint", say(locale, "wrong.t_count_other", {{"gate", gate}, {"limit", limit}}),
                                      say(locale, "pointer.t_count_other", {{"gate", gate}})));
  }
  return bounded(found, bound,
                 Wrong::of("constraint", say(locale, "wrong.t_count", {{"found", std::to_string(found)}, {"limit", limit}}),
                           say(locale, "pointer.t_count")));
}

Verdict two_qubit_rule(const qasm::Program& program, const Json& bound, std::string_view locale) {
  const std::string limit = limit_of(bound);
  std::uint64_t found = 0;
  for (const qasm::Op& op : program.ops) {
    // A wider op ends the count at once with found null, before the bound is looked at. Under a
    // max of 5, two cx and a ccx fail, while two cx and an h are counted as 2 and pass.
    if (op.qubits.size() >= 3) {
      const std::string gate(kGateNames[static_cast<std::size_t>(op.kind)]);
      return failing(nullptr,
                     Wrong::of("constraint", say(locale, "wrong.two_qubit_wide", {{"gate", gate}, {"limit", limit}}),
                               say(locale, "pointer.two_qubit_wide", {{"gate", gate}})));
    }
    if (op.qubits.size() == 2) ++found;
  }
  return bounded(found, bound,
                 Wrong::of("constraint", say(locale, "wrong.two_qubit", {{"found", std::to_string(found)}, {"limit", limit}}),
                           say(locale, "pointer.two_qubit")));
}

// found lists the kind of each smell that is ruled out, repeats included, while the message, lines
// and engine text describe only the first. first points into the critique, which must stay alive
// until the item is built.
Verdict no_smells_rule(const Json& critique, const Json& constraints, std::string_view locale) {
  const std::vector<std::string> kinds = string_entries(json::member(constraints, "no_smells"));
  Json found = Json::array();
  const Json* first = nullptr;
  if (const Json* smells = json::member(critique, "smells"); smells && smells->is_array()) {
    for (const Json& smell : *smells) {
      const auto kind = json::string_member(smell, "kind");
      if (!kind || !listed(kinds, *kind)) continue;
      found.push_back(std::string(*kind));
      if (!first) first = &smell;
    }
  }
  if (!first) return Verdict{true, std::move(found), std::nullopt};
  auto [lines, text] = smell_lines(*first);
  Wrong item = Wrong::of("constraint", say(locale, "wrong.smell", {{"lines", text}}),
                         say(locale, "pointer.smell", {{"lines", text}}));
  item.lines = std::move(lines);
  if (const auto message = json::string_member(*first, "message")) item.engine = std::string(*message);
  return failing(std::move(found), std::move(item));
}

// "12 µs", "3.5 ms" or "2 s".
std::string runtime_text(const Json& runtime) {
  const double seconds = runtime.is_number() ? runtime.get<double>() : 0.0;
  // The limits are in seconds and belong to the larger unit: 0.001 is written in ms and 1 in s. A
  // runtime that is not a number reads as 0 and is written in µs.
  if (seconds < 0.001) return num(seconds * 1e6) + " \u00b5s";
  if (seconds < 1) return num(seconds * 1000) + " ms";
  return num(seconds) + " s";
}

std::string text_or_empty(const Json& value, std::string_view key) {
  return std::string(json::string_member(value, key).value_or(""));
}

// The estimate of one instance's program as the check reports it.
Json estimate_summary(const std::string& text, std::string_view locale) {
  const auto evaluation = estimate::evaluate(Json{{"qasm", text}});
  // A refusal gives an object with error and code but no counts. estimate_rule recognises it by
  // the count it cannot find and passes the error on as the engine's words.
  if (!evaluation.ok()) {
    return Json{{"error", evaluation.error().message}, {"code", refusal::codes_in(evaluation.error())}};
  }
  const Json& counts = json::member_or_null(evaluation->document, "counts");
  const Json& figures = json::member_or_null(evaluation->document, "estimate");
  Json summary = Json::object();
  Json kept = Json::object();
  // A count that a constraint may bound has to be in this list: estimate_rule reads the summary,
  // so a name left out would come back as not checked.
  for (std::string_view name : {"toffolis", "t_gates", "rotations", "logical_qubits", "t_states"})
    kept[std::string(name)] = json::member_or_null(counts, name);
  summary["counts"] = std::move(kept);
  for (std::string_view name : {"physical_qubits", "runtime_s", "distance"})
    summary[std::string(name)] = json::member_or_null(figures, name);
  summary["figures"] = say(locale, "estimate.figures",
                           {{"qubit", text_or_empty(figures, "qubit")},
                            {"code", text_or_empty(figures, "code")},
                            {"distance", json::dump(json::member_or_null(figures, "distance"))},
                            {"physical", json::dump(json::member_or_null(figures, "physical_qubits"))},
                            {"runtime", runtime_text(json::member_or_null(figures, "runtime_s"))}});
  return summary;
}

// A refused estimate is not a verdict on the program: the record says it was
// not checked, with the estimate's own words.
Verdict estimate_rule(const Json& summary, const std::string& count, const Json& bound, std::string_view locale) {
  const auto found = counted(json::member(json::member_or_null(summary, "counts"), count));
  if (!found) {
    Verdict verdict;
    verdict.holds = nullptr;
    Wrong item = Wrong::of("constraint", say(locale, "wrong.estimate_refused"), say(locale, "pointer.unchecked"));
    if (const auto error = json::string_member(summary, "error")) item.engine = std::string(*error);
    verdict.item = std::move(item);
    return verdict;
  }
  return bounded(*found, bound,
                 Wrong::of("constraint",
                           say(locale, "wrong.estimate",
                               {{"found", std::to_string(*found)},
                                {"what", say(locale, "estimate." + count)},
                                {"limit", limit_of(bound)}}),
                           say(locale, "pointer.estimate")));
}

// The estimate summaries of a check, made in instance order as they are
// first needed.
class Estimates {
 public:
  Estimates(const std::vector<Measured>& measured, std::string_view locale) : measured_(measured), locale_(locale) {}

  // Fills the list up to index, so that entry i belongs to instance i: asking for 2 first also
  // estimates 0 and 1, even if constrain skipped them. index must be within the measured
  // instances. The reference points into the vector, so a later call that adds an entry can
  // invalidate it.
  const Json& of(std::size_t index) {
    while (made_.size() <= index) made_.push_back(estimate_summary(measured_[made_.size()].instance.text, locale_));
    return made_[index];
  }
  // Instance 0's estimate whichever index was asked for first, or nothing when no rule needed an
  // estimate.
  std::optional<Json> first() const { return made_.empty() ? std::nullopt : std::optional<Json>(made_.front()); }

 private:
  // Held by reference, so the list must outlive this object and keep its order.
  const std::vector<Measured>& measured_;
  std::string_view locale_;
  std::vector<Json> made_;
};

// Null does not pass either, so a rule that could not be checked stops constrain at that instance
// just as a failed one does.
bool passes(const Verdict& verdict) { return verdict.holds == true; }

const Json& bound_in(const Json& constraints, std::string_view group, const std::string& subject) {
  return json::member_or_null(json::member_or_null(constraints, group), subject);
}

// Rule names not matched above the last line are taken as estimate rules, so a new rule needs its
// branch before it. The program is dereferenced without a test, which relies on constrain skipping
// instances that have none. index must be the place of one in the list that estimates was built
// on.
Verdict evaluate_rule(const ConstraintText& rule, const Json& constraints, const Measured& one, std::size_t index,
                      Estimates& estimates, std::string_view locale) {
  const Json& critique = one.critique;
  if (rule.rule == "allow") return allow_rule(critique, constraints, locale);
  if (rule.rule == "count") return count_rule(critique, rule.subject, bound_in(constraints, "counts", rule.subject), locale);
  if (rule.rule == "qubits") return qubits_rule(critique, json::member_or_null(constraints, "qubits"), locale);
  if (rule.rule == "t_count") return t_count_rule(*one.program, json::member_or_null(constraints, "t_count"), locale);
  if (rule.rule == "two_qubit") return two_qubit_rule(*one.program, json::member_or_null(constraints, "two_qubit"), locale);
  if (rule.rule == "no_smells") return no_smells_rule(critique, constraints, locale);
  return estimate_rule(estimates.of(index), rule.subject, bound_in(constraints, "estimate", rule.subject), locale);
}

Json record(const ConstraintText& rule, Json holds, Json found) {
  Json out = Json::object();
  out["rule"] = rule.rule;
  out["subject"] = rule.subject.empty() ? Json(nullptr) : Json(rule.subject);
  out["text"] = rule.text;
  out["holds"] = std::move(holds);
  out["found"] = std::move(found);
  return out;
}

// Words for the three outcomes that fail. The word goes into the record and also completes a text
// key, so Read looks up wrong.inject_read; a new outcome needs both.
std::string_view injection_word(Injection outcome) {
  switch (outcome) {
    case Injection::Unused: return "unused";
    case Injection::Read: return "read";
    case Injection::Where: return "where";
    default: return "";
  }
}

void check_injection(const ConstraintText& rule, const std::vector<Measured>& measured, std::string_view locale,
                     Constrained& out) {
  const Injection outcome = injected(measured, rule.subject);
  // With no program to judge, the rule leaves neither a record nor an item.
  if (outcome == Injection::Absent) return;
  if (outcome == Injection::Holds) {
    out.records.push_back(record(rule, true, nullptr));
    return;
  }
  const std::string_view word = injection_word(outcome);
  out.records.push_back(record(rule, false, std::string(word)));
  out.items.push_back(Wrong::of("constraint", say(locale, "wrong.inject_" + std::string(word), {{"input", rule.subject}}),
                                say(locale, "pointer.inject", {{"input", rule.subject}})));
}

// Equality of two programs apart from the op at one index. The loop runs over one's ops and
// indexes first's with them, so both must have the same number of ops, which injected makes sure
// of beforehand.
bool same_but(const qasm::Program& one, const qasm::Program& first, std::size_t at) {
  if (one.qubit_count != first.qubit_count || one.bit_count != first.bit_count || one.pairs != first.pairs) return false;
  for (std::size_t i = 0; i < one.ops.size(); ++i) {
    if (i != at && !(one.ops[i] == first.ops[i])) return false;
  }
  // Steps must be present in both programs or in neither; only after this test can both be
  // dereferenced.
  if (one.steps.has_value() != first.steps.has_value()) return false;
  return !one.steps || qasm::steps_equal(*one.steps, *first.steps);
}

}  // namespace

std::vector<Measured> measure(const std::vector<Instance>& instances) {
  std::vector<Measured> out;
  out.reserve(instances.size());
  for (const Instance& instance : instances) {
    Measured one;
    one.instance = instance;
    one.critique = critique::critique(instance.text);
    // A text that does not parse leaves program null but keeps its entry, so the result has the
    // same indexes as instances. Copies of an entry share the one parsed program.
    if (auto read = qasm::parse_lines_with(instance.text, {}); read.ok())
      one.program = std::make_shared<const qasm::Program>(std::move(read.value().first));
    out.push_back(std::move(one));
  }
  return out;
}

Json measures(const Measured& first) {
  if (json::member_or_null(first.critique, "ok") != true) return nullptr;
  Json out = Json::object();
  for (std::string_view name : {"qubits", "gates", "two_qubit", "t_count", "depth", "by_gate"})
    out[std::string(name)] = json::member_or_null(first.critique, name);
  return out;
}

// Decides whether the input does nothing but choose the qubit of a single x. For inputs 0, 1 and
// 2, programs that differ only in one op, being x on q[0], q[1] and q[2], give Holds. No differing
// op gives Unused, two differing ops give Read, and an x on q[1] for input 0 gives Where.
Injection injected(const std::vector<Measured>& measured, std::string_view input) {
  std::vector<std::pair<const qasm::Program*, std::int64_t>> collected;
  for (const Measured& one : measured) {
    const auto value = one.instance.inputs.find(input);
    if (one.program && value != one.instance.inputs.end()) collected.emplace_back(one.program.get(), value->second);
  }
  if (collected.empty()) return Injection::Absent;
  // One program alone has nothing to be compared with, so no effect of the input can be seen.
  if (collected.size() < 2) return Injection::Unused;
  const qasm::Program& first = *collected.front().first;
  // The lengths are settled first because the loops below use the first program's indexes on all
  // the others.
  for (const auto& [program, value] : collected) {
    if (program->ops.size() != first.ops.size()) return Injection::Read;
  }
  std::optional<std::size_t> at;
  for (std::size_t i = 0; i < first.ops.size(); ++i) {
    bool differs = false;
    for (const auto& [program, value] : collected) differs = differs || !(program->ops[i] == first.ops[i]);
    if (!differs) continue;
    if (at) return Injection::Read;
    at = i;
  }
  if (!at) return Injection::Unused;
  for (const auto& [program, value] : collected) {
    const qasm::Op& op = program->ops[*at];
    // The range is tested before the cast: 4294967297 would otherwise be cut to 1 and match q[1].
    const bool on_value = op.qubits.size() == 1 && value >= 0 && value < (std::int64_t{1} << 32) &&
                          op.qubits.front() == static_cast<std::uint32_t>(value);
    if (op.kind != qasm::Kind::X || !on_value) return Injection::Where;
  }
  // Equal ops are not enough: qubit and bit counts, pairs and steps must agree too. As this comes
  // after the test of the x, a wrong qubit is reported as Where even if these differ as well.
  for (const auto& [program, value] : collected) {
    if (!same_but(*program, first, *at)) return Injection::Read;
  }
  return Injection::Holds;
}

Constrained constrain(const Json& constraints, const std::vector<Measured>& measured, std::string_view locale) {
  static const Json kNone = Json::object();
  const Json& asked = constraints.is_object() ? constraints : kNone;
  Constrained out;
  out.records = Json::array();
  Estimates estimates(measured, locale);
  for (const ConstraintText& rule : constraint_texts(asked, locale)) {
    if (rule.rule == "inject") {
      check_injection(rule, measured, locale, out);
      continue;
    }
    std::optional<Verdict> kept;
    const Measured* reported = nullptr;
    for (std::size_t i = 0; i < measured.size(); ++i) {
      const Measured& one = measured[i];
      // Instances that the critique does not accept or that did not parse are left out. If none
      // remains, kept stays empty and the rule gets no record.
      if (json::member_or_null(one.critique, "ok") != true || !one.program) continue;
      Verdict verdict = evaluate_rule(rule, asked, one, i, estimates, locale);
      const bool fails = !passes(verdict);
      // Keeps the first verdict and replaces it only by one that does not pass, which also ends
      // the loop. Counts 2, 5 and 7 under a max of 4 give a record with found 5, reported for the
      // second instance.
      if (!kept || fails) {
        kept = std::move(verdict);
        reported = &one;
      }
      if (fails) break;
    }
    if (!kept) continue;
    out.records.push_back(record(rule, kept->holds, kept->found));
    if (!kept->item) continue;
    Wrong item = std::move(*kept->item);
    // An instance made from a case has its name put around the text, so the reader knows which
    // case went wrong; other instances keep the plain text.
    if (reported->instance.case_index) {
      item.text = say(locale, "wrong.case", {{"name", reported->instance.name}, {"text", item.text}});
      item.case_index = reported->instance.case_index;
    }
    out.items.push_back(std::move(item));
  }
  // Read after the loop, since the rules fill the estimates as they ask for them.
  out.estimate = estimates.first();
  return out;
}

std::vector<Wrong> notes(std::string_view text, const Json& constraints, std::string_view locale) {
  const std::vector<std::string> ruled_out = string_entries(json::member(constraints, "no_smells"));
  std::vector<Wrong> items;
  const Json found = critique::critique(text);
  const Json* smells = json::member(found, "smells");
  if (!smells || !smells->is_array()) return items;
  for (const Json& smell : *smells) {
    const auto kind = json::string_member(smell, "kind");
    // Kinds listed in no_smells are left to no_smells_rule, so one smell is not reported both as a
    // broken constraint and as a note. The kinds idle and unmeasured give no note.
    if (!kind || listed(ruled_out, *kind) || *kind == "idle" || *kind == "unmeasured") continue;
    auto [lines, joined_lines] = smell_lines(smell);
    Wrong item = Wrong::of("note", say(locale, "wrong.note", {{"lines", joined_lines}}),
                           say(locale, "pointer.smell", {{"lines", joined_lines}}));
    item.lines = std::move(lines);
    if (const auto message = json::string_member(smell, "message")) item.engine = std::string(*message);
    items.push_back(std::move(item));
  }
  return items;
}

}  // namespace kiv_zuverur::engine::course
