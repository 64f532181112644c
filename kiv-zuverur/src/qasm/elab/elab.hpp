// The elaborator: runs a parsed program's classical part while reading it
// (declarations, scopes, expressions, loops) and writes out what is left for
// a quantum computer, under the reading limits. One `Elab` lives for one
// call of `elaborate_full`; every routine takes it by mutable reference and
// returns its value or the one Diagnostic that ends the reading.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "qasm/read/ast.hpp"
#include "qasm/diag.hpp"
#include "qasm/read/lex.hpp"
#include "qasm/read/parser.hpp"
#include "qasm/program.hpp"
#include "qasm/step_list.hpp"
#include "qasm/value.hpp"
#include "result.hpp"

namespace kiv_zuverur::qasm::library {
struct Local;
}  // namespace kiv_zuverur::qasm::library

namespace kiv_zuverur::qasm::elab {

using value::i128;
using value::Ty;
using value::u128;
using value::Val;
using diag::Diagnostic;

template <class T>
using R = diag::Result<T>;
using Done = diag::Result<Unit>;

// The fixed reading limits.
inline constexpr std::uint64_t kStatementLimit = 20'000'000;
inline constexpr std::size_t kDepthLimit = 256;
inline constexpr std::uint64_t kHeldLimit = 536'870'912;  // 512 MiB
inline constexpr std::uint64_t kValueLimit = 67'108'864;  // 64 MiB
inline constexpr std::size_t kOpLimit = 2'000'000;
// Gates made between two looks at the stop flag.
inline constexpr std::size_t kGatesBetweenLooks = 4096;
inline constexpr std::uint64_t kWholeQubitLimit = 2'000'000;
inline constexpr std::uint32_t kQubitLimit = 65'536;
inline constexpr std::uint64_t kWhilePasses = 1'000'000;
inline constexpr std::uint32_t kHiddenBase = 0x80000000u;  // 2^31
// The widest integer a bit string or a whole double converts to.
inline constexpr std::size_t kIntegerBits = 120;
// π and its multiples as the nearest doubles, written out so that every
// file compares gate angles against the very same bits.
inline constexpr double kPi = 3.141592653589793;
inline constexpr double kHalfPi = 1.5707963267948966;
inline constexpr double kQuarterPi = 0.7853981633974483;
inline constexpr double kTwoPi = 6.283185307179586;

// Whether an operator is one of the six comparisons.
bool is_comparison(std::string_view op);

// A shared, immutable list of qubit or bit numbers.
using Numbers = std::shared_ptr<const std::vector<std::uint32_t>>;
Numbers numbers(std::vector<std::uint32_t> list);

// How a statement ended.
enum class Flow : std::uint8_t { Normal = 0, Continue = 1, Break = 2, Return = 3, End = 4 };

// Qubits a name is bound to; `single` when declared as one qubit
// (`qubit q;`, a subroutine's `qubit a`), which has no elements to index.
// Outside `Binding` so that its member initializer leaves the variant
// there default-constructible.
struct BoundQubits {
  Numbers list;
  bool single = false;
};

// What a name is bound to.
struct Binding {
  using Qubits = BoundQubits;
  // `single`: declared as one bit (`bit c;`).
  struct Bits {
    Numbers list;
    std::uint8_t flag = 0;
    bool single = false;
  };
  // A classical variable; `value` is empty when it is not known on reading,
  // and `reason` then says why.
  struct Variable {
    std::optional<Val> value;
    Ty ty;
    std::string reason;
    std::uint8_t kind = 0;  // 3: a loop's variable
  };
  std::variant<Qubits, Bits, Variable> v;
};

// The refusal (Q005) of a version line after another statement.
inline constexpr std::string_view kVersionFirst = parser::kVersionFirst;

// The kind byte of a `const` variable (a gate's parameters are bound as such).
inline constexpr std::uint8_t kConstantKind = 1;
// The kind byte of a `for` loop's variable.
inline constexpr std::uint8_t kLoopVariable = 3;

using Scope = std::map<std::string, Binding, std::less<>>;
using Scopes = std::vector<Scope>;

// An evaluated expression.
struct Ev {
  struct Value {
    Val val;
  };
  struct Bits {
    Numbers list;
    std::string name;
  };
  struct Qubits {
    Numbers list;
    std::string name;
  };
  struct Unknown {
    std::string reason;
  };
  std::variant<Value, Bits, Qubits, Unknown> v;
};

// The condition tree of a condition on measured bits.
struct Ct {
  struct Const {
    bool value = false;
  };
  struct Compare {
    std::vector<std::uint32_t> bits;  // least significant first
    std::uint64_t value = 0;
    std::uint8_t equal = 1;
  };
  struct Not {
    ast::Box<Ct> tree;
  };
  struct All {
    std::vector<Ct> trees;
  };
  struct Any {
    std::vector<Ct> trees;
  };
  std::variant<Const, Compare, Not, All, Any> v;
};

// One loop being run: the join points of `break` and `continue` written
// under conditions on measured bits.
struct Loop {
  std::vector<std::size_t> breaks;
  std::vector<Scopes> break_states;
  std::vector<std::size_t> continues;
  std::vector<Scopes> continue_states;
  std::size_t frame_depth = 0;
  std::size_t measured_depth = 0;
};

// The values a `for` runs over, produced one at a time.
struct LoopValues {
  struct Range {
    i128 start = 0;
    i128 step = 1;
    u128 next = 0;
    u128 count = 0;
  };
  struct List {
    std::vector<Val> items;
    std::size_t next = 0;
  };
  struct BitValues {
    std::vector<std::uint8_t> bits;
    std::size_t next = 0;
  };
  std::variant<Range, List, BitValues> v;

