/*
 * Turns a program into the text of a QIR module, and rewrites single gates between the two gate
 * sets. write() picks the profile, notes what the format cannot carry, and drives a Writer: the
 * header first, then either the program's steps as basic blocks or its gates followed by its
 * measurements, and finish() last. Each gate passes through lower(), which breaks it into calls of
 * named QIR functions. The Writer collects a declaration for each function it meets and prints
 * them after the body. portable() works apart from this path and gives statements instead of
 * module text.
 */
#include "engine/formats/qir_write.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>

#include "hash.hpp"
#include "qasm/gate_table.hpp"
#include "qasm/program.hpp"

namespace kiv_zuverur::engine::formats::qir {

// Each row holds the name in the QIR function, the gate's name here, then its parameter and qubit
// counts: r1 is p with one of each, and cnot and cx both map to cx. The refusal of an unknown
// intrinsic expected in the reader's test lists the first names in this order.
const std::array<GateName, 21> kGateNames{{
    {"x", "x", 0, 1},     {"y", "y", 0, 1},     {"z", "z", 0, 1},       {"h", "h", 0, 1},       {"s", "s", 0, 1},
    {"t", "t", 0, 1},     {"sx", "sx", 0, 1},   {"rx", "rx", 1, 1},     {"ry", "ry", 1, 1},     {"rz", "rz", 1, 1},
    {"r1", "p", 1, 1},    {"cnot", "cx", 0, 2}, {"cx", "cx", 0, 2},     {"cy", "cy", 0, 2},     {"cz", "cz", 0, 2},
    {"swap", "swap", 0, 2}, {"ccx", "ccx", 0, 3}, {"ccz", "ccz", 0, 3}, {"rxx", "rxx", 1, 2}, {"ryy", "ryy", 1, 2},
    {"rzz", "rzz", 1, 2},
}};

namespace {

using qasm::Kind;
using qasm::diag::Diagnostic;

constexpr double kQuarterPi = 0.7853981633974483;

// Collects the calls for one gate in the order they are to run. The phase and u methods break
// their gates into calls that have a QIR function, and take() hands the list over at the end.
class Calls {
 public:
  void add(std::string_view name, std::vector<std::uint32_t> qubits, std::vector<double> params = {}) {
    calls_.push_back(Call{name, std::move(params), std::move(qubits)});
  }

  // P(λ): z, s and t by the low bits of λ / (π/4) when λ is a whole multiple
  // of π/4 (as doubles), else rz(λ).
  void phase(double lambda, std::uint32_t q) {
    // The multiple is checked by multiplying back, so an angle that is merely close to one keeps
    // its exact value and goes to rz. For 3π/4, k is 3, binary 011, which gives s and t.
    const double k = std::round(lambda / kQuarterPi);
    if (lambda == 0 || kQuarterPi * k == lambda) {
      // Converting a negative k to unsigned wraps modulo 2^64 and keeps the low three bits right,
      // because eight steps of π/4 are a full turn. For -π/4, k is -1 and all three bits are set:
      // z, s and t add up to 7π/4, the same phase.
      const std::uint64_t eighths = static_cast<std::uint64_t>(saturated(k));
      if (eighths & 4) add("z", {q});
      if (eighths & 2) add("s", {q});
      if (eighths & 1) add("t", {q});
      return;
    }
    // rz(λ) differs from P(λ) by a global phase, which no measurement can show.
    add("rz", {q}, {lambda});
  }

  // U(θ, φ, λ) without its global phase.
  void u(double theta, double phi, double lambda, std::uint32_t q) {
    // Calls run in list order, so the rotation by λ comes first even though it stands last in the
    // matrix product Rz(φ)·Ry(θ)·Rz(λ).
    add("rz", {q}, {lambda});
    add("ry", {q}, {theta});
    add("rz", {q}, {phi});
  }

  std::vector<Call> take() { return std::move(calls_); }

