// The state of one reading of a pulse program and the methods that fill it:
// the program level, calibration statements, values, frames and timing,
// waveforms and gate calls. Each method group lives in its own source file
// (pulse_program, pulse_statements, pulse_eval, pulse_timing, pulse_calls).
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "qasm/read/ast.hpp"
#include "qasm/diag.hpp"
#include "qasm/pulse/pulse.hpp"
#include "qasm/pulse/pulse_templates.hpp"
#include "qasm/pulse/pulse_tokens.hpp"
#include "qasm/pulse/pulse_value.hpp"

namespace kiv_zuverur::qasm::pulse {

// A name and its value: a global of the reading or a local of one call.
struct Named {
  std::string name;
  V value;
};
using Locals = std::vector<Named>;

// One statement of a calibration body.
struct CStmt {
  enum class Kind : std::uint8_t {
    Port = 0,
    Template = 1,
    Frame = 2,
    Value = 3,
    Bit = 4,
    Call = 5,
    Delay = 6,
    Barrier = 7,
    Assign = 8,
    Return = 9,
  };
  Kind kind = Kind::Call;
  std::string name;                   // port, frame, value, bit, assignment
  std::string type;                   // a value declaration's type word, or "waveform"
  std::optional<ast::Expr> value;     // initial value, call, duration, assigned or returned value
  std::vector<ast::Expr> operands;    // a delay's or barrier's frames
  ast::Loc loc;
};

// A parameter of a defcal: a fixed number, or a name that takes any value.
struct DefcalParam {
  std::optional<double> fixed;
  std::string name;
};

struct Defcal {
  std::string name;
  std::vector<DefcalParam> params;
  std::vector<std::uint32_t> qubits;
  std::vector<CStmt> body;
  std::vector<std::string> frame_names;
};

struct FrameClock {
  std::uint64_t time = 0;
  double phase = 0.0;
  double frequency = 0.0;
  std::uint64_t changed_at = 0;
  double carrier_at_change = 0.0;
};

struct BitRegister {
  std::string name;
  std::size_t first = 0;
  std::size_t size = 1;
};

class Lower {
 public:
  Lower(std::string_view source, const Options& options);

  // The program's statements, run in source order.
  diag::Result<Unit> program(const std::vector<ast::Stmt>& statements);
  // The reading's records, once the program has run.
  Reading finish() &&;

  // ---- notes and failures ----
  diag::Location where(const ast::Loc& loc) const;
  diag::Location where(const lex::Token& token) const;
  void note(std::string_view code, const ast::Loc& loc, std::string message);
  diag::Diagnostic fail(std::string_view code, const ast::Loc& loc, std::string message) const;

  // ---- the program level ----
  diag::Result<Unit> statement(const ast::Stmt& stmt);
  diag::Result<Unit> grammar(const std::string& text, const ast::Loc& loc);
  diag::Result<Unit> cal_block(const std::string& text, const ast::Loc& loc);
  diag::Result<Unit> defcal(const std::string& text, const ast::Loc& loc);
  diag::Result<Unit> declaration(const ast::S::Declare& decl, const ast::Loc& loc);
  diag::Result<Unit> gate_call(const ast::S::Call& call, const ast::Loc& loc);
  diag::Result<Unit> measure(const ast::Expr& operand, const ast::Expr* target, const ast::Loc& loc);
  diag::Result<Unit> barrier(const std::vector<ast::Expr>& operands, const ast::Loc& loc);
  diag::Result<Unit> delay(const ast::S::Delay& delay, const ast::Loc& loc);

  // ---- calibration statements ----
  diag::Result<std::vector<CStmt>> statements(TokenRun tokens);
  // One statement's tokens, without its `;`, as a `CStmt` (its location
  // left to the caller).
  diag::Result<CStmt> statement_of(TokenRun tokens, const ast::Loc& loc) const;