  // The next value, or nothing when all were given.
  std::optional<Val> next();
};

// A gate body or subroutine call being run.
struct Frame {
  std::optional<Ty> return_type;
  std::optional<Val> return_value;
  std::size_t scope_base = 0;
  std::size_t cond_depth = 0;
  std::size_t steps = 0;
  Numbers target_bits;    // where the call's result goes, when known
  Numbers returned_bits;  // set by `return` of bits
  std::vector<std::size_t> return_jumps;
  std::vector<Scopes> saved_scopes;
  std::uint32_t hidden_bits = 0;
  bool keeps_line = false;  // a gate body: its ops carry the caller's line
};

// One primitive step of an expanded gate: what gate applications, gate
// bodies, inverses and powers pass around before a gate call turns them
// into ops.
struct G {
  struct Gate {
    Kind kind{};
    std::vector<std::uint32_t> qubits;
    std::vector<double> params;
  };
  struct Phase {
    double angle = 0.0;
  };
  struct Barrier {
    std::vector<std::uint32_t> qubits;
  };
  std::variant<Gate, Phase, Barrier> v;
};

struct Prim {
  // Control qubits, outermost first; `second` is false for `negctrl`.
  std::vector<std::pair<std::uint32_t, bool>> controls;
  // For a gate step with tracked tangents: per parameter, its derivatives.
  std::optional<std::vector<std::vector<double>>> param_tangents;
  G gate;
};

// A program's own gate, inlined at every call.
struct GateDef {
  std::vector<ast::Name> params;
  std::vector<ast::Name> qubits;
  ast::Body body;
};

// A program's subroutine, run at reading time at every call.
struct DefFn {
  std::vector<ast::Arg> args;
  std::optional<ast::Type> returns;
  ast::Body body;
};

// A subroutine call to run: `target` holds the bits the result goes into
// when the caller gives them.
struct CallRequest {
  std::string name;
  const std::vector<ast::Expr>* args = nullptr;
  ast::Loc at;
  Numbers target;
};

// What a subroutine call gave back: nothing, a value, or measured bits.
struct CallResult {
  std::optional<Ev> value;
};

// A gate call's parameters as numbers, and their tangents when the
// gradient mode tracks them (empty otherwise).
struct GateArgs {
  std::vector<double> values;
  std::vector<std::vector<double>> tangents;
};

// The record of one extern call: each operand bit as (1, its value) when
// known on reading or (0, its bit number) when written at run time; the
// index of the step that marks the call; the declaration's position in
// `externs`; the bits the call writes.
struct Callout {
  std::vector<std::pair<std::uint8_t, std::uint32_t>> operands;
  std::size_t step = 0;
  std::uint32_t decl = 0;
  std::vector<std::uint32_t> results;
};

// The gradient mode's tangent state: one row per op (for each parameter its
// derivatives by the seeds), the row gate application leaves for the next
// op, and how deep the reader is inside a gate's arguments.
struct Tan {
  std::vector<std::vector<std::vector<double>>> table;
  std::optional<std::vector<std::vector<double>>> pending;
  std::size_t arg_depth = 0;
  std::size_t seeds = 0;  // the number of seed names: the length of every tangent vector
  // The tangents of the arguments of the gate call about to be applied.
  std::optional<std::vector<std::vector<double>>> arguments;
  // One map per program gate being expanded: its parameters' tangents.
  std::vector<std::map<std::string, std::vector<double>, std::less<>>> maps;
  // The seeds: names of global variables the derivatives are taken by, in
  // the order of a tangent vector's entries.
  std::vector<std::string> names;

