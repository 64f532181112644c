// The jeff runner: a decoded jeff module is not translated, it is run once
// while it is read. Loops are unrolled, a `switch` on a value known on
// reading runs one branch, calls run in place, and what the run does to its
// qubits is written down as OpenQASM statements. A value that depends on a
// measurement is carried only as a one-bit condition on measured bits; a
// `switch` on such a bit runs both sides and is written as `if … else`.
// Every budget is checked before the work it guards, and the first refusal
// ends the read.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "engine/formats/emit.hpp"
#include "engine/formats/jeff_schema.hpp"
#include "qasm/diag.hpp"

namespace kiv_zuverur::engine::formats::jeff {

template <class T>
using R = qasm::diag::Result<T>;
using Done = qasm::diag::Result<Unit>;

// The limits of one read.
inline constexpr unsigned kMostNesting = 32;
inline constexpr std::uint64_t kMostSteps = 4194304;
inline constexpr std::uint64_t kMostWork = 4194304;
inline constexpr std::uint64_t kMostGates = 1048576;
inline constexpr std::uint32_t kMostQubits = 65536;
inline constexpr std::uint64_t kMostArray = 65536;

using CondRef = std::shared_ptr<const emit::Cond>;

// The low `width` bits (all 64 from 64 on).
inline std::uint64_t masked(std::uint64_t bits, unsigned width) {
  return width >= 64 ? bits : bits & ((std::uint64_t{1} << width) - 1);
}

// The low `width` bits read as a signed number, for widths 1 to 63; other
// widths read the whole pattern.
inline std::int64_t sign_extended(std::uint64_t bits, unsigned width) {
  if (width < 1 || width > 63) return static_cast<std::int64_t>(bits);
  const std::uint64_t sign = std::uint64_t{1} << (width - 1);
  return static_cast<std::int64_t>((masked(bits, width) ^ sign) - sign);
}

// An integer: its two's complement bits (reduced to its width where the
// runner makes it), or a shared condition on measured bits that is 1 when it
// holds.
class IntV {
 public:
  static IntV known(std::uint64_t bits) { return IntV(bits); }
  static IntV measured(CondRef cond) { return IntV(std::move(cond)); }

  bool is_known() const { return std::holds_alternative<std::uint64_t>(value_); }
  std::uint64_t bits() const { return std::get<std::uint64_t>(value_); }
  const emit::Cond& cond() const { return *std::get<CondRef>(value_); }
  const CondRef& cond_ref() const { return std::get<CondRef>(value_); }
  // A known value as the constant condition of its lowest bit.
  emit::Cond as_cond() const;

  bool operator==(const IntV& other) const;

 private:
  explicit IntV(std::uint64_t bits) : value_(bits) {}
  explicit IntV(CondRef cond) : value_(std::move(cond)) {}
  std::variant<std::uint64_t, CondRef> value_;
};

// A value of the run. Qubits and registers are linear: taking one out of its
// slot leaves `Used` behind. `Opaque` holds why a value cannot be known on
// reading; only taking it refuses the read.
struct V {
  struct Qubit {
    std::uint32_t qubit = 0;
  };
  struct Qureg {
    std::vector<std::optional<std::uint32_t>> slots;
  };
  struct Int {
    IntV value;
    std::uint8_t width = 0;
  };
  struct IntArray {
    std::vector<IntV> items;
    std::uint8_t width = 0;
  };
  struct Float {
    double value = 0;
  };
  struct FloatArray {
    std::vector<double> items;
  };
  struct Used {};
  struct Opaque {
    std::string reason;
  };
  using Node = std::variant<Qubit, Qureg, Int, IntArray, Float, FloatArray, Used, Opaque>;
  Node node;

  template <class T>
    requires std::is_constructible_v<Node, T&&>
  V(T&& content) : node(std::forward<T>(content)) {}

  template <class T>
  const T* as() const {
    return std::get_if<T>(&node);
  }
  template <class T>
  T* as() {
    return std::get_if<T>(&node);
  }
};

// A copy weighs 1, a register or array its length plus 1.
std::uint64_t weight(const V& value);
std::uint64_t weight(std::span<const V> values);

// The values of one function call: a slot per declared value.
struct Frame {
  std::vector<std::optional<V>> values;
  std::vector<Ty> types;
  std::uint16_t func = 0;

  // Every slot empty.
  Frame(std::vector<Ty> types, std::uint16_t func);
};

using Stmts = std::vector<emit::Stmt>;
using Values = std::vector<V>;

class Runner {
 public:
  explicit Runner(const Module& module) : module(module) {}

