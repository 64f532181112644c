/*
 * Applies one requested insert, move or delete to a program's text and answers with the new text
 * and the smallest change that makes it. The old text is read twice, into gates with their source
 * lines and into an index of declarations and calls, and the line numbers join the two. Each
 * operation builds a whole new text from offsets into the old one. That text is then parsed again,
 * and its gate count must match what the operation promised before an answer is made. Failures
 * come back as errors, and the caller's text is never modified.
 */
#include "engine/views/visual.hpp"

#include <algorithm>
#include <nlohmann/json.hpp>

#include "engine/debug/describe.hpp"
#include "engine/editor/analysis.hpp"
#include "engine/members.hpp"
#include "engine/named_call.hpp"
#include "engine/refusal.hpp"
#include "engine/svg/layout.hpp"
#include "qasm/read/binding.hpp"
#include "qasm/program.hpp"
#include "qasm/elab/read.hpp"
#include "text.hpp"
#include "unicode.hpp"

namespace kiv_zuverur::engine::visual {

namespace {

using json::Json;
using editor::index::ScopeKind;

// A request member; a null one counts as absent.
const Json* given(const Json& request, std::string_view name) {
  const Json* value = json::member(request, name);
  return value == nullptr || value->is_null() ? nullptr : value;
}

using text::joined;

bool blank(char c) { return c == ' ' || c == '\t'; }
bool white(char c) { return blank(c) || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

bool all_white(std::string_view text) { return std::all_of(text.begin(), text.end(), white); }

// The line (from 1) of a byte offset.
std::size_t line_of(std::span<const std::size_t> line_starts, std::size_t offset) {
  return static_cast<std::size_t>(std::upper_bound(line_starts.begin(), line_starts.end(), offset) - line_starts.begin());
}

// The offset where the line after `line` starts, or the end of the text.
std::size_t next_line_start(const editor::Analysis& index, std::size_t line) {
  // Lines count from 1 but the array from 0, so lines[line] is already the start of the following
  // line.
  return line < index.lines.size() ? index.lines[line] : index.text.size();
}

std::string no_such_gate(std::size_t count, std::uint64_t gate) {
  return "the program has " + std::to_string(count) + " gates; there is no gate " + std::to_string(gate);
}

// A size designator read as an unsigned 32-bit decimal, an optional "+" first.
std::optional<std::uint32_t> register_size(std::string_view text) {
  if (text.starts_with('+')) text.remove_prefix(1);
  // Ten digits are enough for the largest 32-bit value and cannot overflow the 64-bit sum below. A
  // longer text is refused even when its extra digits are leading zeros.
  if (text.empty() || text.size() > 10) return std::nullopt;
  std::uint64_t value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + static_cast<std::uint64_t>(c - '0');
  }
  if (value > UINT32_MAX) return std::nullopt;
  return static_cast<std::uint32_t>(value);
}

// The qubit registers declared at the top level, in text order.
Result<std::vector<Register>> registers_of(const editor::Analysis& index, std::uint32_t qubit_count) {
  std::vector<Register> out;
  std::uint64_t total = 0;
  for (const auto& decl : index.index.decls) {
    // Scope 0 is the top level; qubit declarations in other scopes add no register here.
    if (decl.kind != editor::index::DeclKind::Qubit || decl.scope != 0) continue;
    // A declaration without a size, as "qubit a;", holds one qubit.
    const std::string size_text = decl.size.value_or("1");
    const auto size = register_size(size_text);
    if (!size) {
      return Error{"the register " + decl.name + " has the size " + size_text + ", not a number: change its gates in the text"};
    }
    // The text from the declaration's start to the end of its name shows how a one-qubit register
    // is written. "qubit[1] a" has a bracket there, so its qubit is a[0]; in "qubit a" and "qreg
    // b[1]" none comes before the name's end, so theirs are the bare a and b.
    const std::string_view head = std::string_view(index.text).substr(decl.start, decl.name_end - decl.start);
    out.push_back(Register{decl.name, *size, *size != 1 || head.find('[') != std::string_view::npos});
    total += *size;
  }
  // Qubit numbers are turned into names by adding up these sizes, so a total that differs from the
  // program's would name wrong wires. The sum is 64-bit, so adding 32-bit sizes does not wrap in
  // practice.
  if (total != qubit_count) {
    return Error{"the registers declared hold " + std::to_string(total) + " qubits and the program " +
                 std::to_string(qubit_count) + ": change its gates in the text"};
  }
  return out;
}

// Whether a scope lies inside a gate or subroutine definition.
bool inside_definition(const editor::Analysis& index, std::size_t scope) {
  // Walks outward through the parent scopes, so a call in a loop within a gate body counts as
  // inside the definition too.
  for (std::optional<std::size_t> s = scope; s; s = index.index.scopes[*s].parent) {
    const ScopeKind kind = index.index.scopes[*s].kind;
    if (kind == ScopeKind::Gate || kind == ScopeKind::Def) return true;
  }
  return false;
}

// A call site's statement, by the range own_statement gave.
const editor::index::CallSite* call_at(const editor::Analysis& index, Range statement) {
  // Both ends must match exactly, so the range has to come from the same index.
  for (const auto& call : index.index.calls) {
    if (call.start == statement.first && call.end == statement.second) return &call;
  }
  return nullptr;
}

Result<std::uint64_t> gate_of(const Json& request) {
  const Json* gate = given(request, "gate");
  // An absent gate, a null one and one that is no whole number all get the same refusal. Whether
  // the program has such a gate is checked later, in own_statement.
  const auto number = gate == nullptr ? std::nullopt : svg::whole_number(*gate);
  if (!number) return members::missing(R"(give "gate": the gate's index)");
  return *number;
}

// A parameter as the statement writes it: a text as given, a number in its
// shortest decimal form.
Result<std::vector<std::string>> params_of(const Json& request) {
  std::vector<std::string> out;
  const Json* params = given(request, "params");
  // No params gives an empty list, and so does an empty array; insert then writes the gate without
  // parentheses.
  if (params == nullptr) return out;
  const Error not_angles{R"("params" is a list of angles, as "pi/4")"};
  if (!params->is_array()) return not_angles;
  for (const Json& p : *params) {
    if (p.is_string()) {
      out.push_back(p.get<std::string>());
    } else if (p.is_number_unsigned()) {
      out.push_back(std::to_string(p.get<std::uint64_t>()));
    } else if (p.is_number_integer()) {
      out.push_back(std::to_string(p.get<std::int64_t>()));
    } else if (p.is_number_float()) {
      out.push_back(text::display(p.get<double>()));
    } else {
      return not_angles;
    }
    // An angle is pasted into the statement as it stands, so characters that end a statement, open
    // or close a block or break the line are refused here, as in "pi; x q[1]".
    if (out.back().find_first_of(";{}\n\r") != std::string::npos) return Error{"an angle is an expression, as pi/4"};
  }
  return out;
}

bool gate_name(std::string_view name) {
  // Checks the characters only. Whether the name is a gate the program knows comes out when the
  // new text is parsed: "nothing" passes here and fails there.
  return !name.empty() && std::all_of(name.begin(), name.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
  });
}

std::string qubit_names(std::span<const Register> registers, std::span<const std::uint32_t> qubits) {
  std::vector<std::string> names;
  for (const std::uint32_t q : qubits) names.push_back(qubit_name(registers, q));
  return joined(names, ", ");
}

// What an edit makes: the new text, the statement to find in it again (none
// after a delete), the number of gates it must read as, and its summary.
struct Edited {
  // The fields are a promise that edit checks after parsing the text again: insert expects one
  // gate more, move the same number and delete one fewer.
  std::string text;
  std::optional<std::string> statement;
  std::size_t expected_gates = 0;
  std::string summary;
};

// The old program as an edit sees it.
struct Old {
  // Everything here is borrowed from the caller, so an Old must not outlive the text, program,
  // index and registers it was made from. The entry of `lines` at a gate's index is that gate's
  // line, counted from 1.
  std::string_view text;
  const qasm::Program& program;
  std::span<const std::size_t> lines;
  const editor::Analysis& index;
  std::span<const Register> registers;
};

// Checks name, qubits, angles and place in that order, so a request with several mistakes is
// refused for the first of them.
Result<Edited> insert(const Old& old, const Json& request) {
  const Json* name = given(request, "name");
  if (name == nullptr || !name->is_string()) return members::missing(R"(give "name": the gate's name, as h or cx)");
  const std::string& gate = name->get_ref<const std::string&>();
  if (!gate_name(gate)) return Error{gate + ": a gate's name is letters, digits and _"};
  KIV_TRY(auto qubits, qubits_of(given(request, "qubits"), old.program.qubit_count));
  if (!qubits) return members::missing(R"(give "qubits": the wires it goes on)");
  KIV_TRY(const auto params, params_of(request));
  // With name "rz", params ["pi/4"] and qubits [1] on a register q[2], this gives "rz(pi/4)
  // q[1];".
  const std::string statement =
      gate + (params.empty() ? "" : "(" + joined(params, ", ") + ")") + " " + qubit_names(old.registers, *qubits) + ";";
  KIV_TRY(const auto at, place(old.index, old.lines, request, false, 0));
  const auto& [p, indentation] = at;
  std::string inserted = indentation + statement + "\n";
  // At the end of a text whose last line has no line break, the statement would run on from that
  // line. "qubit[1] a;" therefore gets "\nh a[0];\n" added.
  if (p == old.text.size() && !old.text.empty() && old.text.back() != '\n') inserted.insert(0, "\n");
  std::string text(old.text);
  text.insert(p, inserted);
  return Edited{std::move(text), statement, old.program.ops.size() + 1, "put " + statement + " on the circuit"};
}

// own_statement has checked the gate's index by the time ops and lines are indexed with it, which
// also means there is at least one gate to subtract.
Result<Edited> erase(const Old& old, const Json& request) {
  KIV_TRY(const std::uint64_t gate, gate_of(request));
  KIV_TRY(const Range statement, own_statement(old.index, old.program.ops, old.lines, gate));
  // The cut may be wider than the statement: it takes the whole line when nothing else stands on
  // it.
  const Range cut = without(old.index, statement);
  std::string text(old.text);
  text.erase(cut.first, cut.second - cut.first);
  return Edited{std::move(text), std::nullopt, old.program.ops.size() - 1,
                "deleted " + debug::op_label(old.program.ops[gate]) + " (line " + std::to_string(old.lines[gate]) + ")"};
}

// Two changes can be combined: new wires rewrite the operands inside a copy of the statement, then
// "before" or "after" moves that copy to another line. Without a place the copy replaces the
// original where it stands, so comments and other text on the line stay.
Result<Edited> move(const Old& old, const Json& request) {
  KIV_TRY(const std::uint64_t gate, gate_of(request));
  KIV_TRY(const Range range, own_statement(old.index, old.program.ops, old.lines, gate));
  const auto [s, e] = range;
  const qasm::Op& op = old.program.ops[gate];
  const std::string label = debug::op_label(op);
  std::string statement(old.text.substr(s, e - s));
  std::vector<std::string> parts;
  KIV_TRY(const auto qubits, qubits_of(given(request, "qubits"), old.program.qubit_count));
  if (qubits) {
    const auto* call = call_at(old.index, range);
    // The range was taken from this same index, so a missing call here is a broken invariant, not
    // a mistake in the request.
    if (call == nullptr) internal_fault("a gate statement without its call site");
    // Both counts must match: the request's so that each operand gets a wire, the call's so that
    // each operand in the text stands for one qubit.
    if (qubits->size() != op.qubits.size() || call->operands.size() != op.qubits.size()) {
      return Error{label + " acts on " + std::to_string(op.qubits.size()) + " qubits"};
    }
    // Operands are replaced from the last to the first, so a name of another length does not shift
    // the ranges still to be replaced. Those ranges are offsets into the whole text, hence the
    // subtraction of s. Only the operands change; parameters and spacing stay as written.
    for (std::size_t i = qubits->size(); i-- > 0;) {
      const auto [from, to] = call->operands[i];
      statement.replace(from - s, to - from, qubit_name(old.registers, (*qubits)[i]));
    }
    std::vector<std::string> onto;
    for (const std::uint32_t q : *qubits) onto.push_back("q" + std::to_string(q));
    parts.push_back("onto " + joined(onto, ", "));
  }
  const Json* before = given(request, "before");
  const Json* after = given(request, "after");
  std::string text(old.text);
  if (before == nullptr && after == nullptr) {
    if (!qubits) return members::missing(R"(give "qubits", "before" or "after": where the gate goes)");
    text.replace(s, e - s, statement);
  } else {
    KIV_TRY(const auto at, place(old.index, old.lines, request, true, gate));
    const auto& [p, indentation] = at;
    const auto [c, d] = without(old.index, range);
    // The ends of the cut are allowed, since they mean moving a gate to just before or after
    // itself. A point strictly inside arises when a statement spans lines and the named gate's
    // line starts in the middle of it.
    if (p > c && p < d) return Error{"a gate cannot go inside its own statement"};
    const std::string_view o = old.text;
    std::string head;
    std::string tail;
    // Both branches slice the old text and skip [c, d), so p, c and d need no adjusting for the
    // removal. The branch only decides whether the gap falls after the insertion point or before
    // it.
    if (p <= c) {
      head = std::string(o.substr(0, p));
      tail = std::string(o.substr(p, c - p)) + std::string(o.substr(d));
    } else {
      head = std::string(o.substr(0, c)) + std::string(o.substr(d, p - d));
      tail = std::string(o.substr(p));
    }
    // The moved statement always starts a line of its own, even after a last
    // line without a line break.
    const std::string lead = head.empty() || head.ends_with('\n') ? "" : "\n";
    text = head + lead + indentation + statement + "\n" + tail;
    // `place` has checked the index it names.
    const std::uint64_t named = *svg::whole_number(before != nullptr ? *before : *after);
    parts.push_back(std::string(before != nullptr ? "before " : "after ") + debug::op_label(old.program.ops[named]));
  }
  return Edited{std::move(text), statement, old.program.ops.size(), "moved " + label + " " + joined(parts, " and ")};
}

// The index of the gate the statement makes in the new program: the first
// gate on the line of the statement's first appearance, line break included
// when it can be.
Json gate_in(std::string_view text, const std::string& statement, std::span<const std::size_t> lines) {
  std::size_t at = text.find(statement + "\n");
  if (at == std::string_view::npos) at = text.find(statement);
  if (at == std::string_view::npos) return nullptr;
  // The index was made from the old text, so the line starts of the new one are collected here.
  std::vector<std::size_t> starts{0};
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\n') starts.push_back(i + 1);
  }
  const std::size_t line = line_of(starts, at);
  // The position in `lines` is the gate's index, so the first entry with this line is its first
  // gate.
  const auto found = std::find(lines.begin(), lines.end(), line);
  if (found == lines.end()) return nullptr;
  return static_cast<std::size_t>(found - lines.begin());
}