  // A state tracking the derivatives by these names.
  static Tan by(std::vector<std::string> seed_names);
  // The all-zero tangent vector of length n.
  static std::vector<double> zero(std::size_t n) { return std::vector<double>(n, 0.0); }
};

using TangentTable = std::vector<std::vector<std::vector<double>>>;
using Inputs = std::map<std::string, std::int64_t, std::less<>>;

// The index of a physical qubit name `$n`, when n fits 32 bits.
std::optional<std::uint32_t> is_physical(std::string_view name);

// The words of a value in a message: numbers in decimal and shortest form,
// other kinds by their kind words.
std::string show(const Val& v);

// The number an integer (nearest double), float, angle (its radians) or bool
// reads as; nothing for the other kinds.
std::optional<double> real_value(const Val& v);

// Whether a value is true: integers and bits when not zero, floats and
// angles when not zero (NaN is true), bools themselves; nothing for the
// kinds that have no truth (complex numbers, durations, arrays).
std::optional<bool> truth(const Val& v);

// The value of a built-in constant (`pi`, `tau`, `euler` and their symbols).
std::optional<double> builtin_constant(std::string_view name);
// The number of arguments a built-in function takes (`sizeof`: 0, checked
// apart), or nothing for any other name.
std::optional<std::size_t> function_arity(std::string_view name);

class Elab;
// The refusal (Q110) of a name that is not a constant where the language
// takes only constants (`what`: "a width", "the value of a `const`", ...).
Diagnostic not_constant(const Elab& el, std::string_view name, const ast::Loc& at, std::string_view what);

// The refusal text of nesting past kDepthLimit levels (Q006).
std::string nest_message();
// What a reading whose stop flag was seen set ends with.
Diagnostic cancelled_reading();

// Addition that stops at the largest value instead of wrapping.
inline std::uint64_t sat_add(std::uint64_t a, std::uint64_t b) {
  return b > std::numeric_limits<std::uint64_t>::max() - a ? std::numeric_limits<std::uint64_t>::max() : a + b;
}

// Conjunction and disjunction of condition trees, flattening.
Ct both(Ct a, Ct b);
Ct either(Ct a, Ct b);

class Elab {
 public:
  Elab(std::string_view source, const std::vector<lex::Token>& tokens, std::uint8_t version, const Inputs& inputs,
       std::optional<Tan> tangents, bool whole);
  ~Elab();
  Elab(const Elab&) = delete;
  Elab& operator=(const Elab&) = delete;

  // ---- The program being built.
  std::vector<Op> ops;
  std::vector<std::size_t> lines;
  std::vector<Pair> meas;
  std::vector<std::uint8_t> measured;
  std::vector<std::uint8_t> touched;
  step_list::StepList steps;
  Extra extra;
  std::vector<std::size_t> end_jumps;
  std::vector<ast::Name> outputs;
  std::vector<Callout> callouts;
  std::vector<Diagnostic> notes;

  // ---- Names, tables and context.
  Scopes scopes;
  std::vector<Frame> frames;
  std::vector<Loop> loops;
  std::map<std::string, std::shared_ptr<const GateDef>, std::less<>> gates;
  std::map<std::string, std::shared_ptr<const DefFn>, std::less<>> defs;
  std::vector<ExternDecl> externs;
  std::set<std::string, std::less<>> extern_names;
  std::set<std::string, std::less<>> opaque_names;
  std::set<std::string, std::less<>> calibrated_names;
  std::map<std::pair<std::string, std::vector<std::uint64_t>>, bool> gate_memo;
  std::set<std::string, std::less<>> gate_seen;
  std::map<std::string, std::string_view, std::less<>> global_names;
  // When set, every name `check_name` looks up among the global names is
  // also kept here: a reader that walks each statement as soon as it is
  // parsed, knowing only the names declared so far, checks afterwards that
  // none of them was declared further down.
  std::set<std::string, std::less<>>* global_lookups = nullptr;
  std::set<std::string, std::less<>> declared_inputs;
  std::optional<Tan> tangents;
  std::string_view source;
  const std::vector<lex::Token>& tokens;
  const Inputs& inputs;
  std::uint8_t version = 0;
  bool whole = false;
  bool physical = false;
  // Whether only pragmas have been read so far: the version line stands
  // there or nowhere.
  bool head_open = true;
  // The last top-level statement walked: a program that declares no qubits
  // is refused where it ends.
  std::optional<ast::Loc> last_top;
  std::size_t line = 0;

