/*
 * Turns one rewrite step, which names gates by position in the op list, into edits of the source
 * lines those gates were written on. The entry point checks the positions against the op lists and
 * then picks a handler by the step's rule. The handlers for pairs, conjugations and moves have
 * each gate's line cut into its written pieces, and one line that cannot be cut refuses the whole
 * step, so no partial set of edits comes back. Edits carry line numbers of the unedited source,
 * and nothing is applied here.
 */
#include "engine/rewrite/edits.hpp"

#include <algorithm>
#include <utility>

#include "engine/rewrite/render.hpp"
#include "qasm/gate_table.hpp"
#include "qasm/elab/read.hpp"
#include "text.hpp"

namespace kiv_zuverur::engine::rewrite {

namespace {

using qasm::Kind;
using qasm::Op;

// The pieces of the single simple statement that wrote one op, as written.
struct EditStatement {
  // The pieces are views into the source text and must not outlive it.
  std::string_view indentation;
  std::string_view name;
  std::optional<std::string_view> params;
  std::string_view operands;
};

// '\r' counts as a blank, so a carriage return left at the end of a line does not hide the closing
// semicolon.
bool edit_is_space(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }

std::string_view edit_trimmed(std::string_view s) {
  while (!s.empty() && edit_is_space(s.front())) s.remove_prefix(1);
  while (!s.empty() && edit_is_space(s.back())) s.remove_suffix(1);
  return s;
}

struct EditContext {
  // Borrowed views; op_lines runs parallel to ops, so one position indexes both.
  std::span<const Op> ops;
  std::span<const std::size_t> op_lines;
  std::span<const std::string_view> source_lines;

  // Does no bounds check of its own: edits() has compared every position of the step with both
  // lists before a handler runs.
  std::size_t line(std::size_t position) const { return op_lines[position]; }