Json change_json(const Change& c) {
  Json out = Json::object();
  out["from"] = c.from;
  out["to"] = c.to;
  out["insert"] = c.insert;
  out["from_utf16"] = c.from_utf16;
  out["to_utf16"] = c.to_utf16;
  return out;
}

// Counts one unit for each UTF-8 lead byte and nothing for continuation bytes, so the cost is
// linear in the text. "π 😀" is seven bytes and 1 + 1 + 2 = 4 units.
std::size_t utf16_units(std::string_view text) {
  std::size_t units = 0;
  for (const char c : text) {
    const auto b = static_cast<unsigned char>(c);
    if (unicode::is_continuation(b)) continue;
    units += b >= 0xF0 ? 2 : 1;  // a character past U+FFFF takes a surrogate pair
  }
  return units;
}

// Whether byte offset `at` begins a character of `text` (or is its end).
bool boundary(std::string_view text, std::size_t at) {
  return at >= text.size() || !unicode::is_continuation(static_cast<unsigned char>(text[at]));
}

}  // namespace

// There are three outcomes to tell apart: an error for a bad list, success holding nothing when
// the member is absent, and success holding the list. Callers decide whether absence is allowed;
// insert refuses it, while move takes it as keeping the wires.
Result<std::optional<std::vector<std::uint32_t>>> qubits_of(const Json* value, std::uint32_t n) {
  if (value == nullptr || value->is_null()) return std::optional<std::vector<std::uint32_t>>{};
  const Error not_a_list{R"("qubits" is a list of qubit numbers)"};
  if (!value->is_array()) return not_a_list;
  std::vector<std::uint32_t> out;
  for (const Json& entry : *value) {
    const auto number = svg::whole_number(entry);
    if (!number) return not_a_list;
    // This bound also makes the narrowing below lossless, since a number below n fits 32 bits.
    if (*number >= n) return Error{"qubit " + std::to_string(*number) + " of a " + std::to_string(n) + "-qubit program"};
    out.push_back(static_cast<std::uint32_t>(*number));
  }
  // Duplicates are looked for in a sorted copy, because the order of the request matters: [1, 0]
  // puts the first operand on qubit 1.
  std::vector<std::uint32_t> sorted = out;
  std::sort(sorted.begin(), sorted.end());
  if (out.empty() || std::adjacent_find(sorted.begin(), sorted.end()) != sorted.end()) {
    return Error{"a gate's qubits are distinct, one at least"};
  }
  return std::optional<std::vector<std::uint32_t>>(std::move(out));
}