  // ---- Counters and limits.
  std::uint64_t statements = 0;
  std::size_t depth = 0;
  std::uint64_t held_bytes = 0;
  std::size_t counted_ops = 0;
  std::size_t counted_steps = 0;
  std::size_t counted_meas = 0;
  std::size_t counted_timing = 0;
  std::uint64_t whole_qubits = 0;
  std::uint64_t work = 0;
  std::uint64_t extern_bits = 0;
  std::size_t call_depth = 0;
  std::size_t cond_depth = 0;
  std::uint64_t step_limit = std::numeric_limits<std::uint64_t>::max();
  std::uint64_t extern_bit_limit = std::numeric_limits<std::uint64_t>::max();
  std::uint64_t work_limit = std::numeric_limits<std::uint64_t>::max();
  // The caller's stop flag, looked at as statements are walked and gates
  // made, so that a loop unrolled into millions of gates ends soon after it
  // is set; none: the reading runs to its end.
  const std::atomic<bool>* stop = nullptr;
  std::uint32_t qubit_limit = std::numeric_limits<std::uint32_t>::max();
  std::uint32_t bit_limit = std::numeric_limits<std::uint32_t>::max();
  std::uint32_t n_qubits = 0;
  std::uint32_t n_bits = 0;
  std::uint32_t hidden_bits = 0;
  std::set<std::uint32_t> ones;
  // Where each bit of `ones` was given its 1, and the statement being run.
  std::map<std::uint32_t, ast::Loc> one_at;
  const ast::Loc* running = nullptr;
  std::set<std::uint32_t> written;
  bool needs_steps = false;
  bool top_bits = false;
  bool externs_on = false;
  bool remainder_seen = false;

  // ---- Entry, limits and the one door for gates (elab.cpp).
  Done push(Kind kind, std::vector<std::uint32_t> qubits, std::vector<double> params, const ast::Loc& at);
  // An angle past 2^20 radians has no matrix (its sine and cosine are NaN),
  // and the bit-exact lowering would read it as a whole number of turns: an
  // op with one is refused (Q117) before any method sees it.
  Done angles_within(Kind kind, std::span<const double> params, const ast::Loc& at) const;
  Done tick(const ast::Loc& at);
  bool stop_seen() const { return stop != nullptr && stop->load(std::memory_order_relaxed); }
  Done charge(std::uint64_t bytes, const ast::Loc& at);
  Done make(bool fits, std::uint64_t bytes, const ast::Loc& at);
  Done room(std::uint64_t n, const ast::Loc& at);
  Done bit_room(std::uint32_t n, const ast::Loc& at);
  void grow(std::uint32_t n);
  Numbers alloc_hidden(std::uint32_t count);
  R<Flow> exec(const ast::Stmt& stmt);
  // Calls `visit` on `e` and then on every expression nested in it, depth
  // first, each node before its children.
  void walk(const ast::Expr& e, const std::function<void(const ast::Expr&)>& visit) const;
  Diagnostic fail(std::string_view code, const ast::Loc& at, std::string message) const;
  void note(std::string_view code, const ast::Loc& at, std::string message);

  // ---- Statements, blocks and loops (elab_walk.cpp).
  R<Flow> exec_here(const ast::Stmt& stmt);
  R<Flow> scoped(const ast::Body& body);
  R<Flow> box_stmt(const ast::Box<ast::Expr>& duration, const ast::Body& body, const ast::Loc& at);
  R<Flow> for_stmt(const ast::S::For& f, const ast::Loc& at);
  R<Flow> while_stmt(const ast::S::While& w, const ast::Stmt& stmt);
  R<LoopValues> loop_values(const ast::Expr& set);
  Done join_continues();
  Done close_loop(Loop loop);