  const Module& module;
  std::uint64_t steps = 0;
  std::uint64_t work = 0;
  std::uint64_t gates = 0;
  std::uint32_t qubits = 0;
  std::uint32_t bits = 0;
  std::map<std::string, std::pair<std::uint64_t, std::string>> notes;  // code -> (count, first message)
  std::map<std::string, std::uint64_t> gate_names;                     // custom name as written -> uses
  std::uint64_t rotations = 0;
  std::uint64_t odd_angles = 0;
  // A measured bit stored in an array's slot that a store then filled with
  // another measured bit: that other bit, or kOverwrittenTwice when copies
  // of the array overwrote it with different bits. A program that writes
  // one classical bit twice leaves its first measurement here.
  static constexpr std::uint32_t kOverwrittenTwice = 0xFFFFFFFF;
  std::map<std::uint32_t, std::uint32_t> overwritten;

  // ---- values and budgets ----
  R<V> take(Frame& frame, std::uint32_t index, std::string_view what) const;
  Done put(Frame& frame, std::uint32_t index, V value, std::string_view what) const;
  R<std::uint64_t> known_int(const V& value, std::string_view what, std::string_view which) const;
  Done charge(std::uint64_t n, std::string_view what);
  Done step(std::string_view what);
  Done wrote(std::string_view what);
  R<IntV> cond(emit::Cond condition, std::string_view what);
  R<V::Qureg> fresh_register(std::uint64_t count, std::string_view what);
  R<std::uint32_t> fresh_qubit(std::string_view what);
  void note(std::string_view code, std::string message);
  std::string name(std::uint16_t func) const;

  // ---- regions and control flow ----
  R<Values> region(Frame& frame, const Region& region, Values arguments, Stmts& out, unsigned depth);
  R<Values> call(std::uint16_t func, Values arguments, Stmts& out, unsigned depth, std::string_view what);
  R<V> join(const CondRef& condition, V one, V zero, std::string_view what);

  // ---- qubits and registers ----
  R<Values> qubit_op(std::uint16_t kind, const Gate* gate, Values inputs, Stmts& out, std::string_view what);
  R<Values> qureg_op(std::uint16_t kind, Values inputs, std::string_view what);
  R<std::uint32_t> qubit(const V& value, std::string_view what) const;

  // ---- integers and floats ----
  R<V> int_op(std::uint16_t kind, std::uint64_t constant, const Values& inputs, const Ty* output,
              std::string_view what);
  R<V> int_array_op(std::uint16_t kind, const std::vector<std::uint64_t>& constants,
                    std::optional<std::uint8_t> width, const Values& inputs, const Ty* output, std::string_view what);
  R<V> float_op(std::uint16_t kind, double constant, const Values& inputs, std::optional<std::uint8_t> int_output,
                std::string_view what);
  R<V> float_array_op(std::uint16_t kind, const std::vector<double>& constants, const Values& inputs,
                      std::string_view what);
  R<std::uint64_t> array_len(std::uint64_t length, std::string_view what);

 private:
  R<Values> run_op(Frame& frame, const Op& op, Stmts& out, unsigned depth, std::string_view what);
  // The values of the slots, taken in order.
  R<Values> take_all(Frame& frame, std::span<const std::uint32_t> indices, std::string_view what) const;
  R<Values> switch_op(Frame& frame, const Op& op, const ins::Switch& ins, Stmts& out, unsigned depth,
                      std::string_view what);
  R<Values> for_op(Frame& frame, const Op& op, const ins::For& ins, Stmts& out, unsigned depth,
                   std::string_view what);
  R<Values> while_op(Frame& frame, const Op& op, const ins::While& ins, Stmts& out, unsigned depth,
                     std::string_view what);
  R<Values> gate(const Gate& gate, Values inputs, Stmts& out, std::string_view what);
};

// Renumbers measured bits in place: bit b becomes order[b], in measurements
// and in the conditions of `if` statements at any depth.
void renumber(Stmts& stmts, std::span<const std::uint32_t> order);

// The runner's notes, one per code in increasing order, each with the first
// message noted under it.
std::vector<qasm::diag::Diagnostic> note_list(const Runner& runner);

// The closing notes: custom gates read by their names (Q711), Pauli-product
// rotations lowered (Q712) and angles off the dyadic grid (Q709).
std::vector<qasm::diag::Diagnostic> collect_notes(const Runner& runner);

}  // namespace kiv_zuverur::engine::formats::jeff