// Walks the registers with `first` as the number of the current one's first qubit. For bare a and
// b of one qubit each and then r[2], qubit 3 passes a and b, leaves first at 2 and becomes "r[1]".
// A register of size zero is passed over.
std::string qubit_name(std::span<const Register> registers, std::uint32_t qubit) {
  std::uint64_t first = 0;
  for (const Register& r : registers) {
    if (qubit < first + r.size) {
      return r.indexed ? r.name + "[" + std::to_string(qubit - first) + "]" : r.name;
    }
    first += r.size;
  }
  return "q[" + std::to_string(qubit) + "]";
}

// A gate can be edited only if its line and one call stand for each other, so this is checked from
// both sides. The parsed gates must show one gate on the line, and the index must show one call
// there.
Result<Range> own_statement(const editor::Analysis& index, std::span<const qasm::Op> gates,
                            std::span<const std::size_t> lines, std::uint64_t gate) {
  if (gate >= gates.size()) return Error{no_such_gate(gates.size(), gate)};
  const std::size_t line = lines[gate];
  // A broadcast such as "h q;" over three qubits gives three gates the same line, so no single one
  // of them can be edited through the text.
  const auto made = static_cast<std::size_t>(std::count(lines.begin(), lines.end(), line));
  if (made != 1) {
    return Error{debug::op_label(gates[gate]) + " comes from line " + std::to_string(line) + ", which makes " +
                 std::to_string(made) +
                 " gates (a broadcast over a register, a gate the program defines, or a loop): change that line in the text"};
  }
  std::optional<Range> found;
  std::size_t calls = 0;
  for (const auto& call : index.index.calls) {
    // A call inside a gate or subroutine body is part of the definition and is not a candidate,
    // even when it shares the line.
    if (line_of(index.lines, call.start) != line || inside_definition(index, call.scope)) continue;
    ++calls;
    found = Range{call.start, call.end};
  }
  // One gate on a line can still come with several calls: after "gate g a { }", the line "g q[0];
  // h q[1];" makes one gate from two calls, and which call made it is not known here. Passing this
  // test also means that `found` is set.
  if (calls != 1) return Error{"line " + std::to_string(line) + " holds " + std::to_string(calls) + " gate calls: change it in the text"};
  return *found;
}