  // ---- Names and scopes (elab_names.cpp).
  const Binding* lookup(std::string_view name) const;
  Binding* lookup_mut(std::string_view name);
  void bind(std::string name, Binding binding);
  // A declared name is no word of the language (Q106); `what` names what is
  // declared in the refusal.
  Done not_reserved(const ast::Name& name, std::string_view what) const;
  Done check_name(const ast::Name& name, std::string_view what) const;
  Done declare_extern(const ast::Name& name, const std::optional<parser::ExternSignature>& signature,
                      const ast::Loc& at);
  std::optional<std::string> base_name(const ast::Expr& e) const;
  void annotations(const ast::Stmt& stmt);

  // ---- Types and values (elab_types.cpp).
  // The refusal of a `complex` whose parts are no floats, at its part's type.
  Diagnostic complex_parts(const ast::Loc& part) const;
  R<Ty> ty(const ast::Type& written);
  R<std::optional<std::uint32_t>> width(const ast::Box<ast::Expr>& size, std::string_view word, std::uint32_t largest);
  std::uint64_t size_of(const Val& v) const;
  std::pair<bool, std::uint64_t> value_size(const Ty& t) const;
  std::optional<Val> zero(const Ty& t) const;

  // ---- Expressions (elab_expr.cpp).
  R<Ev> ev(const ast::Expr& e);
  R<Ev> evs(const ast::Expr& e);
  Ev settle(Ev e) const;
  R<Val> known(const ast::Expr& e);
  R<i128> int_of(const ast::Expr& e);
  Ct fold(const Ct& tree) const;
  R<Ev> ev_leaf(const ast::Expr& e);
  R<Ev> ev_name(const std::string& name, const ast::Expr& e);
  R<Ev> index_ev(const ast::E::Index& ix, const ast::Expr& e);
  R<Ev> ev_unary(std::string_view op, const ast::Expr& operand, const ast::Expr& e);
  R<Ev> ev_chain(const ast::E::Chain& chain, const ast::Expr& e);
  R<Ev> ev_set(const std::vector<ast::Expr>& items, const ast::Expr& e);
  R<Ev> reference(const ast::Expr& e);
  std::optional<std::uint32_t> uint_width(const ast::Expr& e) const;

  // ---- Binary operators on known values (elab_binop.cpp).
  // The value of `left op right`, or the refusal located at `at`; may note
  // that `^` was read as a power and may set `remainder_seen`.
  R<Val> binop(std::string_view op, const Val& left, Val right, const ast::Loc& at);

  // ---- Services of later parts of the reader, called from the above.
  R<Flow> exec_leaf(const ast::Stmt& stmt);
  R<Flow> if_stmt(const ast::S::If& s, const ast::Stmt& stmt);
  R<Flow> switch_stmt(const ast::S::Switch& s, const ast::Stmt& stmt);
  R<Ct> cond_here(const ast::Expr& cond);
  R<Ev> cond_operand(const ast::Expr& e);
  // Refuses an operand of a comparison that is a register of more than 64
  // bits (Q307), at the condition.
  Done within_condition(const Ev& operand, const ast::Loc& at) const;
  Done jump_false(const Ct& tree, std::vector<std::size_t>& pending);
  void patch(const std::vector<std::size_t>& indices, std::size_t target);
  R<Scopes> merge(std::vector<Scopes> states, std::size_t depth);
  R<Val> duration(const ast::Expr& e);
  R<Val> coerce(Val value, const Ty& target, std::string_view name, const ast::Loc& at);
  R<std::size_t> size(const ast::Expr& e);
  R<std::vector<std::size_t>> select(std::string_view what, std::size_t length, const std::vector<ast::Expr>& indices,
                                     const ast::Loc& at);
  R<Ev> element(Val target, const std::vector<ast::Expr>& indices, const ast::Expr& e);
  R<Ev> ev_logic(const ast::E::Binary& b, const ast::Expr& e);
  R<Ev> ev_binary(const ast::E::Binary& b, const ast::Expr& e);
  R<Ev> binary_of(std::string_view op, Ev left, Ev right, const ast::Loc& at);
  R<Ev> shifted(Ev left, Ev right, std::uint32_t width, const ast::Loc& at);
  R<Ev> logic_then(std::string_view op, Ev so_far, const ast::Expr& right, const ast::Loc& at);
  R<Ev> call_ev(const ast::E::Call& call, const ast::Expr& e);
  R<Ev> ev_cast(const ast::E::Cast& cast, const ast::Expr& e);