 private:
  // Casting a double outside the integer's range is undefined, so both ends are clamped first. The
  // upper literal rounds to 2^63 as a double, which is already one too many, hence >= and not >.
  static std::int64_t saturated(double k) {
    if (std::isnan(k)) return 0;
    if (k >= 9223372036854775807.0) return std::numeric_limits<std::int64_t>::max();
    if (k <= -9223372036854775808.0) return std::numeric_limits<std::int64_t>::min();
    return static_cast<std::int64_t>(k);
  }

  std::vector<Call> calls_;
};

}  // namespace

// Expands the gate's recorded steps, placing the caller's qubits and parameters into each one. P
// and U steps are broken down further by Calls; any other step becomes one call under its recorded
// QIR name. The list can be empty, as for a phase of 0.
std::vector<Call> lower(Kind kind, std::span<const std::uint32_t> qubits, std::span<const double> params) {
  // Steps pick their operands from these spans, so having too few is a mistake in the caller and
  // must be stopped before the loop. Extra entries are tolerated.
  if (qubits.size() < qasm::kind_arity(kind) || params.size() < qasm::kind_param_count(kind)) {
    internal_fault("a gate given to the QIR writer without its kind's qubits and parameters");
  }
  Calls c;
  for (const qasm::GateStep& step : qasm::gate_record(kind).qir_steps) {
    qasm::Op op = qasm::step_op(step, qubits, params);
    const auto& p = op.params;
    if (op.kind == Kind::P) c.phase(p[0], op.qubits[0]);
    else if (op.kind == Kind::U) c.u(p[0], p[1], p[2], op.qubits[0]);
    else c.add(qasm::gate_record(op.kind).qir_name, std::move(op.qubits), std::move(op.params));
  }
  return c.take();
}

namespace {

// A count of 1 gives `1 calibration statement left out`, and 2 gives `2 calibration statements
// left out`; rest brings its own leading space.
std::string plural_note(std::size_t count, std::string_view noun, std::string_view rest) {
  return std::to_string(count) + " " + std::string(noun) + (count == 1 ? "" : "s") + std::string(rest);
}

}  // namespace

// Adds at most one note for each group of left-out statements and none for an empty group. These
// are notes, not refusals: writing goes on after them.
void dropped(const qasm::Program& program, std::vector<Diagnostic>& notes) {
  // A box is held as its start and its end; it is one statement.
  const auto timing = static_cast<std::size_t>(std::count_if(
      program.extra.timing.begin(), program.extra.timing.end(),
      [](const qasm::Timing& t) { return t.kind != qasm::Timing::Kind::BoxEnd; }));
  if (timing > 0) {
    notes.emplace_back(plural_note(timing, "timing statement",
                                   " (delays, boxes, barriers, gate durations) left out: the format has no place for "
                                   "them, and they change nothing a method computes"),
                       "Q721");
  }
  if (const std::size_t n = program.extra.kept_texts.size(); n > 0) {
    notes.emplace_back(plural_note(n, "calibration statement", " left out"), "Q721");
  }
  if (const std::size_t n = program.extra.outputs.size(); n > 0) {
    notes.emplace_back(plural_note(n, "`output` declaration", " left out: the bits are written as the program's results"),
                       "Q721");
  }
}

std::vector<emit::Stmt> portable(std::string_view name, std::span<const double> params,
                                 std::span<const std::uint32_t> qubits, bool adjoint) {
  using Gate = emit::Stmt::Gate;
  std::vector<emit::Stmt> out;
  // Writes an uncontrolled, uninverted gate, the shape each part of the rotation sequences below
  // has.
  const auto plain = [&out](std::string_view gate, std::vector<std::uint32_t> targets, std::vector<double> p = {}) {
    out.emplace_back(Gate{gate, std::move(p), {}, std::move(targets), 1, false});
  };
  const bool rotation = name == "rxx" || name == "ryy" || name == "rzz";
  // Just the gates rewritten below index into qubits and params, so the size check covers those
  // and lets other gates through as they are.
  if (name == "ccz" || rotation) {
    if (qubits.size() < (rotation ? 2U : 3U) || (rotation && params.empty())) {
      internal_fault("a gate made portable without its qubits and parameters");
    }
  }
  if (name == "ccz") {
    // ccz is z on the third qubit controlled by the first two. It is its own inverse, so adjoint
    // needs no handling here.
    out.emplace_back(Gate{"z", {}, {qubits[0], qubits[1]}, {qubits[2]}, 1, false});
    return out;
  }
  if (!rotation) {
    out.emplace_back(Gate{name, std::vector<double>(params.begin(), params.end()), {},
                          std::vector<std::uint32_t>(qubits.begin(), qubits.end()), 1, adjoint});
    return out;
  }
  const std::uint32_t q0 = qubits[0], q1 = qubits[1];
  // The inverse of a rotation is the rotation by the negated angle. The gates around it stay the
  // same in both directions, so no part needs the adjoint flag.
  const double theta = adjoint ? -params[0] : params[0];
  // The core below rotates about Z⊗Z. These gates first turn X or Y on both qubits into Z: h does
  // it for X, sdg followed by h for Y.
  if (name == "rxx") {
    plain("h", {q0});
    plain("h", {q1});
  } else if (name == "ryy") {
    plain("sdg", {q0});
    plain("h", {q0});
    plain("sdg", {q1});
    plain("h", {q1});
  }
  // The first cx puts the parity of both qubits on q1, rz turns it by theta, and the second cx
  // restores q1. For rzz these three statements are the whole result.
  plain("cx", {q0, q1});
  plain("rz", {q1}, {theta});
  plain("cx", {q0, q1});
  // Undoes the change of basis in reverse order: for ryy, h comes before s because sdg came before
  // h.
  if (name == "rxx") {
    plain("h", {q0});
    plain("h", {q1});
  } else if (name == "ryy") {
    plain("h", {q0});
    plain("s", {q0});
    plain("h", {q1});
    plain("s", {q1});
  }
  return out;
}

namespace {

constexpr std::string_view kBaseOnly =
    "this program measures in the middle, resets a qubit after a gate, or branches on measured bits: the base "
    "profile cannot hold it; write the adaptive profile";
constexpr std::string_view kBackwards =
    "this program's steps jump backwards (a loop): QIR's adaptive profile is written here with forward branches only";

// "ptr null" for 0, else the number as a pointer constant; `attribute`, when
// given, follows the type ("ptr writeonly null").
void append_pointer(std::string& out, std::uint64_t n, std::string_view attribute = {}) {
  out += "ptr";
  if (!attribute.empty()) {
    out += ' ';
    out += attribute;
  }
  if (n == 0) {
    out += " null";
    return;
  }
  // For instance, 5 with the attribute `writeonly` gives `ptr writeonly inttoptr (i64 5 to ptr)`.
  out += " inttoptr (i64 ";
  out += std::to_string(n);
  out += " to ptr)";
}

// The bit pattern is written instead of decimal digits, so no rounding takes place and the value
// reads back exactly: π becomes `double 0x400921FB54442D18`.
void append_double(std::string& out, double value) {
  out += "double 0x";
  out += hash::hex_word(std::bit_cast<std::uint64_t>(value), hash::Letters::Upper);
}

// Builds the module front to back. Calls gather in lines_ while line() writes straight to out_, so
// flush() has to run before a label or branch that must follow them. finish() comes last and moves
// the text out, after which the Writer is spent.
class Writer {
 public:
  // The module text is written in one buffer: the lines before the body
  // depend only on the bit count, so they come first.
  explicit Writer(const qasm::Program& program) : program_(program) {
    const std::uint32_t bits = program.bit_count;
    // An estimate that saves regrowing the buffer. The gate count is capped at 2^20, so a huge
    // program reserves about 100 MB for its gates at first and grows from there.
    out_.reserve(std::min<std::size_t>(program.ops.size(), std::size_t{1} << 20) * 96 + std::size_t{bits} * 96 + 4096);
    out_ += "; QIR 2.0 written by kiv-quantum: the same bytes on every platform.\n";
    out_ += "source_filename = \"kiv_zuverur\"\n\n%Qubit = type opaque\n%Result = type opaque\n\n";
    out_ += "@0 = internal constant [2 x i8] c\"c\\00\"\n";
    // Global 0 is the label of the whole register, so bit j has global j + 1. The array size
    // counts the closing zero byte: bit 10 gets `@11` with `c10` in 4 bytes.
    for (std::uint32_t j = 0; j < bits; ++j) {
      const std::string label = "c" + std::to_string(j);
      out_ += "@" + std::to_string(std::uint64_t{j} + 1) + " = internal constant [" +
              std::to_string(label.size() + 1) + " x i8] c\"" + label + "\\00\"\n";
    }
    out_ += "\ndefine i64 @main() #0 {\n";
    body_start_ = out_.size();
  }