std::pair<std::size_t, std::string> line_start(const editor::Analysis& index, std::size_t line) {
  if (line == 0 || line > index.lines.size()) return {index.text.size(), ""};
  const std::size_t start = index.lines[line - 1];
  std::size_t end = start;
  while (end < index.text.size() && blank(index.text[end])) ++end;
  return {start, index.text.substr(start, end - start)};
}

// Both members are checked before either is used, so a bad "after" is refused even beside a good
// "before". The returned offset is a line start or the end of the text.
Result<std::pair<std::size_t, std::string>> place(const editor::Analysis& index, std::span<const std::size_t> lines,
                                                  const Json& request, bool moving, std::size_t moved) {
  std::optional<std::size_t> named[2];
  const char* const members[2] = {"before", "after"};
  for (int i = 0; i < 2; ++i) {
    const Json* value = given(request, members[i]);
    if (value == nullptr) continue;
    const auto number = svg::whole_number(*value);
    if (!number) return named_call::not_a_whole_number("\"" + std::string(members[i]) + "\" is a gate's index", *value);
    // `lines` has one entry for each gate, so its size is the gate count.
    if (*number >= lines.size()) return Error{no_such_gate(lines.size(), *number)};
    named[i] = static_cast<std::size_t>(*number);
  }
  if (named[0] && named[1]) return refusal::tag(R"(give "before" or "after", not both)", "J003");
  if (named[0]) return line_start(index, lines[*named[0]]);
  std::optional<std::size_t> after_line;
  if (named[1]) {
    after_line = lines[*named[1]];
  } else {
    // Takes the highest line number, not the last gate's entry, so the result does not depend on
    // the order of the gates.
    for (std::size_t g = 0; g < lines.size(); ++g) {
      if (moving && g == moved) continue;
      after_line = std::max(after_line.value_or(0), lines[g]);
    }
  }
  // Without a gate to follow, the statement goes to the end of the text.
  if (!after_line) return std::pair<std::size_t, std::string>{index.text.size(), ""};
  return std::pair{line_start(index, *after_line + 1).first, line_start(index, *after_line).second};
}