  // ---- Declarations and leaf statements (elab_leaf.cpp).
  Done declaration(const ast::S::Declare& d, const ast::Stmt& stmt);

  // ---- Leaf statements that `exec_leaf` hands to the groups that own them
  // (barrier and delay are with the gate calls): measure and reset go with
  // measurement, break, continue, return and end with the jumps, expression
  // statements with assignments.
  R<Flow> measure_stmt(const ast::S::Measure& s, const ast::Stmt& stmt);
  R<Flow> reset_stmt(const ast::S::Reset& s, const ast::Stmt& stmt);
  // `break`, `continue`, `return` and `end`.
  R<Flow> flow_stmt(const ast::Stmt& stmt);
  R<Flow> eval_stmt(const ast::S::Eval& s, const ast::Stmt& stmt);

  // ---- Registers, arrays and element access (elab_access.cpp).
  // Whether an operand may be read the short way: no gradient is followed,
  // the caller limits are at their largest (so no count of work or bits
  // refuses) and the nesting has room for the levels the general reading
  // would add. The short readings below give what the general one gives.
  bool reads_plainly() const;
  // Qubit `index` of the register `name`, when the name is a register's
  // (not a constant, not a physical qubit) and the index lies in it.
  std::optional<std::uint32_t> register_qubit(std::string_view name, u128 index) const;
  R<std::vector<std::uint32_t>> qubits_of(const ast::Expr& operand);
  R<std::vector<std::uint32_t>> qubit_list(const std::vector<ast::Expr>& operands);
  R<Numbers> bits_of(const ast::Expr& operand);
  Done bit_bound(std::uint32_t count, const ast::Loc& at);
  R<Val> set_element(Val value, const std::vector<ast::Expr>& indices, Val new_value, const Ty& declared,
                     std::string_view name, const ast::Loc& at);
  R<std::vector<Val>> shape(std::vector<Val> values, const Ty& element, const std::vector<std::size_t>& dims,
                            std::string_view name, const ast::Loc& at);

  // ---- Durations (elab_duration.cpp).
  bool mentions_stretch(const ast::Expr& e) const;
  // `left op right` when either is a duration: the first step of `binop`.
  R<Val> duration_op(std::string_view op, const Val& left, const Val& right, const ast::Loc& at);

  // ---- Measurement, reset and assignments (elab_measure.cpp, elab_assign.cpp).
  Done measure(const std::vector<std::uint32_t>& qubits, const std::vector<std::uint32_t>& bits, const ast::Loc& at);
  void set_bits(const std::vector<std::uint32_t>& bits, const Val& value);
  Done assign(const ast::S::Assign& s, const ast::Stmt& stmt);

  // ---- Conditions on measured bits and the step list (elab_cond.cpp).
  R<Ct> compare_bits(const std::vector<std::uint32_t>& bits, std::string_view op, i128 number, const ast::Loc& at);
  std::optional<std::string> bit_name(const ast::Expr& e) const;
  Done jump_true(const Ct& tree, std::vector<std::size_t>& pending);
  void jump(std::vector<std::size_t>& pending);

  // ---- Gate calls, gate bodies and gate application (elab_gates.cpp, ...).
  R<Flow> call(const ast::S::Call& c, const ast::Stmt& stmt);
  // Runs a top-level plain gate call as `exec` runs the statement it
  // stands for, when it can be run without its tree: a built-in gate the
  // program neither defines nor calls as a subroutine, given as many
  // parameters as it takes (none calling a subroutine) and as many distinct
  // qubits of registers. Nothing, and nothing changed, when it cannot: the
  // statement is then read as usual.
  std::optional<R<Flow>> exec_plain(const parser::PlainCall& c);
  R<std::vector<Prim>> applied(const std::vector<ast::ModifierKind>& modifiers, const ast::Name& name,
                               const std::vector<double>& params, const std::vector<std::uint32_t>& qubits,
                               const ast::Loc& at, std::uint32_t depth);
  // `arg_tangents`: the call's argument tangents, given when the gradient
  // mode is on.
  R<std::vector<Prim>> expand_defined(const GateDef& def, std::string_view name, const std::vector<double>& params,
                                      const std::vector<std::uint32_t>& qubits, const ast::Loc& at,
                                      std::uint32_t depth,
                                      const std::vector<std::vector<double>>* arg_tangents = nullptr);
  Done gate_stmt(const ast::Stmt& stmt, std::vector<Prim>& out, std::uint32_t depth);
  R<GateArgs> gate_args(const std::vector<ast::Expr>& args);
  R<double> real_of(const Val& value, bool remainder, const ast::Loc& at);
  // Checks a gate's body when it is defined: each operand one of its qubits
  // (not indexed) or a physical qubit, and only statements a body holds.
  Done check_gate_operands(const ast::Stmt& stmt, std::string_view gate, const std::vector<ast::Name>& qubits);