  // The first signature given for a name stays and later ones are ignored, so callers must pass
  // the same one each time. Declarations keep the order of first use.
  void declare(std::string_view name, std::string signature) {
    for (const auto& d : declarations_) {
      if (d.first == name) return;
    }
    declarations_.emplace_back(std::string(name), std::move(signature));
  }

  void op(std::size_t index) {
    if (index >= program_.ops.size()) internal_fault("a gate step names no gate of the program");
    const qasm::Op& gate = program_.ops[index];
    for (const Call& call : lower(gate.kind, gate.qubits, gate.params)) {
      // The reference points into gate_functions_, which may move its elements when it grows. It
      // is fetched anew for each call and must not be kept past the next one.
      const std::string& function = gate_function(call);
      lines_ += "  call void @";
      lines_ += function;
      lines_ += '(';
      // Both loops share this flag, so a comma also falls between the last parameter and the first
      // qubit.
      bool first = true;
      for (double p : call.params) {
        if (!first) lines_ += ", ";
        first = false;
        append_double(lines_, p);
      }
      for (std::uint32_t q : call.qubits) {
        if (!first) lines_ += ", ";
        first = false;
        append_pointer(lines_, q);
      }
      lines_ += ")\n";
    }
  }

  void measure(std::uint32_t qubit, std::uint32_t bit) {
    const std::string function = std::string(kQisPrefix) + "mz__body";
    // Attribute group #1, which finish() defines as irreversible, goes on the measurement. The
    // result pointer carries the bit's own number.
    declare(function, "void @" + function + "(ptr, ptr writeonly) #1");
    lines_ += "  call void @" + function + "(";
    append_pointer(lines_, qubit);
    lines_ += ", ";
    append_pointer(lines_, bit, "writeonly");
    lines_ += ")\n";
  }