// The cut decides what an erased or moved gate leaves behind. A comment after the statement is not
// white space, so it keeps its line from being cut whole.
Range without(const editor::Analysis& index, Range statement) {
  const auto [s, e] = statement;
  const std::string_view text = index.text;
  const std::size_t line = line_of(index.lines, s);
  const std::size_t begin = index.lines[line - 1];
  // `next` lies past the line break, so a whole-line cut leaves no empty line.
  const std::size_t next = next_line_start(index, line);
  // A statement that runs on past its first line is cut alone.
  if (e <= next && all_white(text.substr(begin, s - begin)) && all_white(text.substr(e, next - e))) return {begin, next};
  // Only blanks and tabs are taken after the statement, never the line break: "x q[1]; // flip"
  // leaves "// flip" on its line.
  std::size_t end = e;
  while (end < text.size() && blank(text[end])) ++end;
  return {s, end};
}

// Takes the longest common start, then the longest common end of what is left; the middle is the
// change. Each is shortened until it stops between characters in both texts, since two characters
// may share some bytes. Equal texts give an empty change at their end.
Change change(std::string_view before, std::string_view after) {
  const std::size_t shorter = std::min(before.size(), after.size());
  std::size_t p = 0;
  while (p < shorter && before[p] == after[p]) ++p;
  while (p > 0 && !(boundary(before, p) && boundary(after, p))) --p;
  // The suffix may not reach into the prefix, so it is limited to what the shorter text has left.
  // From "aa" to "aaa" the prefix takes both letters, the suffix none, and the change inserts "a"
  // at 2.
  std::size_t suffix = 0;
  while (suffix < shorter - p && before[before.size() - 1 - suffix] == after[after.size() - 1 - suffix]) ++suffix;
  while (suffix > 0 && !(boundary(before, before.size() - suffix) && boundary(after, after.size() - suffix))) --suffix;
  Change c;
  c.from = p;
  c.to = before.size() - suffix;
  c.insert = std::string(after.substr(p, after.size() - suffix - p));
  // An editor that counts in UTF-16 can use these two; both are measured on the old text, as from
  // and to are.
  c.from_utf16 = utf16_units(before.substr(0, c.from));
  c.to_utf16 = utf16_units(before.substr(0, c.to));
  return c;
}