  // ---- Code checked where it stands rather than run (elab_check.cpp): a
  // subroutine's and a gate's body when defined, and what a condition known
  // on reading skips; names, kinds, arities, constants and placement.
  Done check_def(const ast::S::Def& d);
  Done check_gate_body(const ast::S::Gate& g);
  // `var`: a `for` loop's variable, bound as in the body.
  Done check_unrun(const ast::Body& body, const ast::Name* var = nullptr);
  Done check_unrun_condition(const ast::Expr& cond);
  // An expression the language takes only as a constant (a width, a size, a
  // `const`'s value): its names are constants, its calls built-in functions.
  Done check_constant(const ast::Expr& e, std::string_view what);
  // A new name that a gate, a subroutine, an `extern` or an `opaque` gate
  // of the program already takes (Q101). A standard gate's name stays free
  // for registers and variables: a call of it where one is in scope is
  // refused at the call instead.
  Done not_a_gate_name(const ast::Name& name, std::string_view what) const;
  // What the program already declared under a name that is called; nothing
  // for any other name. One name stands for one of them in a whole program.
  enum class Callable : std::uint8_t { Gate, Subroutine, Extern, Opaque };
  std::optional<Callable> callable_kind(std::string_view name) const;
  // An index into a physical qubit (`$0[0]`): one qubit, not a register
  // (Q110), located at the indexed operand.
  Diagnostic physical_indexed(const std::string& name, const ast::Loc& at) const;
  // The first operand of a gate call that names, at some position of the
  // broadcast, a qubit an earlier operand names there too (Q109, at that
  // operand); `operands` are the qubits of `written`, in order.
  Done distinct_operands(const std::vector<std::vector<std::uint32_t>>& operands, const std::vector<ast::Expr>& written,
                         std::size_t width) const;
  // The name of a gate call that names a register or a variable here (Q103).
  Diagnostic gate_call_name_fault(const ast::Name& name, bool is_value) const;
  // A `case` value written twice in one `switch` (Q101).
  Diagnostic twice_in_switch(i128 value, const ast::Loc& at) const;
  // The unrun code already checked: a body skipped on every pass of a loop
  // is checked once.
  std::set<const void*> unrun_checked;

  R<std::vector<Prim>> power(std::vector<Prim> prims, const ast::Loc& at, double k);
  // Turns one primitive step of a gate call into ops, native entries and
  // timing entries, located at the call.
  Done emit(Prim prim, const ast::Loc& at);
  R<Flow> barrier_stmt(const ast::S::Barrier& b, const ast::Stmt& stmt);
  R<Flow> delay_stmt(const ast::S::Delay& d, const ast::Stmt& stmt);

  // ---- The standard-gate library (elab_library.cpp).
  // A call of a built-in name: its gate, followed by the global phase that
  // the name carries when it is not 0. `param_count` is the number of
  // parameters the spelling takes; `tangents` are the call's argument
  // tangents when the gradient mode tracks them.
  R<std::vector<Prim>> expand_builtin(std::string_view name, Kind kind, std::size_t param_count,
                                      const std::vector<double>& params, const std::vector<std::uint32_t>& targets,
                                      const ast::Loc& at,
                                      std::optional<std::vector<std::vector<double>>> tangents = std::nullopt);
  // The steps of one of the further OpenQASM 2 library gates (`qelib1_gate`
  // knows it), its counts already checked.
  std::vector<Prim> library_gate(std::string_view name, const std::vector<std::uint32_t>& qubits) const;
  // The refusal of a name that is no gate, located at the name.
  Diagnostic unknown_gate(const ast::Name& name) const;

  // ---- Subroutines and externs (elab_call.cpp, elab_extern.cpp).
  R<CallResult> call_def(const CallRequest& request);
  // Runs `f` one nesting level deeper, refusing past kDepthLimit at `at`.
  template <class F>
  auto deeper(const ast::Loc& at, F&& f) -> decltype(f()) {
    if (depth >= kDepthLimit) return fail("Q006", at, nest_message());
    ++depth;
    auto out = f();
    --depth;
    return out;
  }
  bool calls_def(const ast::Expr& e) const;
  bool depends(const ast::Expr& e) const;
  Diagnostic runtime_value(std::string_view name, const ast::Loc& at) const;
  Done callout(std::string_view name, const std::vector<ast::Expr>& args, Numbers target, const ast::Loc& at);

