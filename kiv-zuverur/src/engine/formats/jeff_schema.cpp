/*
 * Turns the structs of a Cap'n Proto message into the plain types of the header. decode walks the
 * root's function list, function reads a body and its value types, and region and operation call
 * each other through control_of, so nested bodies are decoded depth first. Each step hands back a
 * Result, and KIV_TRY passes the first failure up unchanged, which ends the decoding with that one
 * message. Kinds that decide how data is laid out are checked here, while many instruction kinds
 * are copied without a check.
 */
#include "engine/formats/jeff_schema.hpp"

#include <bit>

#include "engine/formats/capnp.hpp"

namespace kiv_zuverur::engine::formats::jeff {

namespace {

// Builds the shared refusal text from a noun and the number found: "a type" with 6 gives "a type
// of kind 6, which the schema does not have". The tests compare the whole sentence, so a new
// wording has to be changed there too.
std::string beyond_schema(std::string_view what, std::uint64_t kind) {
  return std::string(what) + " of kind " + std::to_string(kind) + ", which the schema does not have";
}

std::string optional_text(const std::optional<std::uint32_t>& length) {
  return length ? "Some(" + std::to_string(*length) + ")" : std::string("None");
}

// A list of 32-bit value numbers; a null slot is empty.
Result<std::vector<std::uint32_t>> value_numbers(const capnp::Struct& from, std::uint16_t slot) {
  KIV_TRY(auto list, from.list_field(slot));
  if (!list) return std::vector<std::uint32_t>{};
  return list->u32s();
}

// A register's or array's length: its kind field at `kind_at` (0 or beyond
// the data: none; 1: fixed, read at `length_at`).
Result<std::optional<std::uint32_t>> ty_length(const capnp::Struct& type, std::size_t kind_at,
                                               std::size_t length_at) {
  const std::uint16_t kind = type.u16(kind_at);
  if (kind == 0) return std::optional<std::uint32_t>{};
  if (kind == 1) return std::optional<std::uint32_t>{type.u32(length_at)};
  return Error{beyond_schema("a length", kind)};
}

Result<Ty> value_type(const capnp::Struct& value) {
  KIV_TRY(auto type, value.struct_field(0));
  // A value struct without a pointer section and one whose type pointer is null get the same
  // message.
  if (value.pointers() == 0 || !type) return Error{"a value with no type"};
  const std::uint16_t kind = type->u16(0);
  switch (kind) {
    case 0: return Ty::qubit();
    case 1: {
      // A register has no width or precision, so its length kind sits at byte 2 and the length at
      // byte 4. The two array kinds use byte 2 for the element's size, which moves these fields to
      // bytes 4 and 8.
      KIV_TRY(auto length, ty_length(*type, 2, 4));
      return Ty{Ty::Kind::Qureg, 0, 0, length};
    }
    case 2: return Ty::int_of(type->u8(2));
    // With kind 3, a 1 in byte 2, length kind 1 at byte 4 and 5 at byte 8, the result prints as
    // IntArray(1, Some(5)). With length kind 0 it prints as IntArray(1, None), whatever byte 8
    // holds.
    case 3: {
      KIV_TRY(auto length, ty_length(*type, 4, 8));
      return Ty::int_array(type->u8(2), length);
    }
    case 4: return Ty::float_of(type->u16(2));
    case 5: {
      KIV_TRY(auto length, ty_length(*type, 4, 8));
      return Ty{Ty::Kind::FloatArray, 0, type->u16(2), length};
    }
    default: return Error{beyond_schema("a type", kind)};
  }
}

Result<Gate> gate_of(const capnp::Struct& instruction) {
  KIV_TRY(auto found, instruction.struct_field(0));
  if (!found) return Error{"a gate with no gate"};
  const capnp::Struct& g = *found;
  const std::uint16_t variant = g.u16(2);
  // Tested before the cast, so that Gate::Variant only ever receives one of its three named
  // values.
  if (variant > 2) return Error{beyond_schema("a gate", variant)};
  Gate gate;
  gate.variant = static_cast<Gate::Variant>(variant);
  if (gate.variant == Gate::Variant::Ppr) {
    // A rotation is described by its code list alone, so number, qubits and params keep their
    // zeros. A null list leaves paulis empty and is not an error.
    KIV_TRY(auto codes, g.list_field(0));
    if (codes) {
      KIV_TRY(gate.paulis, codes->u16s());
    }
  } else {
    gate.number = g.u16(0);
    if (gate.variant == Gate::Variant::Custom) {
      gate.qubits = g.u8(4);
      gate.params = g.u8(5);
    }
  }
  gate.controls = g.u8(6);
  // Bit 56 is the lowest bit of byte 7, right behind the controls count in byte 6. These last
  // three fields are read for all three variants.
  gate.adjoint = g.bit(56);
  gate.power = g.u8(8);
  return gate;
}

// The kind selects the element size the list must have, and a list of another size fails in the
// matching accessor. Kinds above 4 carry no constants, yet the list pointer is still read first,
// so a bad pointer is reported for them as well.
Result<ins::IntArray> int_array_of(const capnp::Struct& instruction) {
  ins::IntArray out;
  out.kind = instruction.u16(0);
  // Width stays unset only when the struct has no data words. With data present, a zero byte is
  // stored as width 0, which compares unequal to an unset width.
  if (instruction.data_words() > 0) out.width = instruction.u8(2);
  KIV_TRY(auto list, instruction.list_field(0));
  if (!list) return out;
  // Copies each element into 64 bits by value: the bits true, false, true become 1, 0, 1, and a
  // 16-bit 65535 stays 65535.
  const auto widen = [&out](const auto& values) { out.constants.assign(values.begin(), values.end()); };
  switch (out.kind) {
    case 0: {
      KIV_TRY(auto bits, list->bits());
      widen(bits);
      break;
    }
    case 1: {
      KIV_TRY(auto values, list->u8s());
      widen(values);
      break;
    }
    case 2: {
      KIV_TRY(auto values, list->u16s());
      widen(values);
      break;
    }
    case 3: {
      KIV_TRY(auto values, list->u32s());
      widen(values);
      break;
    }
    case 4: {
      KIV_TRY(out.constants, list->u64s());
      break;
    }
    default: break;
  }
  return out;
}

Result<ins::FloatArray> float_array_of(const capnp::Struct& instruction) {
  ins::FloatArray out;
  out.kind = instruction.u16(0);
  // Returns before the list is read, so for these kinds nothing in slot 0 can cause a failure,
  // unlike in int_array_of.
  if (out.kind > 1) return out;
  KIV_TRY(auto list, instruction.list_field(0));
  if (!list) return out;
  if (out.kind == 1) {
    // The words are bit patterns of floating-point numbers and must be reinterpreted, not
    // converted. The 32-bit ones are then widened to double, which loses nothing.
    KIV_TRY(auto words, list->u64s());
    for (std::uint64_t w : words) out.constants.push_back(std::bit_cast<double>(w));
  } else {
    KIV_TRY(auto words, list->u32s());
    for (std::uint32_t w : words) out.constants.push_back(static_cast<double>(std::bit_cast<float>(w)));
  }
  return out;
}

Result<Box<Region>> region_in(const capnp::Struct& from, std::uint16_t slot, std::string_view missing) {
  KIV_TRY(auto found, from.struct_field(slot));
  if (!found) return Error{std::string(missing)};
  KIV_TRY(auto decoded, region(*found));
  return Box<Region>(std::move(decoded));
}

Result<Ins> control_of(const capnp::Struct& instruction) {
  const std::uint16_t kind = instruction.u16(0);
  switch (kind) {
    case 0: {
      ins::Switch out;
      KIV_TRY(auto branches, structs(instruction, 0));
      for (const capnp::Struct& branch : branches) {
        KIV_TRY(auto decoded, region(branch));
        out.branches.push_back(std::move(decoded));
      }
      // A switch without a default is valid: a null slot 1 leaves fallback unset, which differs
      // from a default region that is present but empty.
      KIV_TRY(auto fallback, instruction.struct_field(1));
      if (fallback) {
        KIV_TRY(auto decoded, region(*fallback));
        out.fallback = Box<Region>(std::move(decoded));
      }
      return Ins{std::move(out)};
    }
    case 1: {
      KIV_TRY(auto body, region_in(instruction, 0, "a `for` with no body"));
      return Ins{ins::For{std::move(body)}};
    }
    case 2: {
      KIV_TRY(auto before, region_in(instruction, 0, "a `while` with no `before` region"));
      KIV_TRY(auto after, region_in(instruction, 1, "a `while` with no `after` region"));
      return Ins{ins::While{std::move(before), std::move(after)}};
    }
    default: return Error{beyond_schema("a control-flow operation", kind)};
  }
}

Result<Op> operation(const capnp::Struct& from) {
  Op op;
  KIV_TRY(op.inputs, value_numbers(from, 0));
  KIV_TRY(op.outputs, value_numbers(from, 1));
  KIV_TRY(auto instruction, from.struct_field(3));
  const std::uint16_t family = from.u16(0);
  // Comes before the cast and before the null test below, so an unknown family is named even when
  // the instruction is missing too.
  if (family > static_cast<std::uint16_t>(Family::Call)) return Error{beyond_schema("an instruction", family)};
  if (!instruction) return Error{"an operation with no instruction"};
  const capnp::Struct& in = *instruction;
  switch (static_cast<Family>(family)) {
    case Family::Qubit: {
      ins::Qubit q{in.u16(0), std::nullopt};
      // Only the gate kind has a gate struct to follow. Other kind numbers, known or not, are
      // stored as they are with gate unset.
      if (q.kind == static_cast<std::uint16_t>(QubitKind::Gate)) {
        KIV_TRY(q.gate, gate_of(in));
      }
      op.ins = std::move(q);
      break;
    }
    case Family::Qureg: op.ins = ins::Qureg{in.u16(0)}; break;
    case Family::Int: {
      // The kind is at byte 2 because the constants of up to 16 bits occupy bytes 0 and 1. The
      // 32-bit constant is at byte 4 and the 64-bit one at byte 8. Any other kind keeps constant
      // at 0.
      const std::uint16_t kind = in.u16(2);
      std::uint64_t constant = 0;
      switch (kind) {
        case 0: constant = in.bit(0) ? 1 : 0; break;
        case 1: constant = in.u8(0); break;
        case 2: constant = in.u16(0); break;
        case 3: constant = in.u32(4); break;
        case 4: constant = in.u64(8); break;
        default: break;
      }
      op.ins = ins::Int{kind, constant};
      break;
    }
    case Family::IntArray: {
      KIV_TRY(op.ins, int_array_of(in));
      break;
    }
    case Family::Float: {
      // Here the kind is at byte 4, since a 32-bit constant fills bytes 0 to 3; the 64-bit one has
      // the second word to itself.
      const std::uint16_t kind = in.u16(4);
      double constant = 0;
      if (kind == 0) constant = static_cast<double>(in.f32(0));
      if (kind == 1) constant = in.f64(8);
      op.ins = ins::Float{kind, constant};
      break;
    }
    case Family::FloatArray: {
      KIV_TRY(op.ins, float_array_of(in));
      break;
    }
    case Family::Control: {
      KIV_TRY(op.ins, control_of(in));
      break;
    }
    case Family::Call: op.ins = ins::Call{in.u16(0)}; break;
  }
  return op;
}

Result<Func> function(const capnp::Struct& from) {
  // A struct with no data words counts as defined, the same as kind 0. A declared function returns
  // before its pointers are looked at.
  if (from.data_words() > 0) {
    const std::uint16_t kind = from.u16(2);
    if (kind == 1) return Func{Func::Declared{}};
    if (kind != 0) return Error{beyond_schema("a function", kind)};
  }
  Func::Defined defined;
  KIV_TRY(auto body, from.struct_field(0));
  if (body) {
    KIV_TRY(defined.body, region(*body));
  }
  // The count is refused before a single value is looked at.
  KIV_TRY(auto values, from.list_field(1));
  const std::uint32_t count = values ? values->size() : 0;
  // Relies on element(0) failing for a list that holds no structs, and hands on that error. The
  // count test guards the call, because an empty list has no element 0.
  if (count > 0 && values->element_size() != capnp::ElementSize::Composite) return values->element(0).error();
  // Must stay ahead of reserve: structs of size zero take no words in a message, so a few bytes
  // can state a huge count. Exactly 1048576 values still pass.
  if (count > kMostValues) {
    return Error{"a function of " + std::to_string(count) + " values, more than the reader takes (" +
                 std::to_string(kMostValues) + ")"};
  }
  defined.values.reserve(count);
  for (std::uint32_t i = 0; i < count; ++i) {
    KIV_TRY(auto value, values->element(i));
    KIV_TRY(auto ty, value_type(value));
    defined.values.push_back(ty);
  }
  return Func{std::move(defined)};
}

}  // namespace

std::string Ty::debug() const {
  switch (kind) {
    case Kind::Qubit: return "Qubit";
    case Kind::Qureg: return "Qureg(" + optional_text(length) + ")";
    case Kind::Int: return "Int(" + std::to_string(width) + ")";
    case Kind::IntArray: return "IntArray(" + std::to_string(width) + ", " + optional_text(length) + ")";
    case Kind::Float: return "Float(" + std::to_string(precision) + ")";
    case Kind::FloatArray: return "FloatArray(" + std::to_string(precision) + ", " + optional_text(length) + ")";
  }
  return "Qubit";
}

// Defined outside the class because Region is only declared at that point in the header, and
// comparing branches needs the full type.
bool ins::Switch::operator==(const Switch& other) const {
  return branches == other.branches && fallback == other.fallback;
}

Result<std::vector<capnp::Struct>> structs(const capnp::Struct& from, std::uint16_t slot) {
  KIV_TRY(auto list, from.list_field(slot));
  std::vector<capnp::Struct> out;
  if (!list) return out;
  out.reserve(list->size());
  for (std::uint32_t i = 0; i < list->size(); ++i) {
    KIV_TRY(auto element, list->element(i));
    out.push_back(element);
  }
  return out;
}

Result<Region> region(const capnp::Struct& from) {
  Region out;
  KIV_TRY(out.sources, value_numbers(from, 0));
  KIV_TRY(out.targets, value_numbers(from, 1));
  KIV_TRY(auto ops, structs(from, 2));
  out.ops.reserve(ops.size());
  for (const capnp::Struct& op : ops) {
    KIV_TRY(auto decoded, operation(op));
    out.ops.push_back(std::move(decoded));
  }
  return out;
}

Result<Module> decode(const capnp::Struct& root) {
  Module module;
  KIV_TRY(auto functions, structs(root, 0));
  for (const capnp::Struct& f : functions) {
    KIV_TRY(auto decoded, function(f));
    // The name's string index is in bytes 0 and 1 of the same data word that holds the function
    // kind in bytes 2 and 3.
    module.functions.emplace_back(f.u16(0), std::move(decoded));
  }
  KIV_TRY(auto strings, root.list_field(1));
  if (strings) {
    KIV_TRY(module.strings, strings->texts());
  }
  // The entry index lies between the version numbers: major fills bytes 0 to 3, entry bytes 4 and
  // 5, and minor and patch start at 8 and 12. A root without data gives zeros for all four.
  module.version = {root.u32(0), root.u32(8), root.u32(12)};
  KIV_TRY(module.tool, root.get_text(3));
  KIV_TRY(module.tool_version, root.get_text(4));
  module.entry = root.u16(4);
  return module;
}

}  // namespace kiv_zuverur::engine::formats::jeff