  void reset(std::uint32_t qubit) {
    const std::string function = std::string(kQisPrefix) + "reset__body";
    declare(function, "void @" + function + "(ptr)");
    lines_ += "  call void @" + function + "(";
    append_pointer(lines_, qubit);
    lines_ += ")\n";
  }

  // Moves the pending call lines into the body.
  void flush() {
    if (lines_.empty()) return;
    // The search starts before the final newline, which would otherwise be the one found. With two
    // pending lines it stops at the end of the first, and with one line it finds nothing and the
    // offset is 0.
    const std::size_t last = lines_.rfind('\n', lines_.size() - 2);
    last_line_ = out_.size() + (last == std::string::npos ? 0 : last + 1);
    out_ += lines_;
    lines_.clear();
  }

  void line(std::string_view text) {
    last_line_ = out_.size();
    out_ += text;
    out_ += '\n';
  }

  // A basic block takes exactly one terminator, and this tells whether the last line already is
  // one. It looks at out_ alone, so pending calls have to be flushed before asking.
  bool ends_in_branch() const { return out_.size() > body_start_ && out_.compare(last_line_, 5, "  br ") == 0; }

  // A branch step: read each listed bit and go on to the next bit, to MATCH
  // or to MISS; `m` numbers the branch and `r` the results read so far.
  void branch(const qasm::instr::Branch& b, const std::string& next, const std::string& target) {
    const std::string read = std::string(kRtPrefix) + "read_result";
    declare(read, "i1 @" + read + "(ptr readonly)");
    flush();
    // A nonzero comparison reverses the test: the jump to target is then taken when the bits
    // differ from the value, and a match goes on to the next step.
    const std::string& match = b.comparison != 0 ? next : target;
    const std::string& miss = b.comparison != 0 ? target : next;
    // No bits read as the value 0, so the outcome is known now and a plain branch is enough.
    if (b.bits.empty()) {
      line("  br label %" + (b.value == 0 ? match : miss));
    }
    for (std::size_t i = 0; i < b.bits.size(); ++i) {
      const std::string stem = "c" + std::to_string(branches_) + "_";
      // The first read stays in the current block; each later one needs a label of its own,
      // reached from the branch before it.
      if (i > 0) line(stem + std::to_string(i) + ":");
      const std::string r = "%r" + std::to_string(reads_);
      std::string call = "  " + r + " = call i1 @" + read + "(";
      append_pointer(call, b.bits[i], "readonly");
      line(call + ")");
      const std::string then = i + 1 < b.bits.size() ? stem + std::to_string(i + 1) : match;
      // The first listed bit is compared with the lowest bit of value. For two bits and value 2,
      // the first must read 0 and the second 1; the first that differs goes straight to the miss
      // label.
      const bool one = ((b.value >> (i % 64)) & 1) != 0;
      line("  br i1 " + r + ", label %" + (one ? then : miss) + ", label %" + (one ? miss : then));
      // Register names must be unique in the whole function, so this counter runs on across
      // branches, as branches_ does for the labels.
      ++reads_;
    }
    ++branches_;
  }