  // ---- Gradient tangents (elab_tangent.cpp).
  // The tangent vector a name carries, or nothing (always nothing with the
  // gradient mode off).
  std::optional<std::vector<double>> name_tangent(std::string_view name) const;
  R<std::vector<double>> tangent(const ast::Expr& e);
  R<std::vector<double>> tangent_here(const ast::Expr& e);
  R<std::vector<double>> tangent_products(const ast::E::Chain& chain, const ast::Expr& e);
  R<double> real(const ast::Expr& e);

 private:
  R<Ev> charged(Ev result, const ast::Loc& at, bool shared);
  Done add_work(std::uint64_t n);
  Done while_bound(const ast::Stmt& stmt, std::optional<std::uint64_t>& bound);
};

// The length a gate call is broadcast over: the longest operand, 1 without
// operands; an operand of another length than 1 or that one refuses (Q108).
R<std::size_t> broadcast(const Elab& el, const std::vector<std::vector<std::uint32_t>>& operands,
                         const ast::Loc& at);
// The qubits of application i: each operand's qubit i, or its only qubit.
std::vector<std::uint32_t> at_position(const std::vector<std::vector<std::uint32_t>>& operands, std::size_t i);

// The inverse of a list of primitive steps, in reverse order.
std::vector<Prim> invert(std::vector<Prim> prims);

// The further OpenQASM 2 library gates that have no kind of their own
// (`u0`, `csx`, `c3x`, `c3sqrtx`, `c4x`, `rccx`, `rc3x`): their parameter and
// qubit counts.
std::optional<std::pair<std::size_t, std::size_t>> qelib1_gate(std::string_view name);

// The operator of a list of steps over the given qubits (the first the most
// significant), or nothing when a step touches another qubit.
std::optional<library::Local> local(const std::vector<Prim>& prims, const std::vector<std::uint32_t>& qubits);

// A controlled i·X, the first qubit controlling.
library::Local controlled_ix();

// The inverse of one gate of a kind with its parameters: the gates that undo
// it, in the order they act.
std::vector<std::pair<Kind, std::vector<double>>> inverse(Kind kind, const std::vector<double>& params);

// The exact n-th power (n >= 1) of one step, or nothing when no fixed rule
// gives it (the caller then repeats the step).
std::optional<std::vector<Prim>> int_power(const Prim& prim, std::int64_t n);

// The principal k-th power of one step written in standard gates, or
// nothing when no exact rule gives it.
std::optional<std::vector<Prim>> root(const Prim& prim, double k);

// The highest physical qubit `$n` a program names, and the first token that
// names it.
struct Physical {
  std::uint32_t highest = 0;
  ast::Loc at;
};
// Takes one more token of the program into `so_far`, in text order.
void note_physical(std::optional<Physical>& so_far, const lex::Token& token);

// The names that registers and gates take at the top level, known before
// the walk so that a variable cannot take a name declared further down.
using GlobalNames = std::map<std::string, std::string_view, std::less<>>;
// Takes one more top-level statement into `names`, in text order.
void note_global(GlobalNames& names, const ast::Stmt& statement);

// The three stages of `elaborate_full`, for a reader that parses and walks
// one top-level statement at a time: `begin` with what the whole text tells
// (its physical qubits and global names), `Elab::exec` for each top-level
// statement until a flow other than Normal, then `finish`, which hands over
// the reading and the tangent table and leaves the state spent.
Done begin(Elab& el, const std::optional<Physical>& physical, GlobalNames global_names);
R<std::pair<Reading, TangentTable>> finish(Elab& el, const Inputs& inputs);

// Elaborates a parsed program: the reading and the tangent table (empty
// without tangent seeds), or the one diagnostic that refused the program.
R<std::pair<Reading, TangentTable>> elaborate_full(std::string_view source, const std::vector<lex::Token>& tokens,
                                                   const std::vector<ast::Stmt>& statements, std::uint8_t version,
                                                   const Inputs& inputs, std::optional<Tan> tangents, bool whole);

}  // namespace kiv_zuverur::qasm::elab
