// The smells of a program: one walk over its gates (breaking at every
// measurement, reset and branch of a dynamic program) that finds the gates
// doing nothing and the adjacent pairs that cancel or merge, then the qubits
// nothing uses and those acted on but never measured. Fixes are written only
// where a gate's line holds that one statement and nothing else.

#include <algorithm>
#include <cmath>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <variant>
#include <vector>

#include "engine/checks/critique.hpp"
#include "numeric/tolerance.hpp"
#include "qasm/gate_table.hpp"
#include "qasm/read/ast.hpp"
#include "qasm/read/lex.hpp"
#include "qasm/read/parser.hpp"
#include "qasm/program.hpp"
#include "qasm/elab/read.hpp"
#include "qasm/read/stream.hpp"

namespace kiv_zuverur::engine::critique {

namespace {

constexpr double kTurn = 6.283185307179586;

// Bytes of the smell analysis: fixed, per qubit, and per gate or pair smell
// with a part per qubit of its op.
constexpr std::uint64_t kBoundFixed = 512;
constexpr std::uint64_t kBoundPerQubit = 24;
constexpr std::uint64_t kBoundPerSmell = 256;
constexpr std::uint64_t kBoundPerSmellQubit = 12;

constexpr std::string_view kWhiteSpace = " \t\n\v\f\r";

bool whole_turns(double angle, double period) {
  double r = std::fmod(angle, period);
  if (r < 0) r += period;
  return r < tolerance::kExactMultiple || period - r < tolerance::kExactMultiple;
}

double param(const qasm::Op& op, std::size_t k) { return k < op.params.size() ? op.params[k] : std::nan(""); }

bool same_set(const qasm::Op& a, const qasm::Op& b) {
  if (a.qubits.size() != b.qubits.size()) return false;
  std::vector<std::uint32_t> x = a.qubits, y = b.qubits;
  std::sort(x.begin(), x.end());
  std::sort(y.begin(), y.end());
  return x == y;
}

// Two gates of which either is held whole pair only on the same qubits with
// the same target: comparing their kinds alone could pair a gate with one
// that acts on another of its qubits.
bool whole_alike(const qasm::Op& a, const qasm::Op& b) {
  if (!a.is_whole() && !b.is_whole()) return true;
  return !a.qubits.empty() && same_set(a, b) && a.qubits.back() == b.qubits.back();
}

// Two gates of a kind of several qubits act alike when they have the same
// qubits and differ at most in the order of those its record says may trade
// places (Cz: both; Ccx: its controls); a one-qubit pair is met on one qubit.
bool same_places(const qasm::Op& a, const qasm::Op& b) {
  const qasm::GateRecord& record = qasm::gate_record(a.kind);
  if (record.arity < 2) return true;
  if (!same_set(a, b) || a.qubits.size() < record.arity) return false;
  for (std::size_t k = 0; k < record.arity; ++k) {
    if (((record.exchangeable >> k) & 1U) == 0 && a.qubits[k] != b.qubits[k]) return false;
  }
  return true;
}

enum class Found { DoesNothing, Cancels, Merges };

// The last gate met on a qubit since the last break: the op position, valid
// while its era is the walk's current one.
struct Last {
  std::size_t op = 0;
  std::size_t era = 0;
};

// Walks the program's gate sites in order and reports each gate that does
// nothing (with its own position twice) and each pair (earlier, later).
template <class OnFound>
void walk(const qasm::Program& program, OnFound on_found) {
  std::uint32_t width = program.qubit_count;
  for (const qasm::Op& op : program.ops) {
    for (const std::uint32_t q : op.qubits) width = std::max(width, q + 1);
  }
  std::vector<Last> last(width);
  std::vector<char> used(program.ops.size(), 0);
  // Era 0 is never current, so every entry starts as none.
  std::size_t era = 1;
  const auto gate = [&](std::size_t i) {
    if (i >= program.ops.size()) return;
    const qasm::Op& op = program.ops[i];
    if (does_nothing(op)) {
      used[i] = 1;
      on_found(Found::DoesNothing, i, i);
    }
    std::optional<std::size_t> shared;
    bool one = !op.qubits.empty();
    for (const std::uint32_t q : op.qubits) {
      if (last[q].era != era || (shared && *shared != last[q].op)) {
        one = false;
        break;
      }
      shared = last[q].op;
    }
    if (one && *shared != i && program.ops[*shared].qubits.size() == op.qubits.size() && !used[*shared] && !used[i]) {
      const std::size_t j = *shared;
      if (cancels(program.ops[j], op)) {
        used[j] = used[i] = 1;
        on_found(Found::Cancels, j, i);
      } else if (merges(program.ops[j], op)) {
        used[j] = used[i] = 1;
        on_found(Found::Merges, j, i);
      }
    }
    for (const std::uint32_t q : op.qubits) last[q] = Last{i, era};
  };
  if (!program.steps) {
    for (std::size_t i = 0; i < program.ops.size(); ++i) gate(i);
    return;
  }
  for (const qasm::Instr& step : *program.steps) {
    if (const auto* g = std::get_if<qasm::instr::Gate>(&step)) {
      gate(g->op);
    } else {
      ++era;
    }
  }
}

std::string_view trimmed(std::string_view s) {
  const std::size_t first = s.find_first_not_of(kWhiteSpace);
  if (first == std::string_view::npos) return {};
  return s.substr(first, s.find_last_not_of(kWhiteSpace) - first + 1);
}

std::string_view left_trimmed(std::string_view s) {
  const std::size_t first = s.find_first_not_of(kWhiteSpace);
  return first == std::string_view::npos ? std::string_view{} : s.substr(first);
}

bool name_char(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

// One source line read as a single simple statement, for writing fixes.
struct Statement {
  std::string_view indent;
  std::string_view name;
  std::optional<std::string_view> params;
  std::string_view args;
  std::string_view comment;
};

std::optional<Statement> statement_of(std::string_view line) {
  Statement st;
  const std::size_t slashes = line.find("//");
  const std::string_view code = line.substr(0, slashes);
  if (slashes != std::string_view::npos) st.comment = line.substr(slashes);
  st.indent = code.substr(0, std::min(code.size(), code.find_first_not_of(kWhiteSpace)));
  std::string_view body = trimmed(code);
  if (body.empty() || body.back() != ';' || std::count(body.begin(), body.end(), ';') != 1) return std::nullopt;
  body.remove_suffix(1);
  body = trimmed(body);
  std::size_t n = 0;
  while (n < body.size() && name_char(body[n])) ++n;
  if (n == 0 || (body[0] >= '0' && body[0] <= '9')) return std::nullopt;
  st.name = body.substr(0, n);
  const std::string_view rest = left_trimmed(body.substr(n));
  if (rest.empty()) return std::nullopt;
  if (rest.front() != '(') {
    st.args = rest;
    return st;
  }
  std::size_t depth = 0, close = 0;
  for (std::size_t k = 0; k < rest.size() && close == 0; ++k) {
    if (rest[k] == '(') ++depth;
    if (rest[k] == ')' && --depth == 0) close = k;
  }
  if (close == 0) return std::nullopt;
  st.params = trimmed(rest.substr(1, close - 1));
  st.args = left_trimmed(rest.substr(close + 1));
  if (st.args.empty()) return std::nullopt;
  return st;
}

// Reads the statements of ops' lines, each only when a fix asks for it.
class Statements {
 public:
  Statements(std::string_view text, const std::vector<std::size_t>& lines) : text_lines_(lines_of(text)), lines_(lines) {
    for (const std::size_t line : lines) ++ops_on_line_[line];
  }

  std::size_t line(std::size_t op) const { return op < lines_.size() ? lines_[op] : 0; }

  // The statement of the op's line, when that line made this op alone.
  std::optional<Statement> of(std::size_t op) const {
    const std::size_t at = line(op);
    if (at < 1 || at > text_lines_.size()) return std::nullopt;
    const auto it = ops_on_line_.find(at);
    if (it == ops_on_line_.end() || it->second != 1) return std::nullopt;
    return statement_of(text_lines_[at - 1]);
  }

  // Whether a line after `earlier` and before `later` holds an "=": an
  // assignment or a declaration there may change what a name means. The
  // lines are counted once, when first asked.
  bool assigns_between(std::size_t earlier, std::size_t later) const {
    if (assigning_.empty()) {
      assigning_.reserve(text_lines_.size() + 1);
      assigning_.push_back(0);
      for (const std::string_view text_line : text_lines_) {
        assigning_.push_back(assigning_.back() + (text_line.find('=') != std::string_view::npos ? 1 : 0));
      }
    }
    if (later <= earlier + 1 || later > text_lines_.size()) return false;
    return assigning_[later - 1] > assigning_[earlier];
  }

 private:
  std::vector<std::string_view> text_lines_;
  const std::vector<std::size_t>& lines_;
  std::unordered_map<std::size_t, std::size_t> ops_on_line_;
  // Entry k: how many of the first k lines hold an "=".
  mutable std::vector<std::size_t> assigning_;
};

// What a parameter text is made of, as far as writing it into a sum needs.
struct ParamText {
  // Outside brackets it holds no operator binding less tightly than "+" (a
  // comparison, a shift, a bitwise or logical operator; "^" too, a power
  // only in OpenQASM 2), so "a + b" adds the two texts' values.
  bool adds_apart = true;
  // It names a value other than a built-in constant or a function it calls.
  bool names_variable = false;
};

bool constant_name(std::string_view name) {
  constexpr std::string_view kConstants[] = {"pi", "π", "tau", "τ", "euler", "ℯ"};
  return std::find(std::begin(kConstants), std::end(kConstants), name) != std::end(kConstants);
}

std::optional<ParamText> param_text(std::string_view params) {
  auto lexed = qasm::lex::lex(params);
  if (!lexed.ok()) return std::nullopt;
  const std::vector<qasm::lex::Token>& tokens = *lexed;
  ParamText out;
  int depth = 0;
  for (std::size_t k = 0; k < tokens.size(); ++k) {
    if (const auto* name = tokens[k].kind.get<qasm::lex::Tok::Ident>()) {
      const bool called = k + 1 < tokens.size() && tokens[k + 1].kind.is_sym("(");
      if (!called && !constant_name(name->text)) out.names_variable = true;
      continue;
    }
    const auto* sym = tokens[k].kind.get<qasm::lex::Tok::Sym>();
    if (sym == nullptr) continue;
    const std::string_view s = sym->text;
    if (s == "(" || s == "[" || s == "{") {
      ++depth;
    } else if (s == ")" || s == "]" || s == "}") {
      --depth;
    } else if (depth == 0 && s != "+" && s != "-" && s != "*" && s != "/" && s != "%" && s != "**" && s != "!" &&
               s != "~") {
      out.adds_apart = false;
    }
  }
  return out;
}

// Two angles of one width add modulo a turn, and a width's angles lie in
// [0, 2π]: a sum of two such that reaches a turn may have lost one. That
// matters only where a turn is not nothing: for the controlled rotations a
// turn is the phase of one branch, not of the whole.
bool may_lose_a_turn(const qasm::Op& a, const qasm::Op& b) {
  if (qasm::gate_record(a.kind).idle_turns < 2) return false;
  const double x = param(a, 0), y = param(b, 0);
  const auto within = [](double v) { return v >= 0 && v <= kTurn; };
  return within(x) && within(y) && x + y >= kTurn;
}

// A program's own gates, as far as a merge fix needs them: every name a
// `gate` or `opaque` statement defines and, for the names asked about whose
// body is one call without modifiers of a gate with exactly the one
// parameter of the definition, that gate's name.
struct OwnGates {
  std::set<std::string, std::less<>> defined;
  std::map<std::string, std::string, std::less<>> rotation_of;
};

// The gate the body calls with exactly the definition's one parameter, or none.
std::optional<std::string> one_rotation(const qasm::ast::S::Gate& gate) {
  if (gate.params.size() != 1 || gate.body.size() != 1) return std::nullopt;
  const auto* call = std::get_if<qasm::ast::S::Call>(&gate.body.front().kind);
  if (call == nullptr || !call->modifiers.empty() || call->duration || call->params.size() != 1) return std::nullopt;
  const auto* angle = std::get_if<qasm::ast::E::Ident>(&call->params.front().kind);
  // A parameter named as a constant does not hide the constant.
  const std::string& param_name = gate.params.front().text;
  if (angle == nullptr || angle->text != param_name || constant_name(param_name)) return std::nullopt;
  return call->name.text;
}

// Read statement by statement, holding the tokens and tree of one at a time;
// none when the text does not parse.
std::optional<OwnGates> own_gates(std::string_view text, const std::set<std::string_view>& asked) {
  OwnGates out;
  qasm::stream::Tokens tokens(text);
  qasm::parser::Parser reader(text, tokens, qasm::parser::version_of(text, tokens));
  while (!reader.at_end()) {
    if (const std::optional<qasm::parser::PlainCall> plain = reader.plain_call()) {
      reader.skip_to(plain->end);
    } else {
      auto statement = reader.statement();
      if (!statement.ok()) return std::nullopt;
      if (const auto* gate = std::get_if<qasm::ast::S::Gate>(&statement->kind)) {
        out.defined.insert(gate->name.text);
        if (asked.contains(gate->name.text)) {
          if (auto called = one_rotation(*gate)) out.rotation_of.emplace(gate->name.text, std::move(*called));
        }
      } else if (const auto* opaque = std::get_if<qasm::ast::S::Opaque>(&statement->kind)) {
        out.defined.insert(opaque->name.text);
      }
    }
    tokens.drop_before(reader.pos() - 1);
  }
  if (tokens.fault()) return std::nullopt;
  return out;
}

// The rotation a call of `name` makes when its parameter is that rotation's
// angle: a built-in rotation or phase of one angle the program does not
// define again, or the program's own gate whose body is one such rotation of
// exactly its parameter.
std::optional<qasm::Kind> summed_call(std::string_view name, const OwnGates& own) {
  std::string_view called = name;
  if (own.defined.contains(name)) {
    const auto body = own.rotation_of.find(name);
    if (body == own.rotation_of.end() || own.defined.contains(body->second)) return std::nullopt;
    called = body->second;
  }
  const std::optional<qasm::BuiltinGate> built = qasm::builtin(called);
  if (!built || built->params != 1 || !qasm::gate_record(built->kind).adds_angles) return std::nullopt;
  return built->kind;
}

std::optional<std::vector<Edit>> cancel_fix(const Statements& statements, std::size_t j, std::size_t i) {
  const std::size_t lj = statements.line(j), li = statements.line(i);
  if (lj == li || !statements.of(j) || !statements.of(i)) return std::nullopt;
  return std::vector<Edit>{{lj, std::nullopt}, {li, std::nullopt}};
}

// The two calls written as one on the first line, with the parameter texts
// added; what the name calls is settled after the walk (`keep_summed_calls`).
// `typed_angles`: the text may hold angles of a width.
std::optional<std::vector<Edit>> merge_fix(const Statements& statements, const qasm::Program& program,
                                           bool typed_angles, std::size_t j, std::size_t i) {
  const std::size_t lj = statements.line(j), li = statements.line(i);
  if (lj == li) return std::nullopt;
  const auto first = statements.of(j);
  const auto second = statements.of(i);
  if (!first || !second || first->name != second->name || !first->params || !second->params ||
      first->params->empty() || second->params->empty()) {
    return std::nullopt;
  }
  const auto a = param_text(*first->params);
  const auto b = param_text(*second->params);
  if (!a || !b || !a->adds_apart || !b->adds_apart) return std::nullopt;
  // The later parameter is written on the earlier line: what it names must
  // mean there what it meant where it stood.
  if (b->names_variable && statements.assigns_between(lj, li)) return std::nullopt;
  if (typed_angles && may_lose_a_turn(program.ops[j], program.ops[i])) return std::nullopt;
  std::string merged;
  merged.append(first->indent).append(first->name).append("(").append(*first->params).append(" + ");
  merged.append(*second->params).append(") ").append(first->args).append(";");
  if (!first->comment.empty()) merged.append(" ").append(first->comment);
  return std::vector<Edit>{{lj, std::move(merged)}, {li, std::nullopt}};
}

// Drops every merge fix whose name does not make one rotation of exactly its
// parameter of the kind the walk found. The program's own gates are read
// only when a merge fix stands, and only when the text could define one.
void keep_summed_calls(std::string_view text, const qasm::Program& program, const Statements& statements,
                       std::vector<Smell>& found) {
  const auto written = [&](const Smell& smell) { return smell.kind == "merges" && smell.fix.has_value(); };
  std::set<std::string_view> names;
  for (const Smell& smell : found) {
    if (written(smell)) names.insert(statements.of(smell.ops.front())->name);
  }
  if (names.empty()) return;
  std::optional<OwnGates> own = OwnGates{};
  if (text.find("gate") != std::string_view::npos || text.find("opaque") != std::string_view::npos) {
    own = own_gates(text, names);
  }
  for (Smell& smell : found) {
    if (!written(smell)) continue;
    const std::size_t j = smell.ops.front();
    const auto kind = own ? summed_call(statements.of(j)->name, *own) : std::nullopt;
    if (kind != program.ops[j].kind) smell.fix.reset();
  }
}

Smell gate_smell(Found found, const qasm::Program& program, const Statements& statements, bool typed_angles,
                 std::size_t j, std::size_t i) {
  const qasm::Op& a = program.ops[j];
  const qasm::Op& b = program.ops[i];
  const std::string name = gate_name(a.kind);
  const std::string on = qubit_list(a.qubits);
  const std::size_t lj = statements.line(j), li = statements.line(i);
  Smell smell;
  smell.qubits = a.qubits;
  if (found == Found::DoesNothing) {
    smell.kind = "does_nothing";
    smell.message = name + " on " + on + " (line " + std::to_string(li) + ") does nothing, up to a global phase";
    smell.lines = {li};
    smell.ops = {i};
    if (statements.of(i)) smell.fix = std::vector<Edit>{{li, std::nullopt}};
    return smell;
  }
  const std::string between = " (lines " + std::to_string(lj) + " and " + std::to_string(li) + ")";
  if (found == Found::Cancels) {
    smell.kind = "cancels";
    const std::string part =
        a.kind == b.kind ? name + " on " + on + " twice in a row" : name + " then " + gate_name(b.kind) + " on " + on;
    smell.message = part + between + ": together they do nothing";
  } else {
    smell.kind = "merges";
    smell.message = name + " on " + on + " twice in a row" + between + ": one " + name + " with the angles added";
  }
  smell.lines = {lj, li};
  smell.ops = {j, i};
  smell.fix = found == Found::Cancels ? cancel_fix(statements, j, i)
                                     : merge_fix(statements, program, typed_angles, j, i);
  return smell;
}

// The idle and the unmeasured qubits, each as one smell when there are any.
void qubit_smells(std::string_view text, const qasm::Program& program, std::vector<Smell>& out) {
  std::vector<char> touched(program.qubit_count, 0), measured(program.qubit_count, 0);
  for (const qasm::Op& op : program.ops) {
    for (const std::uint32_t q : op.qubits) {
      if (q < touched.size()) touched[q] = 1;
    }
  }
  for (const auto& [qubit, bit] : program.pairs) {
    if (qubit < measured.size()) measured[qubit] = 1;
  }
  const bool mentions_measurement = text.find("measure") != std::string_view::npos;
  std::vector<std::uint32_t> idle, unmeasured;
  for (std::uint32_t q = 0; q < program.qubit_count; ++q) {
    if (!touched[q] && !(mentions_measurement && measured[q])) idle.push_back(q);
    if (mentions_measurement && touched[q] && !measured[q]) unmeasured.push_back(q);
  }
  if (!idle.empty()) {
    const std::string message = qubit_list(idle) + " declared, and no gate or measurement uses " +
                                (idle.size() == 1 ? "it" : "them");
    out.push_back(Smell{"idle", message, {}, {}, std::move(idle), std::nullopt});
  }
  if (!unmeasured.empty()) {
    const std::string message = qubit_list(unmeasured) + " acted on but never measured: " +
                                (unmeasured.size() == 1 ? "its" : "their") +
                                " gates change the counts only through gates shared with measured qubits";
    out.push_back(Smell{"unmeasured", message, {}, {}, std::move(unmeasured), std::nullopt});
  }
}

}  // namespace

std::string qubit_list(const std::vector<std::uint32_t>& qubits) {
  std::string text = qubits.size() == 1 ? "qubit " : "qubits ";
  for (std::size_t k = 0; k < qubits.size(); ++k) {
    if (k > 0) text += ", ";
    text += std::to_string(qubits[k]);
  }
  return text;
}

bool does_nothing(const qasm::Op& op) {
  // Under extra controls a global phase becomes a relative one, so a gate
  // held whole must be the identity itself: a rotation then needs a whole
  // number of double turns.
  const qasm::GateRecord& record = qasm::gate_record(op.kind);
  switch (record.idle_form) {
    case qasm::IdleForm::Never: return false;
    case qasm::IdleForm::Always: return true;
    case qasm::IdleForm::Turns: break;
  }
  const double period = (op.is_whole() ? record.idle_turns_exact : record.idle_turns) * kTurn;
  if (!whole_turns(param(op, 0), period)) return false;
  return record.angle_form != qasm::AngleForm::U || whole_turns(param(op, 1) + param(op, 2), kTurn);
}

// A fixed gate cancels with its inverse where that is a gate without
// parameters (itself, or its partner: S and Sdg); a gate that does nothing
// (Id) is reported alone, never as half of a pair.
bool cancels(const qasm::Op& a, const qasm::Op& b) {
  if (!whole_alike(a, b)) return false;
  const qasm::GateRecord& record = qasm::gate_record(a.kind);
  const bool fixed_inverse =
      record.inverse_form == qasm::InverseForm::Itself || record.inverse_form == qasm::InverseForm::Partner;
  if (record.params != 0 || !fixed_inverse || record.idle_form == qasm::IdleForm::Always) return false;
  return b.kind == record.inverse && same_places(a, b);
}

bool merges(const qasm::Op& a, const qasm::Op& b) {
  if (a.kind != b.kind || !whole_alike(a, b)) return false;
  return qasm::gate_record(a.kind).adds_angles && same_places(a, b);
}

Result<std::vector<Smell>> smells(std::string_view text, const qasm::Program& program,
                                  const std::vector<std::size_t>& lines) {
  const Statements statements(text, lines);
  const bool typed_angles = text.find("angle") != std::string_view::npos;
  std::vector<Smell> found;
  walk(program, [&](Found kind, std::size_t j, std::size_t i) {
    found.push_back(gate_smell(kind, program, statements, typed_angles, j, i));
  });
  keep_summed_calls(text, program, statements, found);
  qubit_smells(text, program, found);
  return found;
}

std::uint64_t smells_bound(const qasm::Program& program) {
  std::uint64_t bytes = kBoundFixed + kBoundPerQubit * program.qubit_count;
  walk(program, [&](Found, std::size_t j, std::size_t) {
    bytes += kBoundPerSmell + kBoundPerSmellQubit * program.ops[j].qubits.size();
  });
  return bytes;
}

}  // namespace kiv_zuverur::engine::critique