  // The statement of op i; none when its line is not one simple statement
  // of a built-in gate of the op's kind that wrote this op alone.
  std::optional<EditStatement> statement(std::size_t i) const {
    // Line numbers are 1-based and 0 means no line, so both ends are checked before the
    // subtraction below.
    const std::size_t number = op_lines[i];
    if (number == 0 || number > source_lines.size()) return std::nullopt;
    const std::string_view text = source_lines[number - 1];
    EditStatement found;
    std::size_t lead = 0;
    while (lead < text.size() && edit_is_space(text[lead])) ++lead;
    found.indentation = text.substr(0, lead);

    // The trailing comment is cut off before the semicolon is looked for. It is not among the
    // pieces, so a line rebuilt from them ends at its semicolon.
    std::string_view code = edit_trimmed(text.substr(0, text.find("//")));
    if (code.empty() || code.back() != ';') return std::nullopt;
    code.remove_suffix(1);
    while (!code.empty() && edit_is_space(code.back())) code.remove_suffix(1);

    const std::size_t name_end = code.find_first_of("( \t\r\n\v\f");
    if (name_end == std::string_view::npos) return std::nullopt;
    found.name = code.substr(0, name_end);
    const std::string_view rest = code.substr(name_end);
    if (rest.front() == '(') {
      // Parentheses are counted so that nested ones stay inside the parameters: for "rz((0.1))
      // q[0]" the match is the second ')', and params is "(0.1)". The text starts with '(', so
      // depth is at least 1 at the first ')' and cannot wrap below zero.
      std::size_t depth = 0;
      std::size_t close = std::string_view::npos;
      for (std::size_t k = 0; k < rest.size(); ++k) {
        if (rest[k] == '(') ++depth;
        if (rest[k] == ')' && --depth == 0) {
          close = k;
          break;
        }
      }
      if (close == std::string_view::npos) return std::nullopt;
      found.params = rest.substr(1, close - 1);
      found.operands = edit_trimmed(rest.substr(close + 1));
    } else {
      found.operands = edit_trimmed(rest);
    }
    // A semicolon left in the operands means a second statement on the line, as in "x q[0]; x
    // q[0];".
    if (found.operands.empty() || found.operands.find(';') != std::string_view::npos) return std::nullopt;

    // A statement can write several ops, as a gate applied to a whole register does. Editing its
    // line would then change gates the step does not name, so the line must belong to this op
    // alone.
    if (std::count(op_lines.begin(), op_lines.end(), number) != 1) return std::nullopt;
    const std::optional<qasm::BuiltinGate> gate = qasm::builtin(found.name);
    // Kinds are compared, not spellings, so "cnot" passes for a cx op.
    if (!gate || gate->kind != ops[i].kind) return std::nullopt;
    return found;
  }
};

// "{first} + {second}", or "{first} - {rest}" when the second, trimmed,
// is "-" followed by the rest.
std::string edit_sum(std::string_view first, std::string_view second) {
  const std::string_view trimmed = edit_trimmed(second);
  // Turning the sign into the operator avoids "0.1 + -0.2" and gives "0.1 - 0.2". The value is
  // unchanged for longer text too: "a" and "-b + c" give "a - b + c".
  if (!trimmed.empty() && trimmed.front() == '-') {
    return std::string(first) + " - " + std::string(trimmed.substr(1));
  }
  return std::string(first) + " + " + std::string(second);
}


editor::Edit edit_remove(std::size_t line) { return editor::Edit{line, std::nullopt}; }

editor::Edit edit_replace(std::size_t line, std::string text) { return editor::Edit{line, std::move(text)}; }

// Cancel, merge and through: the first gate's line goes; the second's line
// becomes the merged gate, or goes too when nothing is left.
std::optional<std::vector<editor::Edit>> edits_of_pair(const EditContext& at, const Step& step) {
  if (step.positions.size() < 2) return std::nullopt;
  const std::size_t p = step.positions[0];
  const std::size_t q = step.positions[1];
  const std::optional<EditStatement> first = at.statement(p);
  const std::optional<EditStatement> second = at.statement(q);
  if (!first || !second) return std::nullopt;
  if (step.replacement.empty()) return std::vector{edit_remove(at.line(p)), edit_remove(at.line(q))};

  const Op& merged = step.replacement.front().second;
  const Kind kind = at.ops[p].kind;
  std::string line(second->indentation);
  // Three ways to write the merged gate. Two gates of a kind that sums keep the second's spelling,
  // so rz(0.1) and rz(-0.2) become "rz(0.1 - 0.2)". A result without parameters is written by
  // name, as t and t give s. Otherwise both angles are spelled as phases, so s and t give "p(pi/2
  // + pi/4)".
  if (kind == at.ops[q].kind && merges_by_sum(kind) && merged.kind == kind) {
    if (!first->params || !second->params) return std::nullopt;
    line += std::string(second->name) + "(" + edit_sum(*first->params, *second->params) + ") ";
  } else if (merged.params.empty()) {
    line += qasm_name(merged.kind) + " ";
  } else {
    const std::optional<std::string> a = angle_text(kind, first->params);
    const std::optional<std::string> b = angle_text(at.ops[q].kind, second->params);
    if (!a || !b) return std::nullopt;
    line += "p(" + edit_sum(*a, *b) + ") ";
  }
  // The merged gate stands where the second gate was, so it takes that line's operands and
  // indentation.
  line += std::string(second->operands) + ";";
  return std::vector{edit_remove(at.line(p)), edit_replace(at.line(q), std::move(line))};
}

// The operands of the middle gate in reverse order, for a conjugated gate
// whose qubits trade places (cz between two h becoming cx to that qubit).
std::string edit_reversed_operands(std::string_view operands) {
  std::vector<std::string_view> pieces;
  for (std::size_t start = 0;;) {
    const std::size_t comma = operands.find(',', start);
    pieces.push_back(edit_trimmed(operands.substr(start, comma == std::string_view::npos ? comma : comma - start)));
    if (comma == std::string_view::npos) break;
    start = comma + 1;
  }
  std::string out;
  // k is already lowered inside the body, so k == 0 is the last piece written and gets no comma:
  // "q[0], q[1]" becomes "q[1], q[0]".
  for (std::size_t k = pieces.size(); k-- > 0;) {
    out += pieces[k];
    if (k != 0) out += ", ";
  }
  return out;
}

// Conjugate: the two h lines go; the middle gate's line becomes the gate
// they make of it.
std::optional<std::vector<editor::Edit>> edits_of_conjugation(const EditContext& at, const Step& step) {
  if (step.positions.size() < 3 || step.replacement.empty()) return std::nullopt;
  const std::size_t p = step.positions[0];
  const std::size_t q = step.positions[1];
  const std::size_t r = step.positions[2];
  const std::optional<EditStatement> middle = at.statement(q);
  if (!at.statement(p) || !at.statement(r) || !middle) return std::nullopt;
  const Op& made = step.replacement.front().second;
  const Op& was = at.ops[q];

  std::string params;
  if (made.params.empty()) {
    params = "";
  } else if (middle->params && made.params == was.params) {
    // An unchanged angle keeps its written expression instead of becoming a number.
    params = "(" + std::string(*middle->params) + ")";
  } else if (middle->params && made.kind == Kind::Ry) {
    // An ry between two h turns the other way. The inner parentheses put the minus on the whole
    // expression: "a + b" becomes "-(a + b)".
    params = "(-(" + std::string(*middle->params) + "))";
  } else {
    // No written text fits, as when the middle gate was spelled without an angle, so the step's
    // computed value is printed.
    params = "(" + text::debug(made.params.front()) + ")";
  }
  const std::string operands =
      made.qubits == was.qubits ? std::string(middle->operands) : edit_reversed_operands(middle->operands);
  std::string line = std::string(middle->indentation) + qasm_name(made.kind) + params + " " + operands + ";";
  return std::vector{edit_remove(at.line(p)), edit_remove(at.line(r)), edit_replace(at.line(q), std::move(line))};
}

// Move: the two lines trade their whole texts, comments and all.
std::optional<std::vector<editor::Edit>> edits_of_move(const EditContext& at, const Step& step) {
  if (step.positions.size() < 2) return std::nullopt;
  const std::size_t p = step.positions[0];
  const std::size_t q = step.positions[1];
  // The pieces go unused; the check makes sure each line holds just its own gate, so trading lines
  // moves nothing else. It also proves both line numbers valid for the indexing below.
  if (!at.statement(p) || !at.statement(q)) return std::nullopt;
  const std::size_t line_p = at.line(p);
  const std::size_t line_q = at.line(q);
  return std::vector{edit_replace(line_p, std::string(at.source_lines[line_q - 1])),
                     edit_replace(line_q, std::string(at.source_lines[line_p - 1]))};
}

}  // namespace

std::optional<std::string> angle_text(Kind kind, std::optional<std::string_view> params) {
  if (kind == Kind::P) {
    if (!params) return std::nullopt;
    return std::string(*params);
  }
  // The written parameters are ignored for kinds other than p; the gate table supplies the text.
  const std::string_view text = qasm::gate_record(kind).phase_text;
  if (text.empty()) return std::nullopt;
  return std::string(text);
}

std::optional<std::vector<editor::Edit>> edits(std::span<const Op> ops, std::span<const std::size_t> op_lines,
                                                 std::span<const std::string_view> source_lines, const Step& step) {
  const EditContext at{ops, op_lines, source_lines};
  // Must come before the dispatch, since the handlers index ops and op_lines unchecked.
  for (const std::size_t p : step.positions) {
    if (p >= ops.size() || p >= op_lines.size()) return std::nullopt;
  }
  switch (step.rule) {
    case Rule::Drop:
      if (step.positions.empty()) return std::nullopt;
      // Unlike the other rules, the line is not cut into pieces first, so it goes whatever else it
      // holds.
      return std::vector{edit_remove(at.line(step.positions.front()))};
    case Rule::Cancel: case Rule::Merge: case Rule::Through:
      return edits_of_pair(at, step);
    case Rule::Conjugate:
      return edits_of_conjugation(at, step);
    case Rule::Move:
      return edits_of_move(at, step);
  }
  return std::nullopt;
}

}  // namespace kiv_zuverur::engine::rewrite
