/*
 * Tests the decoder from bytes to plain types, building messages with the Cap'n Proto writer and,
 * in one case, word by word. Small helpers nest an instruction in an operation, a region, a
 * function and a root, using the same slots and byte offsets the decoder reads, so a layout change
 * has to be made on both sides. One test compares exact refusal messages, one the limit on values,
 * one the defaults of missing data, and the last decodes operations of all eight families in a
 * single module.
 */
#include "engine/formats/jeff_schema.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <functional>

#include "engine/formats/capnp.hpp"

namespace kiv_zuverur::engine::formats::jeff {
namespace {

using capnp::Out;
using capnp::Ptr;

// Decodes a message built here; the decoder's message on failure.
Result<Module> decode_bytes(const std::string& bytes) {
  // The byte vector and the message live until decode returns. Module is made of strings, numbers
  // and vectors of its own, so it can be used after both are gone.
  const std::vector<std::uint8_t> data(bytes.begin(), bytes.end());
  KIV_TRY(auto message, capnp::Message::open(data));
  KIV_TRY(auto root, message.root());
  return decode(root);
}

// Gives "decoded" on success, so a table row can expect success in the same column as the error
// messages.
std::string decode_error(const std::string& bytes) {
  auto decoded = decode_bytes(bytes);
  return decoded.ok() ? std::string("decoded") : decoded.error().message;
}

Out operation(std::uint16_t family, std::optional<Out> instruction, std::vector<std::uint32_t> inputs = {},
              std::vector<std::uint32_t> outputs = {}) {
  // One data word holds the family, and four pointer slots hold inputs, outputs, an unused slot
  // and the instruction. Without an instruction slot 3 stays null, which is what the "no
  // instruction" case needs.
  Out op(1, 4);
  op.set_u16(0, family);
  op.ptrs[0] = Ptr::U32s{std::move(inputs)};
  op.ptrs[1] = Ptr::U32s{std::move(outputs)};
  if (instruction) op.ptrs[3] = std::move(*instruction);
  return op;
}

Out region_of(std::vector<Out> ops) {
  Out region(0, 4);
  // The sizes 1 and 4 repeat those of the Out built by operation and have to change with it. The
  // same goes for the other Structs lists here and the elements they hold.
  region.ptrs[2] = Ptr::Structs{std::move(ops), 1, 4};
  return region;
}

Out value_of(Out type) {
  Out value(0, 2);
  value.ptrs[0] = std::move(type);
  return value;
}

// A module of one defined function holding these operations and values.
std::string module_bytes(std::vector<Out> ops, std::vector<Out> values = {}) {
  // The data word stays zero, which means name index 0 and kind 0, a defined function. Cases that
  // need another kind therefore build their own root.
  Out function(1, 3);
  function.ptrs[0] = region_of(std::move(ops));
  function.ptrs[1] = Ptr::Structs{std::move(values), 0, 2};
  std::vector<Out> functions;
  functions.push_back(std::move(function));
  Out root(2, 5);
  root.ptrs[0] = Ptr::Structs{std::move(functions), 1, 3};
  return capnp::message_bytes(root);
}

std::string one_op(Out op) {
  std::vector<Out> ops;
  ops.push_back(std::move(op));
  return module_bytes(std::move(ops));
}

std::string one_value(Out type) {
  std::vector<Out> values;
  values.push_back(value_of(std::move(type)));
  return module_bytes({}, std::move(values));
}

Out with_u16(std::uint16_t data_words, std::uint16_t pointers, std::size_t byte, std::uint16_t value) {
  Out out(data_words, pointers);
  out.set_u16(byte, value);
  return out;
}

const Region& body_of(const Module& module) {
  // Both at and std::get throw when there is no function or it is only declared, so a wrong module
  // fails the test instead of being misread. The reference points into the module, which has to
  // outlive it.
  return std::get<Func::Defined>(module.functions.at(0).second.form).body;
}

TEST(JeffSchema, RefusesWhatTheSchemaDoesNotHave) {
  struct Case {
    std::string name;
    std::function<std::string()> bytes;
    std::string message;
  };
  const auto while_of = [](bool after) {
    // Kind 2 of the control family. The `before` region is present in both forms, so the result
    // depends on `after` alone.
    Out w = with_u16(1, 2, 0, 2);
    w.ptrs[0] = region_of({});
    if (after) w.ptrs[1] = region_of({});
    return one_op(operation(6, std::move(w)));
  };
  const auto gate_op = [](std::optional<Out> gate) {
    // Kind 6 is the gate instruction. Given no gate, slot 0 stays null and the decoder finds
    // nothing to follow.
    Out q = with_u16(1, 1, 0, 6);
    if (gate) q.ptrs[0] = std::move(*gate);
    return one_op(operation(0, std::move(q)));
  };
  const std::vector<Case> cases = {
      {"family 8", [] { return one_op(operation(8, Out(1, 0))); },
       "an instruction of kind 8, which the schema does not have"},
      {"no instruction", [] { return one_op(operation(0, std::nullopt)); }, "an operation with no instruction"},
      {"while without after", [&] { return while_of(false); }, "a `while` with no `after` region"},
      {"while with both", [&] { return while_of(true); }, "decoded"},
      {"while without before", [] { return one_op(operation(6, with_u16(1, 2, 0, 2))); },
       "a `while` with no `before` region"},
      {"for without body", [] { return one_op(operation(6, with_u16(1, 1, 0, 1))); }, "a `for` with no body"},
      {"control flow kind 3", [] { return one_op(operation(6, with_u16(1, 2, 0, 3))); },
       "a control-flow operation of kind 3, which the schema does not have"},
      {"gate without gate", [&] { return gate_op(std::nullopt); }, "a gate with no gate"},
      {"gate variant 3", [&] { return gate_op(with_u16(2, 1, 2, 3)); },
       "a gate of kind 3, which the schema does not have"},
      {"bit array of 32-bit values",
       [] {
         // The data word is zero, so the array claims kind 0, a list of bits, while its list holds
         // 32-bit elements. Cap'n Proto numbers that element size 4, which is the 4 in the
         // message.
         Out a(1, 1);
         a.ptrs[0] = Ptr::U32s{{1}};
         return one_op(operation(3, std::move(a)));
       },
       "a list of element size 4 where a list of bits is expected"},
      {"value without type", [] { return module_bytes({}, [] {
         std::vector<Out> v;
         // Has room for the type pointer but leaves it null. value_of cannot build this, as it
         // always sets a type.
         v.emplace_back(0, 2);
         return v;
       }()); },
       "a value with no type"},
      {"type kind 6", [] { return one_value(with_u16(1, 0, 0, 6)); },
       "a type of kind 6, which the schema does not have"},
      {"length kind 2", [] {
         // Starts as an integer array type, kind 3, because that has a length to read; the next
         // line puts the unknown length kind 2 at byte 4.
         Out t = with_u16(2, 0, 0, 3);
         t.set_u16(4, 2);
         return one_value(std::move(t));
       },
       "a length of kind 2, which the schema does not have"},
      {"function kind 2",
       [] {
         std::vector<Out> functions;
         // The kind goes to byte 2, since bytes 0 and 1 hold the name index.
         functions.push_back(with_u16(1, 3, 2, 2));
         Out root(2, 5);
         root.ptrs[0] = Ptr::Structs{std::move(functions), 1, 3};
         return capnp::message_bytes(root);
       },
       "a function of kind 2, which the schema does not have"},
      {"strings as bytes",
       [] {
         Out root(2, 5);
         // Text is stored as a list of bytes, element size 2, but the string list must hold
         // pointers to texts.
         root.ptrs[1] = Ptr::Text{"main"};
         return capnp::message_bytes(root);
       },
       "a list of element size 2 where a list of pointers is expected"},
  };
  for (const Case& c : cases) EXPECT_EQ(decode_error(c.bytes()), c.message) << c.name;
}

TEST(JeffSchema, RefusesMoreValuesThanItTakes) {
  // root → one function (0 data, 2 pointers) → a list of 1048577 empty
  // value structs, written by hand: the list costs no words but its count.
  const auto words = std::vector<std::uint64_t>{
      capnp::struct_pointer(0, 0, 1),
      capnp::list_pointer(0, capnp::ElementSize::Composite, 2),
      capnp::struct_pointer(1, 0, 2),  // the tag: one element
      0,
      capnp::list_pointer(0, capnp::ElementSize::Composite, 0),
      capnp::struct_pointer(1048577, 0, 0),
  };
  // The header for a single segment: four bytes for the number of segments less one, here 0, and
  // four for the segment's length in words. The length is 6, so setting its lowest byte is enough.
  std::string bytes(8, '\0');
  bytes[4] = static_cast<char>(words.size());
  for (std::uint64_t w : words) {
    // Cap'n Proto words are little-endian, so the lowest byte goes out first on any host.
    for (int i = 0; i < 8; ++i) bytes.push_back(static_cast<char>(w >> (8 * i)));
  }
  // The listed values have no type pointer, so reading even one would give "a value with no type".
  // Getting the count message instead shows that the limit is applied first.
  EXPECT_EQ(decode_error(bytes), "a function of 1048577 values, more than the reader takes (1048576)");
}

TEST(JeffSchema, BareStructsReadAsTheirDefaults) {
  // A root without data, a function without data and a null body.
  std::vector<Out> functions;
  functions.emplace_back(0, 3);
  // With two pointer slots, the tool texts in slots 3 and 4 lie past the end of the struct and
  // have to read as empty.
  Out root(0, 2);
  root.ptrs[0] = Ptr::Structs{std::move(functions), 0, 3};
  root.ptrs[1] = Ptr::Texts{{"main"}};
  const auto module = decode_bytes(capnp::message_bytes(root));
  ASSERT_TRUE(module.ok()) << module.error().message;
  EXPECT_EQ(module->entry, 0);
  EXPECT_EQ(module->version, (std::array<std::uint32_t, 3>{0, 0, 0}));
  EXPECT_EQ(module->strings, std::vector<std::string>{"main"});
  EXPECT_EQ(module->tool, "");
  ASSERT_EQ(module->functions.size(), 1U);
  // Equal to a defined function with an empty region and no values, so a null body is accepted and
  // is not taken for a declared function.
  EXPECT_EQ(module->functions[0].second, (Func{Func::Defined{}}));

  // A gate struct without data is well-known gate 0, plain.
  Out q = with_u16(1, 1, 0, 6);
  // The gate struct exists but has no data, unlike the null pointer that is refused above. Its
  // fields all read as zero, which is exactly a default Gate.
  q.ptrs[0] = Out(0, 1);
  const auto gated = decode_bytes(one_op(operation(0, std::move(q))));
  ASSERT_TRUE(gated.ok()) << gated.error().message;
  EXPECT_EQ(std::get<ins::Qubit>(body_of(*gated).ops.at(0).ins).gate, Gate{});
}

TEST(JeffSchema, DecodesEveryFamily) {
  std::vector<Out> ops;
  Out gate(2, 1);
  // Variant 2 at byte 2 makes this a Pauli-product rotation, so the codes 3 and 1 come from the
  // list. One control, the adjoint bit and power 2 complete the fields expected below.
  gate.set_u16(2, 2);
  gate.ptrs[0] = Ptr::U16s{{3, 1}};
  gate.set_u8(6, 1);
  gate.set_bit(56, true);
  gate.set_u8(8, 2);
  Out qubit = with_u16(1, 1, 0, 6);
  qubit.ptrs[0] = std::move(gate);
  ops.push_back(operation(0, std::move(qubit), {0, 1}, {2, 3}));
  ops.push_back(operation(1, with_u16(1, 0, 0, 4)));
  // Each row is a kind, the byte offset of its constant and the value. The values 200, 60000 and
  // 4000000000 have the top bit of their size set, so sign extension would show, and 1 shifted by
  // 40 would be lost in 32 bits.
  for (auto [kind, byte, value] : std::vector<std::array<std::uint64_t, 3>>{{0, 0, 1}, {1, 0, 200}, {2, 0, 60000},
                                                                           {3, 4, 4000000000}, {4, 8, 1ULL << 40}}) {
    Out i = with_u16(2, 0, 2, static_cast<std::uint16_t>(kind));
    // The one-bit constant is set directly; the offset and value in its row are not used.
    if (kind == 0) i.set_bit(0, true);
    if (kind == 1) i.set_u8(byte, static_cast<std::uint8_t>(value));
    if (kind == 2) i.set_u16(byte, static_cast<std::uint16_t>(value));
    if (kind == 3) i.set_u32(byte, static_cast<std::uint32_t>(value));
    if (kind == 4) i.set_u64(byte, value);
    ops.push_back(operation(2, std::move(i)));
  }
  Out bits(1, 1);
  // Byte 2 is the width, expected as 1 below. The next array leaves that byte zero and expects
  // width 0, not an unset one, because its data word exists.
  bits.set_u8(2, 1);
  bits.ptrs[0] = Ptr::Bits{{true, false, true}};
  ops.push_back(operation(3, std::move(bits)));
  Out halves = with_u16(1, 1, 0, 2);
  halves.ptrs[0] = Ptr::U16s{{7, 65535}};
  ops.push_back(operation(3, std::move(halves)));
  Out single = with_u16(2, 0, 4, 0);
  // 0.25 is exact as a float, so the widened double can be compared for equality.
  single.set_u32(0, std::bit_cast<std::uint32_t>(0.25F));
  ops.push_back(operation(4, std::move(single)));
  Out wide = with_u16(2, 0, 4, 1);
  wide.set_f64(8, -1.5);
  ops.push_back(operation(4, std::move(wide)));
  Out doubles = with_u16(1, 1, 0, 1);
  doubles.ptrs[0] = Ptr::U64s{{std::bit_cast<std::uint64_t>(2.5)}};
  ops.push_back(operation(5, std::move(doubles)));
  Out sw = with_u16(1, 2, 0, 0);
  std::vector<Out> branches;
  branches.push_back(region_of({}));
  sw.ptrs[0] = Ptr::Structs{std::move(branches), 0, 4};
  std::vector<Out> inner;
  // The call sits only in the default region, so finding it shows that the decoder goes down into
  // nested regions.
  inner.push_back(operation(7, with_u16(1, 0, 0, 9)));
  sw.ptrs[1] = region_of(std::move(inner));
  ops.push_back(operation(6, std::move(sw)));

  Out type = with_u16(2, 0, 0, 3);
  type.set_u8(2, 1);
  type.set_u16(4, 1);
  type.set_u32(8, 5);
  std::vector<Out> values;
  values.push_back(value_of(std::move(type)));
  // Only the register kind is set, so the length kind at byte 2 reads as 0 and the length is none.
  values.push_back(value_of(with_u16(1, 0, 0, 1)));
  values.push_back(value_of(with_u16(1, 0, 0, 4)));

  const auto module = decode_bytes(module_bytes(std::move(ops), std::move(values)));
  ASSERT_TRUE(module.ok()) << module.error().message;
  const Func::Defined& main = std::get<Func::Defined>(module->functions.at(0).second.form);
  EXPECT_EQ(main.values, (std::vector<Ty>{Ty::int_array(1, 5), Ty{Ty::Kind::Qureg, 0, 0, std::nullopt},
                                          Ty::float_of(0)}));
  EXPECT_EQ(main.values[0].debug(), "IntArray(1, Some(5))");
  EXPECT_EQ(main.values[1].debug(), "Qureg(None)");

  Region expected_default;
  expected_default.ops.push_back(Op{{}, {}, ins::Call{9}});
  const std::vector<Ins> expected = {
      ins::Qubit{6, Gate{Gate::Variant::Ppr, 0, 0, 0, {3, 1}, 1, true, 2}},
      ins::Qureg{4},
      ins::Int{0, 1},
      ins::Int{1, 200},
      ins::Int{2, 60000},
      ins::Int{3, 4000000000},
      ins::Int{4, 1ULL << 40},
      ins::IntArray{0, {1, 0, 1}, 1},
      ins::IntArray{2, {7, 65535}, 0},
      ins::Float{0, 0.25},
      ins::Float{1, -1.5},
      ins::FloatArray{1, {2.5}},
      ins::Switch{{Region{}}, Box<Region>(expected_default)},
  };
  const Region& body = main.body;
  // Stops the test on a wrong count, so the loop below cannot index past the decoded operations.
  ASSERT_EQ(body.ops.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) EXPECT_TRUE(body.ops[i].ins == expected[i]) << "operation " << i;
  EXPECT_EQ(body.ops[0].inputs, (std::vector<std::uint32_t>{0, 1}));
  EXPECT_EQ(body.ops[0].outputs, (std::vector<std::uint32_t>{2, 3}));
}

}  // namespace
}  // namespace kiv_zuverur::engine::formats::jeff
