// The QIR reader's state and its reading of one instruction line: operands
// (qubit and result addresses, constants, value names, booleans standing for
// conditions on measured bits), quantum intrinsics, measurements, resets,
// runtime functions, and classical instructions evaluated on reading or kept
// as conditions. Nothing here runs a program; whatever cannot be known on
// reading or kept as a condition is refused with a located diagnostic.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "engine/formats/emit.hpp"
#include "engine/formats/qir.hpp"
#include "engine/formats/qir_module.hpp"
#include "qasm/diag.hpp"
#include "result.hpp"

namespace kiv_zuverur::engine::formats::qir {

// The most qubits and results the reader takes: indices up to 65535.
inline constexpr std::uint64_t kMostIndex = 65535;

// What the module's profile and flags allow.
struct Allowed {
  std::vector<std::string> int_computations;
  std::vector<std::string> float_computations;
  std::int64_t backwards_branching = 0;
  Profile profile = Profile::Base;
  bool ir_functions = false;
  bool multiple_target_branching = false;
  bool multiple_return_points = false;
  bool dynamic_qubit_management = false;
  bool dynamic_result_management = false;
  bool arrays = false;
};

// A value known on reading.
namespace val {
struct Int {
  __int128 value = 0;
  bool operator==(const Int&) const = default;
};
struct Float {
  double value = 0;
  bool operator==(const Float&) const = default;
};
// The constant result one.
struct One {
  bool operator==(const One&) const = default;
};
// A condition on measured bits and the measurements it reads, each as
// (result, how many measurements into it came before the read).
struct Bool {
  emit::Cond cond = emit::Cond::constant(false);
  std::vector<std::pair<std::uint32_t, std::uint32_t>> reads;
  bool operator==(const Bool&) const = default;
};
}  // namespace val
using Val = std::variant<val::Int, val::Float, val::One, val::Bool>;

// What one path through the branches knows; each side of a branch works on
// its own copy.
struct Path {
  std::vector<std::uint32_t> generations;  // per result: measurements into it so far
  std::vector<std::uint8_t> measured_flags;  // per qubit: measured since its last reset
  std::vector<std::uint8_t> touched_flags;   // per qubit: a gate has acted on it
  std::map<std::string, Val, std::less<>> vals;  // "%5" → its value

  void grow(std::size_t n);
  std::uint32_t& generation(std::uint32_t result);
  std::uint8_t& measured(std::uint32_t qubit);
  std::uint8_t& touched(std::uint32_t qubit);
};

// Success, or the refusal that ends the read.
using Done = Result<Unit, qasm::diag::Diagnostic>;

// Where the two sides of a branch meet: generations that differ move past
// both, flags set on either side stay set, and only the values both sides
// hold alike are kept.
Path merge(Path a, Path b);

// A diagnostic with a fixed message and code at a source line (none at 0).
qasm::diag::Diagnostic err(std::string_view code, std::uint32_t line, std::string text);

// Arguments cut at the commas outside brackets and quotes, each trimmed; an
// empty last piece does not count.
std::vector<std::string_view> split_top(std::string_view text);
// The value of an argument: past its type and attributes ("align 8" too).
std::string_view arg_value(std::string_view text);
// "null" is 0, "inttoptr (i64 N to ptr)" is N; anything else none.
std::optional<std::uint64_t> pointer_index(std::string_view text);

// Whether θ is a whole multiple of 2π / 2^k for some k up to 32, within
// 1e-14 of a turn at each scale.
bool dyadic_turn(double theta);

// The state of reading one module.
class Reader {
 public:
  Reader(const Module& module, const Func& entry, Allowed allowed);

  Allowed allowed;
  std::vector<qasm::diag::Diagnostic> notes;  // Q721, in the order made
  std::vector<std::uint32_t> recorded;        // results recorded as output, in order
  const Module* module;
  const Func* entry;
  std::map<std::string, std::size_t, std::less<>> labels;  // block label → index in the entry function
  std::uint64_t arbitrary_angles = 0;  // gate angles that are no dyadic multiple of 2π
  std::uint64_t statements = 0;
  std::uint64_t blocks_visited = 0;
  std::uint64_t instructions_walked = 0;
  std::uint64_t state_copied = 0;
  std::optional<std::uint32_t> required_qubits;
  std::optional<std::uint32_t> required_results;
  std::uint32_t qubits_used = 0;  // the highest qubit read so far, plus one
  std::uint32_t results_used = 0;

  Result<Val, qasm::diag::Diagnostic> value(std::string_view text, const Path& path, std::uint32_t line) const;
  Result<std::uint32_t, qasm::diag::Diagnostic> qubit(std::string_view text, std::uint32_t line);
  Result<std::uint32_t, qasm::diag::Diagnostic> result(std::string_view text, std::uint32_t line);
  // "the {base|adaptive} profile forbids {what}" [Q704].
  qasm::diag::Diagnostic forbidden(std::uint32_t line, std::string_view what) const;
  // "{what}: the module may use it, and this reader does not take it" [Q705].
  static qasm::diag::Diagnostic not_taken(std::uint32_t line, std::string_view what);

  // Reads one instruction line on `path`, appending what it makes to `body`.
  Done instruction(const Line& line, Path& path, std::vector<emit::Stmt>& body);
  Done read_result(std::span<const std::string_view> args, const std::optional<std::string>& destination,
                     std::uint32_t line, Path& path);

 private:
  Done quantum(std::string_view callee, std::string_view rest, std::span<const std::string_view> args,
                 const std::optional<std::string>& destination, std::uint32_t line, Path& path,
                 std::vector<emit::Stmt>& body);
  Done runtime(std::string_view callee, std::string_view name, std::span<const std::string_view> args,
                 const std::optional<std::string>& destination, std::uint32_t line, Path& path);
  Done plain(std::string_view text, std::uint32_t line, Path& path);
  Done condition(std::string_view opcode, std::string_view predicate, std::string_view after_opcode,
                   std::span<const std::string_view> operands, const std::string& destination, std::uint32_t line,
                   Path& path) const;
  Done compute(std::string_view opcode, std::string_view predicate, std::string_view type,
                 std::string_view operand_text, const std::string& destination, std::uint32_t line, Path& path) const;
  Result<std::uint32_t, qasm::diag::Diagnostic> index_operand(std::string_view text, std::uint32_t line, bool qubit);
};

}  // namespace kiv_zuverur::engine::formats::qir