  std::string finish(bool adaptive, std::uint64_t results) {
    const std::uint32_t bits = program_.bit_count;
    // Blocks written before this one have to end in their own branch; the callers send the last of
    // them to %output.
    line("output:");
    const std::string array = std::string(kRtPrefix) + "array_record_output";
    const std::string result = std::string(kRtPrefix) + "result_record_output";
    declare(array, "void @" + array + "(i64, ptr)");
    declare(result, "void @" + result + "(ptr, ptr)");
    line("  call void @" + array + "(i64 " + std::to_string(bits) + ", ptr @0)");
    // One record for each declared bit, in bit order. A results count above the bit count raises
    // required_num_results but adds no record.
    for (std::uint32_t j = 0; j < bits; ++j) {
      std::string call = "  call void @" + result + "(";
      append_pointer(call, j);
      line(call + ", ptr @" + std::to_string(std::uint64_t{j} + 1) + ")");
    }
    line("  ret i64 0");

    std::string out = std::move(out_);
    out += "}\n\n";
    // The list is complete by now, since the body and the output block have declared what they
    // call. LLVM text allows a declaration after its use.
    for (const auto& d : declarations_) out += "declare " + d.second + "\n";
    out += "\nattributes #0 = { \"entry_point\" \"output_labeling_schema\"=\"kiv_zuverur\" \"qir_profiles\"=\"";
    out += adaptive ? "adaptive_profile" : "base_profile";
    out += "\" \"required_num_qubits\"=\"" + std::to_string(program_.qubit_count) + "\" \"required_num_results\"=\"" +
           std::to_string(results) + "\" }\n";
    out += "attributes #1 = { \"irreversible\" }\n\n";
    // This list must name exactly the entries printed below: four for the base profile, eight for
    // the adaptive one.
    out += adaptive ? "!llvm.module.flags = !{!0, !1, !2, !3, !4, !5, !6, !7}\n"
                    : "!llvm.module.flags = !{!0, !1, !2, !3}\n";
    out += "\n!0 = !{i32 1, !\"qir_major_version\", i32 2}\n";
    out += "!1 = !{i32 7, !\"qir_minor_version\", i32 0}\n";
    out += "!2 = !{i32 1, !\"dynamic_qubit_management\", i1 false}\n";
    out += "!3 = !{i32 1, !\"dynamic_result_management\", i1 false}\n";
    if (adaptive) {
      out += "!4 = !{i32 1, !\"ir_functions\", i1 false}\n";
      // Zero matches write_steps(), which refuses a jump that does not go forward.
      out += "!5 = !{i32 1, !\"backwards_branching\", i2 0}\n";
      out += "!6 = !{i32 1, !\"multiple_target_branching\", i1 false}\n";
      out += "!7 = !{i32 1, !\"multiple_return_points\", i1 false}\n";
    }
    return out;
  }