  // ---- values ----
  diag::Result<V> eval(const ast::Expr& expr, const Locals& locals);
  diag::Result<V> arith(std::string_view op, const V& left, const V& right, const ast::Loc& loc) const;
  // One expression from a run of tokens, all of them used; `at` locates the
  // refusal of an empty run.
  diag::Result<ast::Expr> expr(TokenRun tokens, const ast::Loc& at) const;
  diag::Result<std::vector<ast::Expr>> list(TokenRun tokens, const ast::Loc& at) const;
  diag::Result<CStmt> value_declaration(TokenRun tokens, const ast::Loc& loc) const;
  diag::Result<V> typed(std::string_view type, const V& value, const ast::Loc& loc) const;
  diag::Result<Unit> declare_global(const std::string& name, const V& value, const ast::Loc& loc);
  // A name's value: locals, globals, then the built-in constants.
  std::optional<V> lookup(std::string_view name, const Locals& locals) const;
  // A duration as a whole number of samples; messages begin with `what`.
  diag::Result<std::uint64_t> samples(const V& value, std::string_view what, const ast::Loc& loc) const;
  // A call inside an expression: maths, waveform templates, captures.
  diag::Result<V> call_value(const ast::E::Call& call, const ast::Loc& loc, const Locals& locals);
  diag::Result<V> template_value(Template shape, const ast::E::Call& call, const ast::Loc& loc,
                                 const Locals& locals);
  // A waveform with this content key: the one stored already, or a new one.
  diag::Result<V> wave(const std::string& key, std::string display, std::vector<Sample> samples,
                       const ast::Loc& loc);
  // Refuses a call of a name no waveform can come from, before its
  // arguments are looked at.
  diag::Result<Unit> known_template(const ast::Expr& e) const;
  // A capture call: a capture instruction, and a bit that refers to it.
  diag::Result<V> capture(const ast::E::Call& call, const ast::Loc& loc, const Locals& locals);
  // A braced list of samples made into a waveform.
  diag::Result<V> sample_list(const ast::E::Set& set, const ast::Loc& loc, const Locals& locals);

  // ---- frames and timing ----
  diag::Result<std::vector<std::uint32_t>> physical(const std::vector<ast::Expr>& operands) const;
  std::vector<std::uint32_t> frames_of(const std::vector<std::uint32_t>& qubits) const;
  void align(const std::vector<std::uint32_t>& frames, std::uint32_t line, bool record);
  std::uint64_t align_qubits(const std::vector<std::uint32_t>& qubits, std::uint32_t line, bool record);
  diag::Result<std::size_t> push(std::uint32_t frame, Instruction instruction, const ast::Loc& loc);
  diag::Result<Unit> advance(std::uint32_t frame, std::uint64_t samples, const ast::Loc& loc);
  diag::Result<std::uint32_t> frame_arg(const ast::Expr& e, const Locals& locals, std::string_view what);
  // The frame's carrier phase at its current time, in cycles.
  double carrier(std::uint32_t frame) const;
  diag::Result<Unit> set_frequency(std::uint32_t frame, double hertz, const ast::Loc& loc);
  diag::Result<Unit> declare_port(const std::string& name, const ast::Loc& loc);
  diag::Result<Unit> declare_frame(const CStmt& s);
  diag::Result<Unit> play(const ast::E::Call& call, const ast::Loc& loc, const Locals& locals);
  diag::Result<Unit> phase_or_frequency(const ast::E::Call& call, const ast::Loc& loc, const Locals& locals);
  // Runs calibration statements; a defcal body may end by returning a value.
  diag::Result<std::optional<V>> exec(const std::vector<CStmt>& body, Locals& locals, bool cal_block,
                                      const std::vector<std::uint32_t>& default_frames);

  // ---- gate calls ----
  diag::Result<Unit> call_gate(const std::string& name, const std::vector<std::uint32_t>& qubits,
                               const std::vector<double>& params, std::optional<std::size_t> bit,
                               const ast::Loc& loc);

 private:
  std::string_view source_;
  const Options& options_;
  Schedule schedule_;
  std::vector<diag::Diagnostic> notes_;
  Locals globals_;
  std::vector<FrameClock> clocks_;
  std::vector<bool> waveform_named_;
  std::map<std::string, std::size_t> waveform_keys_;
  std::uint64_t sample_total_ = 0;
  std::set<std::uint32_t> noted_frames_;
  std::vector<Defcal> defcals_;
  std::vector<BitRegister> registers_;
  std::map<std::uint32_t, std::uint64_t> qubit_clocks_;

  const BitRegister* register_named(std::string_view name) const;
  // Every qubit a clock or a port names, ascending, each once.
  std::vector<std::uint32_t> every_qubit() const;
};

}  // namespace kiv_zuverur::qasm::pulse