// Checks of the text come before checks of the request, so a program that cannot be edited is
// refused for that reason whatever the request says.
Result<Json> edit(std::string_view text, const Json& request) {
  // A text whose inputs cannot be read passes through here, and the parse below reports what is
  // wrong with it.
  if (const auto inputs = qasm::binding::inputs(text); inputs.ok() && !inputs->empty()) {
    return Error{"this program is a generator, and its circuit depends on its inputs: edit its text"};
  }
  KIV_TRY(const auto read, qasm::parse_lines_with(text, {}));
  const auto& [program, lines] = read;
  const editor::Analysis index(text);
  KIV_TRY(const auto registers, registers_of(index, program.qubit_count));
  const auto op = json::string_member(request, "op");
  if (!request.is_object() || !op) return members::missing(R"(give "op": insert, move or delete)");
  const Old old{text, program, lines, index, registers};
  // Starts as the refusal for an unknown operation, which stays in place when none of the three
  // names below matches.
  Result<Edited> made = Error{std::string(*op) + ": an edit is insert, move or delete"};
  if (*op == "insert") made = insert(old, request);
  if (*op == "move") made = move(old, request);
  if (*op == "delete") made = erase(old, request);
  if (!made) return std::move(made).error();
  const Edited& edited = *made;
  // The edited text is parsed from scratch, which catches what the operations do not check
  // themselves, such as a name that is no known gate.
  auto again = qasm::parse_lines(edited.text);
  if (!again) return Error::wrapped("the edit does not read: ", again.error());
  const auto& [new_program, new_lines] = *again;
  // A text can read well and still hold another number of gates: inserting a call of a gate
  // defined with two gates in its body adds two, not the one expected.
  if (new_program.ops.size() != edited.expected_gates) {
    return Error{"the edit reads as " + std::to_string(new_program.ops.size()) + " gates, not " +
                 std::to_string(edited.expected_gates) + ": change it in the text"};
  }
  Json out = Json::object();
  out["ok"] = true;
  out["qasm"] = edited.text;
  out["edit"] = change_json(change(text, edited.text));
  // The index refers to the new program, so a caller must not look it up in the old one; after a
  // delete there is no gate to name.
  out["gate"] = edited.statement ? gate_in(edited.text, *edited.statement, new_lines) : Json(nullptr);
  out["summary"] = edited.summary;
  return out;
}

}  // namespace kiv_zuverur::engine::visual
