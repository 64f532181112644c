/*
 * Turns a debugger request into the data a stepped run needs, refusing at the first reading that
 * fails. Text and inputs are parsed first; then the method name, the noise, the qubit count and
 * the outcome of lowering to exact gates settle the stepping method. Operation indices tie the
 * results together: a gate step names its operation by index, and the line, gate and matrix lists
 * follow the same order. Measure and reset steps carry no such index, so their lines come from
 * parsing the text a second time with identity gates inserted as markers.
 */
#include "engine/debug/prepare.hpp"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <string>
#include <utility>

#include "engine/catalog/catalog.hpp"
#include "engine/run/dynamic.hpp"
#include "engine/editor/lex.hpp"
#include "engine/catalog/registry.hpp"
#include "engine/members.hpp"
#include "engine/named_call.hpp"
#include "engine/refusal.hpp"
#include "qasm/dyadic.hpp"
#include "json.hpp"

namespace kiv_zuverur::engine::debug {

namespace {

constexpr std::string_view kGiveQasm = "give \"qasm\": the program";
constexpr std::string_view kGiveInputs = "give \"inputs\" as an object of whole numbers, as {\"n\": 5}";

// The signed 64-bit value of a JSON integer, or none. The unsigned test comes first because the
// library's is_number_integer is also true for unsigned values, and 9223372036854775808 (2^63)
// would not fit when read as signed. A float such as 5.0 gives none although its value is whole.
std::optional<std::int64_t> whole_number(const Json& value) {
  if (value.is_number_unsigned()) {
    const auto v = value.get<std::uint64_t>();
    if (v > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) return std::nullopt;
    return static_cast<std::int64_t>(v);
  }
  if (value.is_number_integer()) return value.get<std::int64_t>();
  return std::nullopt;
}

// The built-in noise the job request form reads from the request's "noise",
// or none when the request names none: the request's own reading of it.
Result<std::optional<catalog::BuiltinNoise>> read_noise(const catalog::JobRequest& request) {
  const Result<catalog::Noise>& noise = request.noise(registry::builtins());
  if (!noise.ok()) return noise.error();
  return noise->model;
}

std::string qubit_limit_message(std::uint32_t n) {
  return std::to_string(n) + " qubits: the debugger steps at most " + std::to_string(kMostVectorQubits) + " (2^" +
         std::to_string(kMostVectorQubits) + " amplitudes at every step); run it, or debug a smaller instance";
}

std::string density_limit_message(std::uint32_t n) {
  return std::to_string(n) + " qubits: the debugger's density matrix holds at most " +
         std::to_string(kMostDensityQubits) + " (4^" + std::to_string(kMostDensityQubits) +
         " entries at every step); debug it without noise, on the state vector";
}

// The method the request's name, the noise and the qubit count settle on.
Result<Method> choose_method(std::string_view name, bool noisy, std::uint32_t n,
                             const Result<std::vector<std::vector<quantum::Gate>>>& lowered) {
  // This branch comes first, so auto under noise is held to the density matrix's 8 qubits and not
  // the vector's 16: at 9 qubits auto is refused with noise and goes on to the vector methods
  // without it.
  if (name == "density_matrix" || (name == "auto" && noisy)) {
    if (n > kMostDensityQubits) return Error{density_limit_message(n)};
    return Method{Method::density_matrix};
  }
  if (name != "exact" && name != "statevector" && name != "auto") {
    return Error{std::string(name) + ": the debugger steps exact, statevector or density_matrix (or auto)"};
  }
  // Of the known names, exact and statevector are the two that can get here with noise, since auto
  // and density_matrix took the first branch.
  if (noisy) {
    return Error{std::string(name) +
                 " runs no noise: under noise the debugger steps the density matrix (method density_matrix, or auto)"};
  }
  if (n > kMostVectorQubits) return Error{qubit_limit_message(n)};
  if (name == "statevector") return Method{Method::statevector};
  // A request that names exact fails with the lowering's own error inside the message; auto takes
  // the same failure as a reason to fall back.
  if (name == "exact" && !lowered.ok()) {
    return Error::wrapped("the exact method takes this program's angles only as dyadic multiples of 2π: ",
                          lowered.error(), "; debug it on the statevector method");
  }
  // What is left is exact with a successful lowering, or auto. For auto, rz(pi / 4) is 2π/8 and
  // lowers, giving exact, while rz(0.1) does not and gives statevector.
  return Method{lowered.ok() ? Method::exact : Method::statevector};
}

// One gate step per operation, then one measure step per measured pair.
std::vector<qasm::Instr> straight_steps(const qasm::Program& program) {
  std::vector<qasm::Instr> steps;
  steps.reserve(program.ops.size() + program.pairs.size());
  // k is the operation's index in program.ops, by which its line is looked up later. Two
  // operations and one pair give Gate 0, Gate 1, Measure.
  for (std::size_t k = 0; k < program.ops.size(); ++k) steps.emplace_back(qasm::instr::Gate{k});
  for (const auto& [qubit, bit] : program.pairs) steps.emplace_back(qasm::instr::Measure{qubit, bit});
  return steps;
}

// The shared test of what counts as a measured step. Counting these steps, finding their markers
// and handing out their lines all use it; if they disagreed, lines would land on the wrong steps.
bool measures_or_resets(const qasm::Instr& step) {
  return std::holds_alternative<qasm::instr::Measure>(step) || std::holds_alternative<qasm::instr::Reset>(step);
}

std::vector<std::optional<std::size_t>> lines_of_steps(const std::vector<qasm::Instr>& steps,
                                                       const std::vector<std::size_t>& op_lines,
                                                       const std::vector<std::optional<std::size_t>>& measured) {
  std::vector<std::optional<std::size_t>> lines;
  lines.reserve(steps.size());
  // Measure and reset steps take the measured lines in order, one each, so this cursor moves for
  // them alone. With op lines {4}, measured lines {5, 5} and the steps gate, measure, measure, the
  // result is 4, 5, 5.
  std::size_t next_measured = 0;
  for (const qasm::Instr& step : steps) {
    if (const auto* gate = std::get_if<qasm::instr::Gate>(&step)) {
      lines.push_back(gate->op < op_lines.size() ? std::optional(op_lines[gate->op]) : std::nullopt);
    } else if (measures_or_resets(step)) {
      lines.push_back(next_measured < measured.size() ? measured[next_measured++] : std::nullopt);
    } else {
      // Other kinds of step, such as a branch, have no line; the empty entry keeps the list
      // parallel to the steps.
      lines.emplace_back();
    }
  }
  return lines;
}

// Taken on the program as given and again on its marked text; the difference is the number of
// identities the markers added.
std::size_t identity_count(const std::vector<qasm::Op>& ops) {
  return static_cast<std::size_t>(
      std::count_if(ops.begin(), ops.end(), [](const qasm::Op& op) { return op.kind == qasm::Kind::Id; }));
}

// Where each measure and reset statement gets its marker: the byte after its
// ";" and the marker text " id {operand};".
std::vector<std::pair<std::size_t, std::string>> markers(std::string_view text) {
  using editor::lex::TokenKind;
  std::vector<editor::lex::Token> tokens;
  // Comments are dropped first, so a measure written inside one gets no marker and a semicolon
  // inside one does not end a statement.
  for (const auto& token : editor::lex::lex(text).tokens) {
    if (token.kind != TokenKind::LineComment && token.kind != TokenKind::BlockComment) tokens.push_back(token);
  }
  const auto text_of = [&](const editor::lex::Token& token) {
    return text.substr(token.start, token.end - token.start);
  };
  std::vector<std::pair<std::size_t, std::string>> out;
  for (std::size_t k = 0; k < tokens.size(); ++k) {
    if (tokens[k].kind != TokenKind::Word) continue;
    const std::string_view word = text_of(tokens[k]);
    if (word != "measure" && word != "reset") continue;
    std::size_t end = k + 1;
    while (end < tokens.size() && text_of(tokens[end]) != ";") ++end;
    // Without a closing semicolon there is no place to put a marker.
    if (end == tokens.size()) continue;
    // The operand runs to the semicolon, or to the arrow if a measure has one: "measure q -> c;"
    // gives " id q;" and "c[0] = measure q[0];" gives " id q[0];".
    std::size_t cut = end;
    if (word == "measure") {
      for (std::size_t j = k + 1; j < end; ++j) {
        if (text_of(tokens[j]) == "->") {
          cut = j;
          break;
        }
      }
    }
    // There is no operand, as in "measure;". Going on would subtract the next token's start from
    // the end of the word before it, a negative length.
    if (cut == k + 1) continue;
    const std::string_view operand = text.substr(tokens[k + 1].start, tokens[cut - 1].end - tokens[k + 1].start);
    // The marker goes right after the semicolon and not at the end of the line, where a trailing
    // // comment would swallow it.
    out.emplace_back(tokens[end].end, " id " + std::string(operand) + ";");
  }
  return out;
}

}  // namespace

std::string_view Method::name() const {
  switch (value) {
    case exact: return "exact";
    case statevector: return "statevector";
    case density_matrix: return "density_matrix";
  }
  internal_fault("a debugger method out of range");
}

Result<qasm::Inputs> read_inputs(const Json& request) { return read_inputs(catalog::JobRequest(request)); }

Result<qasm::Inputs> read_inputs(const catalog::JobRequest& request) {
  const Json* given = request.given().inputs;
  qasm::Inputs out;
  if (given == nullptr) return out;
  const Json& inputs = *given;
  if (!inputs.is_object()) return refusal::tag(std::string(kGiveInputs), "J003");
  for (const auto& [name, value] : inputs.items()) {
    const auto number = whole_number(value);
    // The first value that does not fit refuses the whole object and is named in the message. The
    // code depends on the value itself, as J003 for 5.0 and J005 for 2^63.
    if (!number) return refusal::tag("inputs: " + name + " takes a whole number", named_call::inputs_code(value));
    out.emplace(name, *number);
  }
  return out;
}

Result<std::vector<std::vector<quantum::Gate>>> lower_dyadic(const qasm::Program& program) {
  // The copy keeps what the lowering reads of the whole program (its counts
  // and measured pairs) and holds one operation, so each op's gates come
  // out on their own. The extra parts are left off: with natives off the
  // lowering reads none of them, and copying them once per op would cost
  // the size of the program each time.
  qasm::Program alone;
  alone.qubit_count = program.qubit_count;
  alone.bit_count = program.bit_count;
  alone.pairs = program.pairs;
  alone.ops.resize(1);
  std::vector<std::vector<quantum::Gate>> out;
  out.reserve(program.ops.size());
  for (const qasm::Op& op : program.ops) {
    // One scratch program serves the whole loop, with its operation replaced each time. An h
    // followed by a cx gives two lists of one gate each.
    alone.ops[0] = op;
    auto lowered = alone.lower_dyadic_reported(false);
    if (!lowered.ok()) return lowered.error().to_error();
    out.push_back(std::move(lowered->first.gates));
  }
  return out;
}

std::vector<std::optional<std::size_t>> measure_lines(std::string_view text, const qasm::Inputs& inputs,
                                                      std::size_t count, std::size_t ids) {
  std::vector<std::optional<std::size_t>> none(count);
  if (count == 0) return none;
  const auto marks = markers(text);
  std::string marked(text);
  // Inserting from the back keeps the earlier offsets valid: with marks at 40 and 60, text
  // inserted at 40 first would push the second place beyond 60.
  for (auto it = marks.rbegin(); it != marks.rend(); ++it) marked.insert(it->first, it->second);

  auto read = qasm::parse_lines_with(marked, inputs);
  // A marked text that does not parse, or that reads to no step list, costs the lines and not the
  // request.
  if (!read.ok() || !read->first.steps) return none;
  const qasm::Program& program = read->first;
  const std::vector<std::size_t>& op_lines = read->second;
  const std::vector<qasm::Instr>& steps = *program.steps;

  std::vector<std::optional<std::size_t>> found;
  for (std::size_t s = 0; s < steps.size(); ++s) {
    if (!measures_or_resets(steps[s])) continue;
    std::optional<std::size_t> line;
    // The marker directly follows its statement, so the first identity gate after the step is the
    // one to read. A register measure gives several measure steps before its identities, and all
    // of them find the same line.
    for (std::size_t t = s + 1; t < steps.size(); ++t) {
      const auto* gate = std::get_if<qasm::instr::Gate>(&steps[t]);
      if (gate != nullptr && gate->op < program.ops.size() && program.ops[gate->op].kind == qasm::Kind::Id &&
          gate->op < op_lines.size()) {
        line = op_lines[gate->op];
        break;
      }
    }
    found.push_back(line);
  }
  const std::size_t marked_ids = identity_count(program.ops);
  // The guard keeps the unsigned subtraction from wrapping. With one identity of its own and one
  // measurement, the marked program has 2, so 1 was added and matches a count of 1. On a mismatch
  // all lines are given up, because a step without a marker could have picked up a later
  // statement's line.
  const std::size_t added = marked_ids > ids ? marked_ids - ids : 0;
  if (added != count || found.size() != count) return none;
  return found;
}

Result<Reading> read_program(const Json& request) { return read_program(catalog::JobRequest(request)); }

Result<Reading> read_program(const catalog::JobRequest& request) {
  const auto text = request.qasm();
  if (!text) return members::missing(std::string(kGiveQasm));
  // The inputs are read before the text because parsing needs their values.
  KIV_TRY(qasm::Inputs inputs, read_inputs(request));
  KIV_TRY(auto read, qasm::parse_lines_with(*text, inputs));
  // The text member is a view, so the characters it points to must outlive the Reading.
  return Reading{*text, std::move(inputs), std::move(read.first), std::move(read.second)};
}

Result<Prepared> prepare(const Json& request) {
  const catalog::JobRequest typed(request);
  KIV_TRY(Reading reading, read_program(typed));
  return prepare(typed, std::move(reading));
}

Result<Prepared> prepare(const catalog::JobRequest& request, Reading reading) {
  const std::string_view text = reading.text;
  const qasm::Inputs& inputs = reading.inputs;
  Prepared out;
  // The program alone is moved out; the text, inputs and operation lines are still read from
  // reading below.
  out.program = std::move(reading.program);
  const std::vector<std::size_t>& op_lines = reading.op_lines;
  KIV_TRY(out.noise, read_noise(request));
  const std::string name(request.method_or_auto());

  // Lowering runs before the choice because auto depends on whether it succeeds. Its failure is
  // kept in the result and not returned here, since the other two methods can do without it.
  auto lowered = lower_dyadic(out.program);
  KIV_TRY(out.method, choose_method(name, out.noise.has_value(), out.program.qubit_count, lowered));
  // choose_method gives exact only when the lowering succeeded, so there is a value to take.
  if (out.method == Method::exact) out.exact_gates = std::move(lowered).value();

  // A step list of the program's own takes precedence; the straight order fits gates followed by
  // final measurements.
  out.steps = out.program.steps ? *out.program.steps : straight_steps(out.program);
  const auto measured_count = static_cast<std::size_t>(std::count_if(out.steps.begin(), out.steps.end(), measures_or_resets));
  const auto measured = measure_lines(text, inputs, measured_count, identity_count(out.program.ops));
  out.step_lines = lines_of_steps(out.steps, op_lines, measured);

  if (!out.noise) {
    // A failure here is no refusal: a program with a t gate is still prepared, just without
    // Clifford lists.
    auto clifford = qasm::Program::clifford_ops(out.program.ops);
    if (clifford.ok()) {
      std::vector<std::vector<zuverur_tableau::Clifford>> lists;
      lists.reserve(clifford->size());
      for (auto& [gates, qubits] : *clifford) lists.push_back(std::move(gates));
      out.clifford = std::move(lists);
    }
  }
  out.final_flags = dynamic::terminal(out.steps, out.program.ops);
  KIV_TRY(out.matrices, out.program.matrices());
  return out;
}

}  // namespace kiv_zuverur::engine::debug
