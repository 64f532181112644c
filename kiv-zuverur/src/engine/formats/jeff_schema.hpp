// The part of the jeff program schema this system reads and writes, as plain
// types, and the decoder that turns a Cap'n Proto message into them. The
// decoder checks what the schema allows (kinds, list shapes, the values a
// function may hold); what the instructions mean is the runner's business.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "result.hpp"

namespace kiv_zuverur::engine::formats::capnp {
class Struct;
}

namespace kiv_zuverur::engine::formats::jeff {

// The most values one function may declare.
inline constexpr std::size_t kMostValues = 1048576;

// Instruction families, by the number the schema gives them.
enum class Family : std::uint16_t { Qubit = 0, Qureg = 1, Int = 2, IntArray = 3, Float = 4, FloatArray = 5,
                                    Control = 6, Call = 7 };

// The schema's well-known gates, each named after the OpenQASM gate it is.
enum class WellKnown : std::uint16_t { X = 0, Y = 1, Z = 2, S = 3, T = 4, P = 5, Rx = 6, Ry = 7, Rz = 8, H = 9,
                                       U = 10, Swap = 11, Id = 12, Gphase = 13 };

// Qubit instruction kinds.
enum class QubitKind : std::uint16_t { Alloc = 0, Free = 1, FreeZero = 2, Measure = 3, MeasureKeep = 4, Reset = 5,
                                       Gate = 6 };

// A value's type. `width` belongs to Int and IntArray, `precision` to Float
// and FloatArray (1 is 64-bit), `length` to the register and array kinds.
struct Ty {
  enum class Kind : std::uint8_t { Qubit, Qureg, Int, IntArray, Float, FloatArray };
  Kind kind = Kind::Qubit;
  std::uint8_t width = 0;
  std::uint16_t precision = 0;
  std::optional<std::uint32_t> length;

  static Ty qubit() { return {}; }
  static Ty int_of(std::uint8_t width) { return {Kind::Int, width, 0, std::nullopt}; }
  static Ty int_array(std::uint8_t width, std::optional<std::uint32_t> length) {
    return {Kind::IntArray, width, 0, length};
  }
  static Ty float_of(std::uint16_t precision) { return {Kind::Float, 0, precision, std::nullopt}; }

  // The form messages print: Qubit, Int(32), Qureg(Some(4)), IntArray(1, None).
  std::string debug() const;
  bool operator==(const Ty&) const = default;
};

// An owned value kept behind a pointer, so that regions can nest; copies
// copy the value.
template <class T>
class Box {
 public:
  Box(T value) : value_(std::make_unique<T>(std::move(value))) {}
  Box(const Box& other) : value_(std::make_unique<T>(*other.value_)) {}
  Box(Box&&) noexcept = default;
  Box& operator=(const Box& other) {
    value_ = std::make_unique<T>(*other.value_);
    return *this;
  }
  Box& operator=(Box&&) noexcept = default;
  const T& operator*() const { return *value_; }
  const T* operator->() const { return value_.get(); }
  bool operator==(const Box& other) const { return *value_ == *other.value_; }

 private:
  std::unique_ptr<T> value_;
};

// The gate of a qubit instruction of kind 6.
struct Gate {
  enum class Variant : std::uint8_t { WellKnown = 0, Custom = 1, Ppr = 2 };
  Variant variant = Variant::WellKnown;
  std::uint16_t number = 0;  // the well-known gate, or a custom gate's name (a string index)
  std::uint8_t qubits = 0;   // a custom gate's counts
  std::uint8_t params = 0;
  std::vector<std::uint16_t> paulis;  // a Pauli-product rotation's codes: 0 I, 1 X, 2 Y, 3 Z
  std::uint8_t controls = 0;
  bool adjoint = false;
  std::uint8_t power = 0;
  bool operator==(const Gate&) const = default;
};

struct Region;

// One instruction, by family; kinds are the schema's numbers within the
// family, passed through unread.
namespace ins {
struct Qubit {
  std::uint16_t kind = 0;
  std::optional<Gate> gate;  // kind 6 only
  bool operator==(const Qubit&) const = default;
};
struct Qureg {
  std::uint16_t kind = 0;
  bool operator==(const Qureg&) const = default;
};
struct Int {
  std::uint16_t kind = 0;
  std::uint64_t constant = 0;  // kinds 0 to 4, zero-extended
  bool operator==(const Int&) const = default;
};
struct IntArray {
  std::uint16_t kind = 0;
  std::vector<std::uint64_t> constants;  // kinds 0 to 4
  std::optional<std::uint8_t> width;     // when the instruction has data
  bool operator==(const IntArray&) const = default;
};
struct Float {
  std::uint16_t kind = 0;
  double constant = 0;
  bool operator==(const Float&) const = default;
};
struct FloatArray {
  std::uint16_t kind = 0;
  std::vector<double> constants;
  bool operator==(const FloatArray&) const = default;
};
struct Switch {
  std::vector<Region> branches;
  std::optional<Box<Region>> fallback;  // the default branch
  bool operator==(const Switch&) const;
};
struct For {
  Box<Region> body;
  bool operator==(const For&) const = default;
};
struct While {
  Box<Region> before;
  Box<Region> after;
  bool operator==(const While&) const = default;
};
struct Call {
  std::uint16_t function = 0;
  bool operator==(const Call&) const = default;
};
}  // namespace ins

using Ins = std::variant<ins::Qubit, ins::Qureg, ins::Int, ins::IntArray, ins::Float, ins::FloatArray, ins::Switch,
                         ins::For, ins::While, ins::Call>;

struct Op {
  std::vector<std::uint32_t> inputs;
  std::vector<std::uint32_t> outputs;
  Ins ins;
  bool operator==(const Op&) const = default;
};

struct Region {
  std::vector<std::uint32_t> sources;
  std::vector<std::uint32_t> targets;
  std::vector<Op> ops;
  bool operator==(const Region&) const = default;
};

struct Func {
  struct Defined {
    Region body;
    std::vector<Ty> values;  // one per value number
    bool operator==(const Defined&) const = default;
  };
  struct Declared {
    bool operator==(const Declared&) const = default;
  };
  std::variant<Defined, Declared> form;
  bool operator==(const Func&) const = default;
};

struct Module {
  std::vector<std::pair<std::uint16_t, Func>> functions;  // (name as a string index, function)
  std::vector<std::string> strings;
  std::uint16_t entry = 0;
  std::array<std::uint32_t, 3> version{};  // major, minor, patch
  std::string tool;
  std::string tool_version;
};

// The elements of the list of structs in a slot; none for a null slot.
Result<std::vector<capnp::Struct>> structs(const capnp::Struct& from, std::uint16_t slot);

// A region struct and everything nested in it.
Result<Region> region(const capnp::Struct& from);

// The whole module from its root struct; the first failure is its message.
Result<Module> decode(const capnp::Struct& root);

}  // namespace kiv_zuverur::engine::formats::jeff