 private:
  // The function a lowered call names, declared on its first use. The gate
  // names come from a fixed table, so a few are remembered by name.
  const std::string& gate_function(const Call& call) {
    for (const auto& [name, function] : gate_functions_) {
      if (name == call.name) return function;
    }
    std::string function(kQisPrefix);
    function += call.name;
    // Names that end in `__adj` already carry their form; others get the body form, so h becomes
    // `__quantum__qis__h__body`.
    if (!call.name.ends_with("__adj")) function += "__body";
    std::string types;
    for (std::size_t i = 0; i < call.params.size(); ++i) types += types.empty() ? "double" : ", double";
    for (std::size_t i = 0; i < call.qubits.size(); ++i) types += types.empty() ? "ptr" : ", ptr";
    declare(function, "void @" + function + "(" + types + ")");
    gate_functions_.emplace_back(call.name, std::move(function));
    return gate_functions_.back().second;
  }

  // Held by reference, so the program has to outlive the Writer.
  const qasm::Program& program_;
  std::string lines_;  // call lines not yet moved into the body
  std::string out_;              // the module so far
  std::size_t body_start_ = 0;  // where the entry function's body starts
  std::size_t last_line_ = 0;   // where the body's last line starts
  std::vector<std::pair<std::string, std::string>> declarations_;
  // The key is a view, so the text of a gate name must live as long as the Writer, longer than the
  // Call it came from.
  std::vector<std::pair<std::string_view, std::string>> gate_functions_;
  std::size_t branches_ = 0;
  std::size_t reads_ = 0;
};

// Call this on a branch or a jump, as jumps() tells; std::get throws for other steps.
std::size_t step_target(const qasm::Instr& step) {
  if (const auto* b = std::get_if<qasm::instr::Branch>(&step)) return b->target;
  return std::get<qasm::instr::Jump>(step).target;
}

bool jumps(const qasm::Instr& step) {
  return std::holds_alternative<qasm::instr::Branch>(step) || std::holds_alternative<qasm::instr::Jump>(step);
}

// The body of a program with steps, or the backward-jump refusal; gives the
// number of results the steps reach.
Result<std::uint64_t, Diagnostic> write_steps(Writer& w, const qasm::Program& program) {
  const std::vector<qasm::Instr>& steps = *program.steps;
  const std::size_t n = steps.size();
  std::uint64_t results = program.bit_count;
  // Marks the steps that begin a block. The extra entry stands for the end of the program, which a
  // jump, or the step after a final branch, can reach.
  std::vector<bool> starts(n + 1, false);
  for (std::size_t i = 0; i < n; ++i) {
    if (const auto* m = std::get_if<qasm::instr::Measure>(&steps[i])) {
      results = std::max<std::uint64_t>(results, std::uint64_t{m->bit} + 1);
    } else if (const auto* b = std::get_if<qasm::instr::Branch>(&steps[i])) {
      for (std::uint32_t bit : b->bits) results = std::max<std::uint64_t>(results, std::uint64_t{bit} + 1);
    }
    if (!jumps(steps[i])) continue;
    const std::size_t target = step_target(steps[i]);
    // The test includes a step that jumps to itself. It runs over the whole list before a step is
    // written.
    if (target <= i) return Diagnostic(std::string(kBackwards), "Q720");
    // A target past the end counts as the end. The step after a branch or jump also starts a
    // block, because nothing may follow a terminator within one.
    starts[std::min(target, n)] = true;
    starts[i + 1] = true;
  }
  const auto label = [n](std::size_t p) { return p < n ? "s" + std::to_string(p) : std::string("output"); };

  // The entry block is closed here and s0 opened by hand, which is why the loop skips step 0. With
  // no steps, s0 just branches on to the output.
  w.line("  br label %s0");
  w.line("s0:");
  for (std::size_t p = 0; p < n; ++p) {
    if (p > 0 && starts[p]) {
      w.flush();
      // LLVM has no falling through into the next label, so a block that did not end in a jump
      // gets an explicit branch. If step 1 branches to 3, step 2 forms block s2 and ends with `br
      // label %s3`.
      if (!w.ends_in_branch()) w.line("  br label %" + label(p));
      w.line(label(p) + ":");
    }
    const qasm::Instr& step = steps[p];
    if (const auto* g = std::get_if<qasm::instr::Gate>(&step)) {
      w.op(g->op);
    } else if (const auto* m = std::get_if<qasm::instr::Measure>(&step)) {
      w.measure(m->qubit, m->bit);
    } else if (const auto* r = std::get_if<qasm::instr::Reset>(&step)) {
      w.reset(r->qubit);
    } else if (const auto* j = std::get_if<qasm::instr::Jump>(&step)) {
      w.flush();
      w.line("  br label %" + label(j->target));
    } else {
      const auto& b = std::get<qasm::instr::Branch>(step);
      // After the last step, label(p + 1) is `output`, so both ways out of a final branch have a
      // place to go.
      w.branch(b, label(p + 1), label(b.target));
    }
  }
  w.flush();
  if (!w.ends_in_branch()) w.line("  br label %output");
  return results;
}

}  // namespace

// Without a requested profile, a program with steps becomes adaptive and one without becomes base.
// Asking for base with steps is refused; asking for adaptive without steps keeps the straight
// layout and changes the profile name and module flags.
Result<Written, Diagnostic> write(const qasm::Program& program, std::optional<Profile> profile) {
  const bool has_steps = program.steps.has_value();
  if (profile == Profile::Base && has_steps) return Diagnostic(std::string(kBaseOnly), "Q720");
  const bool adaptive = profile ? *profile == Profile::Adaptive : has_steps;

  Written written;
  dropped(program, written.notes);
  Writer w(program);
  const std::string initialize = std::string(kRtPrefix) + "initialize";
  w.declare(initialize, "void @" + initialize + "(ptr)");
  // The entry block is left open after initialize; both paths below begin by closing it with a
  // branch.
  w.line("entry:");
  w.line("  call void @" + initialize + "(ptr null)");

  std::uint64_t results = program.bit_count;
  if (has_steps) {
    auto counted = write_steps(w, program);
    // The partly written module and the notes are dropped with the refusal.
    if (!counted) return std::move(counted).error();
    results = *counted;
  } else {
    w.line("  br label %body");
    w.line("body:");
    for (std::size_t i = 0; i < program.ops.size(); ++i) {
      w.op(i);
      w.flush();
    }
    w.line("  br label %measurements");
    w.line("measurements:");
    // Measurements come after the last gate, in a block of their own, so no gate follows a
    // measurement in this layout.
    for (const auto& [qubit, bit] : program.pairs) w.measure(qubit, bit);
    w.flush();
    w.line("  br label %output");
  }
  written.text = w.finish(adaptive, results);
  return written;
}

}  // namespace kiv_zuverur::engine::formats::qir
